// The cancel of a worker connection's statements: libpq's cancel and the socket shut down,
// SQLite's interrupt, on the handles the connection has while a call is attached.
#include "engine/db/statementcancel.h"

#include "engine/db/database.h"
#include "engine/db/statementdeadline.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

namespace hall {

namespace {

// Virtual machine steps between two looks at the cancel: a few microseconds.
constexpr int kCancelCheckSteps = 1000;

int OnSqliteProgress(void *cancelled)
{
    return static_cast<const std::atomic<bool> *>(cancelled)->load() ? 1 : 0;
}

sqlite3 *SqliteHandle(const QSqlDatabase &conn)
{
    const QSqlDriver *driver = conn.driver();
    if (driver == nullptr || !conn.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

void StatementCancel::Cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled.exchange(true))
        return;
    EndAttached();
}

void StatementCancel::EndAttached()
{
    if (m_sqlite != nullptr)
        sqlite3_interrupt(m_sqlite);
    if (m_pg != nullptr) {
        if (PGcancel *request = PQgetCancel(m_pg))
            SendCancel(request);
        // Under the lock: the worker detaches before its connection can close, so the
        // socket is still the connection's own.
        ::shutdown(m_socket, SHUT_RDWR);
    }
}

void StatementCancel::Attach(const QSqlDatabase &conn, SqlDialect dialect)
{
    std::lock_guard lock(m_mutex);
    if (dialect == SqlDialect::Sqlite) {
        m_sqlite = SqliteHandle(conn);
        if (m_sqlite != nullptr)
            sqlite3_progress_handler(m_sqlite, kCancelCheckSteps, OnSqliteProgress, &m_cancelled);
    } else if (PGconn *pg = PostgresqlHandle(conn); pg != nullptr && PQsocket(pg) >= 0) {
        m_pg = pg;
        m_socket = PQsocket(pg);
    }
    // A call attached after the cancel fails as one under way would have.
    if (m_cancelled.load())
        EndAttached();
}

void StatementCancel::Detach()
{
    std::lock_guard lock(m_mutex);
    if (m_sqlite != nullptr)
        sqlite3_progress_handler(m_sqlite, 0, nullptr, nullptr);
    m_sqlite = nullptr;
    m_pg = nullptr;
    m_socket = -1;
}

StatementCancel::Attached::Attached(StatementCancel *cancel, const QSqlDatabase &conn,
                                    SqlDialect dialect)
    : m_cancel(cancel)
{
    if (m_cancel != nullptr)
        m_cancel->Attach(conn, dialect);
}

StatementCancel::Attached::~Attached()
{
    if (m_cancel != nullptr)
        m_cancel->Detach();
}

} // namespace hall
