// The connection a report worker opens for itself. QtSql connections belong to the thread
// that made them, so the statistics never share the hall's connection with a worker: the
// window's thread takes the settings of a connection it holds (ReportSourceOf), and the
// worker opens a connection of its own from them, read-only, on its own thread. On a
// SQLite file it holds the file's lock shared for as long as it is open, like every
// other holder of the file (dbfile.h), so no restore or compact replaces the file under a
// running report.
//
// A PostgreSQL open is the driver's login and its own set-up statements, in one call with no
// deadline (the connection's handle is not to be had before it returns): it runs on a thread
// of its own that the worker waits for at most kReportOpenWait, or until its query is
// cancelled, and then leaves. The connection reaches the worker's thread when the open
// ended in time; a thread left closes what it opened once its open ends, and nothing waits
// for it, not even the program's end.
#pragma once

#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/db/livefiles.h"
#include "engine/db/statementdeadline.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>

namespace hall {

class CorbaseConnection;
class ReportCancel;

// How long a report worker waits for its PostgreSQL connection's open: the login, bounded
// by libpq's connect time-out as the hall's own open is (kConnectTimeoutSeconds: a login's
// key exchange on a loaded machine can take seconds), and the driver's own set-up statements
// after it (its version, the string syntax, the encoding, the date style, the time zone: a
// round trip each) taken as one call, kAnswersInOneCall bounds of an answer. The open itself
// is about ten round trips: under two seconds at a server 150 ms away.
inline constexpr std::chrono::milliseconds kReportOpenWait =
    std::chrono::seconds(kConnectTimeoutSeconds) + kAnswersInOneCall * kShortStatements.answer;

// A report worker opens its connection from the settings of one the window's thread holds;
// the statement limits it takes are a report's own (kReportStatements).
using ReportSource = ConnectionSettings;

// The settings of the open connection of `db` or `corbase`; invalid when it is not open.
// Call on the thread that holds the connection.
ReportSource ReportSourceOf(const Database &db);
ReportSource ReportSourceOf(const CorbaseConnection &corbase);

// One read-only connection made from a ReportSource on the thread that opens it, and
// used and closed on that thread only.
class ReportConnection
{
public:
    ReportConnection();
    ~ReportConnection();
    ReportConnection(const ReportConnection &) = delete;
    ReportConnection &operator=(const ReportConnection &) = delete;

    // Opens the connection read-only (a SQLite file only when it is there, with its lock
    // taken shared) and attaches it to `cancel` (when given) as soon as the driver has it,
    // before the session's set-up. A cancel during a PostgreSQL open ends the wait for it.
    // False, with the reason in `error`, when not. `cancel` must outlive this connection's
    // Close. Logs nothing: the log writer belongs to the window's thread, which logs what
    // the worker hands back.
    bool Open(const ReportSource &source, QString &error, ReportCancel *cancel = nullptr);
    void Close();
    QSqlDatabase Connection() const;
    SqlDialect Dialect() const { return m_dialect; }
    // The session's own backend, as the server names it (`pg_backend_pid()`, read at the
    // open: behind a connection pooler libpq's own number is the pooler's); 0 on SQLite.
    int BackendPid() const { return m_backend; }

private:
    bool OpenSqlite(const ReportSource &source, QString &error);
    bool OpenPostgresql(const ReportSource &source, QString &error, ReportCancel *cancel);
    bool SetUpPostgresqlSession(QString &error);

    QString m_name;
    SqlDialect m_dialect = SqlDialect::Sqlite;
    int m_backend = 0;
    ReportCancel *m_cancel = nullptr; // attached while open
    DbFileLock m_lock;
    LiveFileMark m_liveFile;
};

} // namespace hall
