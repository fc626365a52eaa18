// The connection a report worker opens for itself. QtSql connections belong to the thread
// that made them, so the statistics never share the hall's connection with a worker: the
// window's thread takes the settings of a connection it holds (ReportSourceOf), and the
// worker opens a connection of its own from them, read-only, on its own thread. On a
// SQLite file it holds the file's lock shared for as long as it is open, like every
// other holder of the file (dbfile.h), so no restore or compact replaces the file under a
// running report.
#pragma once

#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/db/livefiles.h"

#include <QSqlDatabase>
#include <QString>

namespace hall {

class CorbaseConnection;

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
    // taken shared). False, with the reason in `error`, when not. Logs nothing: the log
    // writer belongs to the window's thread, which logs what the worker hands back.
    bool Open(const ReportSource &source, QString &error);
    void Close();
    QSqlDatabase Connection() const;
    SqlDialect Dialect() const { return m_dialect; }

private:
    QString m_name;
    SqlDialect m_dialect = SqlDialect::Sqlite;
    DbFileLock m_lock;
    LiveFileMark m_liveFile;
};

} // namespace hall
