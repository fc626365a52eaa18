// How long a statement may keep its caller waiting, on any connection of the program, and
// the client's own end for a PostgreSQL server that takes the bytes and never answers (its
// processes stopped, a proxy before a dead backend): the server's lock_timeout and
// statement_timeout cannot fire there, and the TCP time-outs end a call only when the
// peer's kernel stops answering, never on the local socket.
//
// The end comes from one watchdog thread of the process. A StatementDeadline on the stack
// of the thread that runs a statement arms it for that connection; the deadline bounds each
// answer of the server, not their sum: a call into the driver waits for several (a
// statement prepared anew is DEALLOCATE, PREPARE and EXECUTE; a result comes in packets), and on a
// TCP connection every answer that arrives within its bound gives the next one the whole
// bound again (the kernel says when the socket last received data), up to
// kAnswersInOneCall bounds for the whole call, so a distant server (150 ms a round trip)
// meets the bound of one answer, and a server that trickles is ended all the same. Over a
// local socket (no such word from the kernel; no distance either) the bound is the whole
// call's. Past the deadline the watchdog asks the server to cancel (PQcancel, from a thread
// of its own, since the request is a connection with no time-out of its own) and shuts the
// connection's socket down, so the call under way fails at once and the connection counts
// as lost. The watchdog touches only the socket and the cancel request taken from the
// libpq handle when the deadline was armed, never a QtSql object; the owner disarms before
// the connection can close. A call the server may work on for minutes without a word (a
// report's read) is not ended at its first silent bound: a login of its own, on a thread of
// its own, asks the server what the call's own session does (pg_stat_activity of its
// backend, whose number the caller read from the session itself: behind a connection pooler
// libpq's PQbackendPID is the pooler's): one at work, or one the server does not show, is
// waited for; one idle (the call's answer was lost on the way, the server answering new
// logins all the same), one at work sending its answer (ClientWrite) while the call's
// socket has received nothing for the answer's bound (the answer goes to nobody), or a
// server that does not answer ends the call. SQLite needs none of this: its busy time-out
// is the bound.
// A deadline covers the calls it is armed around (RunBounded), and nothing after: a query
// read forward only on PostgreSQL comes a row at a time (libpq's single-row mode), so each
// later row waits on the socket outside the deadline. The hall's routines (DbWork) read
// every result whole inside the bounded call; a report worker keeps its deadline armed
// until its last row is read.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <cstdint>
#include <utility>

struct pg_conn;
struct pg_cancel;

namespace hall {

enum class SqlDialect; // database.h

// The bounds of one kind of work's statements: how long one waits for another session's
// lock (lock_timeout), how long it may run (statement_timeout), and how long the client
// waits for any answer before it ends the connection (longer than both, so a server that
// answers at all answers with its own time-out first).
struct StatementLimits
{
    std::chrono::milliseconds lock;
    std::chrono::milliseconds statement;
    std::chrono::milliseconds answer;
};

// Every routine of the hall by default: a ticket write takes well under a millisecond and
// a load or an edit of a configuration table a few; another program's lock is waited for
// as long as SQLite's busy time-out (kSqliteBusyTimeout, database.h); a statement runs as
// long as a connection's TCP user time-out lets a vanished host hold it (2 s,
// ServerProbe::TcpTimeoutOptions), so a slow server and a gone one fail alike; the answer
// is awaited one second past that.
inline constexpr StatementLimits kShortStatements{std::chrono::milliseconds(500),
                                                  std::chrono::seconds(2), std::chrono::seconds(3)};
// Work long by nature (the daily archive, the archive's deletes, the schema scripts, a
// report on the hall's connection): a year of tickets is moved or read in seconds, and two
// minutes leave room for a slow disk; such work waits ten times a short one's lock, and
// its answer five seconds past its bound.
inline constexpr StatementLimits kLongStatements{std::chrono::seconds(5), std::chrono::seconds(120),
                                                 std::chrono::seconds(125)};
// A report worker's connection: reads only, off the hall's thread, cancelled with its
// window: it may run five minutes, since the user who waits on it ends it sooner by
// closing the window; the lock is a long work's. A server that says nothing for the hall's
// answer bound is asked whether it still answers (RunBoundedAsking), so a silent one ends
// the report as soon as it would end the hall's work, and a busy one has until kReportCall.
inline constexpr StatementLimits kReportStatements{
    std::chrono::seconds(5), std::chrono::seconds(300), kShortStatements.answer};
// The whole of a report's read: its statement's bound and a long work's margin.
inline constexpr std::chrono::milliseconds kReportCall =
    kReportStatements.statement + std::chrono::seconds(5);

// How many bounds of one answer a whole call into the driver may take on a TCP connection
// whose answers each came in time: a statement prepared anew is three answers (DEALLOCATE,
// PREPARE, EXECUTE), a session's settings a few more; a call past this much is ended however its
// answers came.
inline constexpr int kAnswersInOneCall = 4;

// Why a statement was given up; None for any other failure.
enum class GiveUp : std::uint8_t {
    None,
    LockTimeout,      // another session's lock (PostgreSQL lock_timeout, SQLite busy)
    StatementTimeout, // the server's statement_timeout
    NoAnswer,         // the client's deadline: the connection was ended
};

// "lock time-out (another session held its lock past 500 ms)", "no answer within 3 s", ...;
// `bound` is the limit that ended the statement.
QByteArray GiveUpText(GiveUp why, std::chrono::milliseconds bound);

// The libpq handle of the open PostgreSQL connection `conn`; null on SQLite or when closed.
pg_conn *PostgresqlHandle(const QSqlDatabase &conn);
// Sends the server's cancel `request` (PQgetCancel's; taken, and freed once sent) from a
// thread of its own that holds nothing else and ends with it: the request is a connection
// with no time-out of its own. With no thread to be had it is dropped: its sender shuts the
// connection's socket down as well, which ends the call all the same.
void SendCancel(pg_cancel *request);

// The address libpq reached the open PostgreSQL connection `conn` at (its hostaddr); empty
// over a local socket, on SQLite or when closed.
QString ServerAddressOf(const QSqlDatabase &conn);

// True when the PostgreSQL connection under `conn` is broken (its socket ended, by the
// watchdog or the peer), which QtSql still calls open.
bool ConnectionBroken(const QSqlDatabase &conn);
// True when the server has ended the session of the open PostgreSQL connection `conn` (a
// restart, an administrator): its socket was closed from the server's end, which shows
// before any statement is sent. Asked of the socket without a wait; false on SQLite.
bool SessionEndedByServer(const QSqlDatabase &conn);

// How many times, since the process began, the watchdog asked a server whether it answers
// (StatementDeadline's second form); for tests.
std::uint64_t ServerQuestionsAsked();

// What the server's word about a call's session means for the call.
enum class AskedSession : std::uint8_t {
    Works,         // at work on it, or not known: the call waits on
    Idle,          // the call is done on the server: its answer was lost on the way
    SendsToNobody, // the server sends the answer and none of it arrives
};
// The word of pg_stat_activity on the call's backend: `found` when a session has its
// number (one that matches none, such as a pooler's, is not known), its `state` and
// `waitEvent` (null when the login may not see them); `silent` when the call's socket has
// received nothing for the answer's bound (never known over a local socket).
AskedSession JudgeSession(bool found, const char *state, const char *waitEvent, bool silent);

// The words for a call ended because its answer went to nobody, after `waited`.
QByteArray SentToNobodyText(std::chrono::milliseconds waited);

// Arms the watchdog for the statements run on `conn` (whose engine is `dialect`) while this
// lives: past `limit` without an answer (on TCP, since the last answer, and past
// kAnswersInOneCall times `limit` in all) the connection's socket is shut. Nothing on SQLite
// or on a connection without a libpq handle. Construct and destroy it on the connection's
// own thread, around calls into the driver only (never across an event loop).
class StatementDeadline
{
public:
    StatementDeadline(const QSqlDatabase &conn, SqlDialect dialect,
                      std::chrono::milliseconds limit);
    // For a call the server may work on for long without a word (a report's read): when
    // `answer` passes with nothing from the server, a login of its own asks the server what
    // the session of `backend` (the connection's own, as `SELECT pg_backend_pid()` on it
    // said; 0 when not known) does; the connection is ended when that gets no answer
    // within `answer` either, or the session is idle (its answer was lost) or sends its
    // answer to nobody (JudgeSession), and at `whole` in any case. A server that answered
    // is asked again after twice the wait before (`answer` the first), up to a minute. The
    // login takes the connection's own settings and ends with the question.
    StatementDeadline(const QSqlDatabase &conn, SqlDialect dialect,
                      std::chrono::milliseconds answer, std::chrono::milliseconds whole,
                      int backend);
    ~StatementDeadline();
    StatementDeadline(const StatementDeadline &) = delete;
    StatementDeadline &operator=(const StatementDeadline &) = delete;

    // Disarms; true when the watchdog had ended the connection by then.
    bool Expired();
    // Once Expired: how long the call had waited when the watchdog ended it.
    std::chrono::milliseconds Waited() const { return m_waited; }
    // Once Expired: whether it was ended because its answer went to nobody.
    bool SentToNobody() const { return m_sentToNobody; }

private:
    std::uint64_t m_id = 0; // 0: not armed
    bool m_expired = false;
    bool m_sentToNobody = false;
    std::chrono::milliseconds m_waited{0};
};

// The one way to bound a call into the driver: runs `call` (returning whether it
// succeeded) on `conn` under a StatementDeadline of `limit`. False when the call failed or
// the deadline passed; `expired`, when given, says whether it did (an answer that came
// just as the socket was shut does not count: the connection is gone anyway).
template <typename Call>
bool RunBounded(const QSqlDatabase &conn, SqlDialect dialect, std::chrono::milliseconds limit,
                Call &&call, bool *expired = nullptr)
{
    StatementDeadline deadline(conn, dialect, limit);
    const bool done = std::forward<Call>(call)();
    const bool late = deadline.Expired();
    if (expired != nullptr)
        *expired = late;
    return done && !late;
}

// How a call run by RunBoundedAsking ended when the watchdog ended it.
struct AskedEnd
{
    bool expired = false;                // the watchdog ended it
    bool sentToNobody = false;           // because its answer went to nobody
    std::chrono::milliseconds waited{0}; // how long it had waited by then
};

// RunBounded for a call the server may work on for up to `whole` (StatementDeadline's
// second form, asking about the session of `backend`): a server silent from the start is
// found within about twice `answer`, as is a call whose answer was lost while the server
// went on answering; one that falls silent after it answered a question within a minute
// more. `end`, when given, says whether and how the watchdog ended the call.
template <typename Call>
bool RunBoundedAsking(const QSqlDatabase &conn, SqlDialect dialect,
                      std::chrono::milliseconds answer, std::chrono::milliseconds whole,
                      int backend, Call &&call, AskedEnd *end = nullptr)
{
    StatementDeadline deadline(conn, dialect, answer, whole, backend);
    const bool done = std::forward<Call>(call)();
    const bool late = deadline.Expired();
    if (end != nullptr)
        *end = AskedEnd{late, late && deadline.SentToNobody(), deadline.Waited()};
    return done && !late;
}

} // namespace hall
