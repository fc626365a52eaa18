// The tickets of a detail report read through the engine's own C library, on the native
// handle of the QtSql connection that runs the report: a year's detail is about 950,000
// rows, and the drivers' conversion of every value into a QVariant (and on SQLite every
// text into UTF-16, on PostgreSQL every number out of its text) took well over a second.
// Here numbers are taken as numbers and times straight from their bytes. Used by
// reportdetail.cpp only; it runs inside that report's transaction and keeps its rules:
// bound values only, a failure with the library's text.
//
// Also through the native handles: ReportCancel, which stops the statements of a report
// worker's connection from the thread that owns the worker.
#pragma once

#include "engine/db/database.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;
struct pg_cancel;

namespace hall {

// The columns of the detail's tickets statement, in its order.
enum TicketColumn {
    kServiceId,
    kDisplayId,
    kDateTime,
    kDateTimeServ,
    kDateTimeFinish,
    kTicketNo,
    kVote,
    kAction,
    kFlags,
    kId,
    kTicketColumns,
};

// The finished tickets issued strictly after the first bound value and before the second,
// as stored. `timesAsText`: the times as text (PostgreSQL's ISO output, which the driver
// would otherwise turn into local QDateTimes one time-zone look-up each); `numbered`: the
// bound values written "$1", "$2" (libpq) instead of "?".
QString TicketsSql(SqlDialect dialect, bool timesAsText, bool numbered);

// One value of a tickets row as the driver would give it: a whole number of its type
// (`Int` as QPSQL gives an integer, `LongLong` as QSQLITE does), a null of the driver's
// type, a time as its PackTime fields (time columns only), or anything else as the
// driver's QVariant (a time column then holds a time the detail cannot order).
struct TicketValue
{
    enum class Kind : std::uint8_t {
        Null,     // number: the QVariant's type id
        Int,      // number: the value
        LongLong, // number: the value
        Time,     // number: the packed fields
        Other,    // other: the value
    };
    Kind kind = Kind::Null;
    qint64 number = 0;
    QVariant other;
};

// Takes one row of kTicketColumns values; false stops the read (a time it cannot order).
using TicketSink = std::function<bool(const TicketValue *row)>;

enum class NativeRead {
    Done,
    Failed,      // the statement failed: the library's text is in `error`
    Stopped,     // the sink refused a row; nothing after it was taken
    Unavailable, // no native handle, or values this reader does not map as the driver does
};

// Reads the tickets statement on `conn` (whose engine is `dialect`) through its native
// handle, in the transaction open on it, and hands each row to `sink`. On Unavailable no
// row reached the sink: the caller reads through the driver instead. A forward-only
// QSqlQuery on `conn` must not be in the middle of its rows (finish() it first): on
// PostgreSQL both would share one stream of results.
NativeRead ReadTicketsNative(const QSqlDatabase &conn, SqlDialect dialect, const QDateTime &after,
                             const QDateTime &before, const TicketSink &sink, QString &error);

// Cancels the query of a report worker's connection from another thread. While the
// connection opens the worker waits for it and the cancel ends that wait (WhileOpening);
// the worker attaches its connection once open and detaches it before closing it; the
// owner cancels at any time, and never waits for the worker. On SQLite the statement
// running fails at once (sqlite3_interrupt) and so does every later one (a progress handler
// on the flag); on PostgreSQL the server is asked to cancel the statement running
// (PQcancel), from a thread of its own that nothing waits for: the request is a connection
// to the server with no time-out, and no database host holds the owner's thread or the
// program's end. A statement sent after that request (between two statements of one
// report) still runs: the owner reads nothing of a cancelled worker anyway.
class ReportCancel
{
public:
    ReportCancel() = default;
    ~ReportCancel();
    ReportCancel(const ReportCancel &) = delete;
    ReportCancel &operator=(const ReportCancel &) = delete;

    // The owner's thread: cancels the query on the attached connection, or refuses the
    // attach still to come.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }

    // The worker's thread, while its connection opens on another: `stop` runs, once, on
    // the thread that cancels (under the cancel's lock: it only wakes the worker); false,
    // and nothing kept, when the query was cancelled first. An empty `stop`, or Attach,
    // clears it.
    bool WhileOpening(std::function<void()> stop);
    // The worker's thread, with `conn` open on it; false, and nothing attached, when the
    // query was cancelled first.
    bool Attach(const QSqlDatabase &conn, SqlDialect dialect);
    // The worker's thread, before the attached connection closes.
    void Detach();

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex; // guards the handles against a Detach while Cancel uses them
    sqlite3 *m_sqlite = nullptr;
    std::shared_ptr<pg_cancel> m_pg;
    std::function<void()> m_stopOpen;
};

} // namespace hall
