// The report worker's own connection.
#include "engine/reports/reportconnection.h"

#include "engine/db/corbasefile.h"
#include "engine/db/namedconnection.h"
#include "engine/db/schema.h"
#include "engine/db/statementdeadline.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace hall {

ReportSource ReportSourceOf(const Database &db)
{
    return SettingsOf(db.Connection(), db.Dialect());
}

ReportSource ReportSourceOf(const CorbaseConnection &corbase)
{
    return SettingsOf(corbase.Connection(), SqlDialect::Sqlite);
}

ReportConnection::ReportConnection() : m_name(NewConnectionName("hall-report")) {}

ReportConnection::~ReportConnection()
{
    Close();
}

bool ReportConnection::Open(const ReportSource &source, QString &error)
{
    Close();
    error.clear();
    m_dialect = source.dialect;
    if (!source.IsValid()) {
        error = QStringLiteral("the database is not open");
        return false;
    }
    if (source.dialect == SqlDialect::Sqlite) {
        if (!QFileInfo(source.database).isFile()) {
            error = QStringLiteral("the database file is not there");
            return false;
        }
        if (!m_lock.Lock(source.database, DbFileLock::Mode::Shared, error)) {
            return false;
        }
    }
    bool opened = false;
    {
        QSqlDatabase db = AddConnection(source, m_name);
        if (source.dialect == SqlDialect::Sqlite) {
            // Read-only, and a reader of a WAL file never waits for the hall's writes.
            db.setConnectOptions(
                QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(kSqliteBusyTimeout)
                             .count()));
        }
        opened = db.open();
        if (opened && source.dialect == SqlDialect::Postgresql) {
            // The session every connection of the hall's gets (schema.h: its time zone, a
            // transaction left idle ended, the server's keepalives) with a report's
            // time-outs, and read-only.
            bool expired = false;
            QSqlQuery query(db);
            opened = PrepareConnection(db, source.dialect, kReportStatements, &expired) &&
                     RunBounded(
                         db, source.dialect, kReportStatements.answer,
                         [&] {
                             return query.exec(QStringLiteral(
                                 "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
                         },
                         &expired);
            if (expired)
                error = QString::fromUtf8(GiveUpText(GiveUp::NoAnswer, kReportStatements.answer));
            if (!opened && error.isEmpty())
                error = query.lastError().isValid() ? query.lastError().text()
                                                    : QStringLiteral("the session was not set up");
        } else if (!opened) {
            error = db.lastError().text();
        }
    }
    if (!opened) {
        if (error.isEmpty())
            error = QStringLiteral("the database is not open");
        Close();
        return false;
    }
    if (source.dialect == SqlDialect::Sqlite)
        m_liveFile.Mark(source.database);
    return true;
}

void ReportConnection::Close()
{
    CloseNamedConnection(m_name);
    m_lock.Unlock();
    m_liveFile.Clear();
}

QSqlDatabase ReportConnection::Connection() const
{
    return NamedConnection(m_name);
}

} // namespace hall
