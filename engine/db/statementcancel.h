// The end of a worker connection's statements from another thread: the program's end does
// not wait for a worker held in a statement that will not end by itself (another session's
// lock, a server or a proxy that holds the answer, a SQLite statement at work), it cancels it.
#pragma once

#include <QSqlDatabase>

#include <atomic>
#include <mutex>

struct pg_conn;
struct sqlite3;

namespace hall {

enum class SqlDialect; // database.h

// Shared by a worker's connection (Database::SetStatementCancel) and the thread that ends
// it. The worker attaches its connection around each call into the driver (Attached, by
// DbWork); Cancel, from any thread, ends the call attached then and every call attached
// after it: on PostgreSQL the server is asked to cancel (SendCancel) and the connection's
// socket is shut down, as the statement watchdog does, so the call fails at once as a lost
// connection (a proxy that holds the server's answer holds it in vain); on SQLite the call
// is interrupted (SQLITE_INTERRUPT), at once and at its next thousand steps. Both failures
// are of the moment: what the work did not store waits where it waited. A connection is
// never reopened once cancelled (Database::Reopen).
class StatementCancel
{
public:
    StatementCancel() = default;
    StatementCancel(const StatementCancel &) = delete;
    StatementCancel &operator=(const StatementCancel &) = delete;

    // Any thread, any number of times.
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }

    // On the worker's thread, around one call on `conn`, which stays open while it lives.
    class Attached
    {
    public:
        // Nothing when `cancel` is null.
        Attached(StatementCancel *cancel, const QSqlDatabase &conn, SqlDialect dialect);
        ~Attached();
        Attached(const Attached &) = delete;
        Attached &operator=(const Attached &) = delete;

    private:
        StatementCancel *m_cancel;
    };

private:
    void Attach(const QSqlDatabase &conn, SqlDialect dialect);
    void Detach();
    // Under m_mutex: ends the attached call.
    void EndAttached();

    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex; // the handles below against a Detach while Cancel uses them
    sqlite3 *m_sqlite = nullptr;
    int m_socket = -1;       // the attached PostgreSQL connection's socket
    pg_conn *m_pg = nullptr; // and its libpq handle
};

} // namespace hall
