// Runs the numbered schema scripts of the connection's dialect.
#include "engine/db/schema.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/statementdeadline.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <map>

namespace hall {

namespace {

// PostgreSQL reads a time-out setting given without a unit as milliseconds, a keepalive's
// as seconds.
qint64 Ms(std::chrono::milliseconds duration)
{
    return qint64(duration.count());
}
qint64 Seconds(std::chrono::seconds duration)
{
    return qint64(duration.count());
}

QString ScriptFolder(SqlDialect dialect)
{
    return dialect == SqlDialect::Sqlite ? QStringLiteral(":/hall/db/sql/sqlite")
                                         : QStringLiteral(":/hall/db/sql/postgresql");
}

// Scripts by number; the number is the leading digits of the file name.
std::map<int, QString> Scripts(SqlDialect dialect)
{
    std::map<int, QString> scripts;
    const QDir dir(ScriptFolder(dialect));
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        bool ok = false;
        const int number = name.section(QLatin1Char('_'), 0, 0).toInt(&ok);
        if (ok && number > 0)
            scripts[number] = dir.filePath(name);
    }
    return scripts;
}

// The statements of a script: comment lines dropped, split where a line ends with ";".
QStringList Statements(const QByteArray &script)
{
    QStringList statements;
    QString current;
    for (const QByteArray &raw : script.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith("--"))
            continue;
        current += QString::fromUtf8(line) + QLatin1Char('\n');
        if (line.endsWith(';')) {
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// -1 when it cannot be read. The driver lists no table when its catalog read fails: a
// connection its deadline or its peer ended is told apart here, or a dead server would
// read as an empty database and get the first script.
int CurrentVersion(Database &db)
{
    const QSqlDatabase conn = db.Connection();
    const std::chrono::milliseconds limit = db.Limits(false).answer;
    int version = -1;
    const auto readVersion = [&] {
        QSqlQuery query(conn);
        if (!query.exec(QStringLiteral(R"(SELECT MAX("Version") FROM "SchemaVersion")")) ||
            !query.next())
            return false;
        version = query.value(0).toInt();
        return true;
    };
    // A schema made already answers at once (the catalog's read is a round trip more over
    // a far link). A read that failed for want of the table is told apart below; one whose
    // deadline or peer ended the connection is no answer at all.
    bool expired = false;
    if (RunBounded(conn, db.Dialect(), limit, readVersion, &expired))
        return version;
    if (expired || !conn.isOpen() || ConnectionBroken(conn))
        return -1;
    bool versioned = false;
    if (!RunBounded(conn, db.Dialect(), limit, [&] {
            versioned = conn.tables().contains(QStringLiteral("SchemaVersion"));
            return !ConnectionBroken(conn);
        }))
        return -1;
    if (!versioned)
        return 0;
    version = -1;
    return RunBounded(conn, db.Dialect(), limit, readVersion) ? version : -1;
}

// The calls that set the statement time-outs, for the transaction only or the session. The
// session's settings are called by their schema's name, as every call here is: no function
// of another schema runs in their place, whatever path the session was given.
QString TimeoutCalls(const StatementLimits &limits, bool transactionOnly)
{
    const QString local = transactionOnly ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("pg_catalog.set_config('lock_timeout', '%1', %3), "
                          "pg_catalog.set_config('statement_timeout', '%2', %3)")
        .arg(Ms(limits.lock))
        .arg(Ms(limits.statement))
        .arg(local);
}

// The hall's sessions never wait inside a transaction: one whose client went without a
// word (a NAT or firewall that lost its state, a cable, a PC's power) is ended by the
// server within seconds, with the locks it holds, instead of the system's two hours.
QString KeepCalls()
{
    QString keep =
        QStringLiteral("pg_catalog.set_config('idle_in_transaction_session_timeout', "
                       "'%1', false), pg_catalog.set_config('tcp_keepalives_idle', '%2', false), "
                       "pg_catalog.set_config('tcp_keepalives_interval', '%3', false), "
                       "pg_catalog.set_config('tcp_keepalives_count', '%4', false), "
                       "pg_catalog.set_config('tcp_user_timeout', '%5', false)");
    for (const qint64 value :
         {Ms(kIdleInTransactionTimeout), Seconds(kServerKeepaliveIdle),
          Seconds(kServerKeepaliveInterval), qint64(kServerKeepaliveCount), Ms(kServerUserTimeout)})
        keep = keep.arg(value);
    return keep;
}

// The driver sends a time as UTC and the server turns it into a plain timestamp in the
// session's zone, while it reads plain timestamps back as the program's local time: the
// session must keep the program's zone, or every stored time shifts by the difference
// between the two machines' zones. Empty when the zone's name is none the server can know
// (an IANA name is letters, digits and "/_+-").
QString ZoneCall()
{
    const QString zone = QString::fromLatin1(QTimeZone::systemTimeZoneId());
    const bool plain = std::all_of(zone.begin(), zone.end(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || QStringLiteral("/_+-").contains(c);
    });
    if (!plain || zone.isEmpty())
        return {};
    return QStringLiteral("pg_catalog.set_config('TimeZone', '%1', false)").arg(zone);
}

// Why a statement of the session's set-up failed: the driver's words, or words of its own
// when the driver gives none, so the line says what failed and the outage's lines tell it
// as one trouble.
QByteArray SetUpFailure(const QSqlQuery &query)
{
    const QByteArray words = query.lastError().text().toUtf8().simplified();
    return "the session cannot be set up: " +
           (words.isEmpty() ? QByteArray("the driver gives no reason") : words);
}

void ZoneUnknown()
{
    AddLog("OpenDatabase: the server does not know the time zone \"" +
               QByteArray(QTimeZone::systemTimeZoneId()).left(64) +
               "\"; stored times may be shifted.",
           LogStyle::Warning);
}

} // namespace

bool SetStatementTimeouts(QSqlQuery &query, const StatementLimits &limits, bool transactionOnly)
{
    // The program's own numbers, written in: one round trip (prepared it would be three,
    // PREPARE, EXECUTE and a DEALLOCATE with the next).
    return query.exec(QStringLiteral("SELECT ") + TimeoutCalls(limits, transactionOnly));
}

namespace {

// The settings of a PostgreSQL session of the hall; false (logged) when its time-outs could
// not be set.
bool PreparePostgresqlSession(QSqlQuery &query, const StatementLimits &limits)
{
    // No statement of the session waits longer than the hall's short work allows; work
    // long by nature sets its own for its transaction (DbWork). Every setting in one round
    // trip, the program's own numbers written in; a server that refuses one of them is
    // asked each on its own, so the log says which (the statement set none of them).
    const QString zone = ZoneCall();
    QString all = QStringLiteral("SELECT ") + TimeoutCalls(limits, false) + QStringLiteral(", ") +
                  KeepCalls();
    if (!zone.isEmpty())
        all += QStringLiteral(", ") + zone;
    if (query.exec(all)) {
        if (zone.isEmpty())
            ZoneUnknown();
        return true;
    }
    if (!SetStatementTimeouts(query, limits, false)) {
        AddLog("OpenDatabase: " + SetUpFailure(query), LogStyle::Error);
        return false;
    }
    if (!query.exec(QStringLiteral("SELECT ") + KeepCalls()))
        AddLog("OpenDatabase: the server keeps a session whose client vanished for its own "
               "time: " +
                   query.lastError().text().toUtf8(),
               LogStyle::Warning);
    if (zone.isEmpty() || !query.exec(QStringLiteral("SELECT ") + zone))
        ZoneUnknown();
    return true;
}

} // namespace

bool PrepareConnection(Database &db)
{
    return PrepareConnection(db.Connection(), db.Dialect(), db.Limits(false));
}

bool PrepareConnection(const QSqlDatabase &conn, SqlDialect dialect, const StatementLimits &limits,
                       bool *expired)
{
    if (expired != nullptr)
        *expired = false;
    QSqlQuery query(conn);
    if (dialect == SqlDialect::Postgresql)
        return RunBounded(
            conn, dialect, limits.answer, [&] { return PreparePostgresqlSession(query, limits); },
            expired);
    // WAL lets readers run beside the writer; synchronous FULL keeps every commit on disk.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (!query.exec(QString::fromLatin1(pragma))) {
            AddLog("OpenDatabase: " + SetUpFailure(query), LogStyle::Error);
            return false;
        }
    }
    return true;
}

int LatestSchemaVersion(const Database &db)
{
    const auto scripts = Scripts(db.Dialect());
    return scripts.empty() ? 0 : scripts.rbegin()->first;
}

bool ApplySchemaScripts(Database &db)
{
    const int version = CurrentVersion(db);
    if (version < 0) {
        AddLog("ApplySchemaScripts: the schema version cannot be read", LogStyle::Error);
        return false;
    }
    for (const auto &[number, path] : Scripts(db.Dialect())) {
        if (number <= version)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            AddLog("ApplySchemaScripts: script " + QByteArray::number(number) + " missing",
                   LogStyle::Error);
            return false;
        }
        DbWork work(db, "ApplySchemaScripts", WorkLength::Long);
        if (number == 1)
            work.Exec(
                QStringLiteral(R"(CREATE TABLE "SchemaVersion" ("Version" INTEGER NOT NULL))"));
        for (const QString &statement : Statements(file.readAll()))
            work.Exec(statement);
        work.Exec(QStringLiteral(R"(INSERT INTO "SchemaVersion" ("Version") VALUES (?))"),
                  {number});
        if (!work.Commit())
            return false;
        AddLog("Database schema brought to version " + QByteArray::number(number),
               LogStyle::Information);
    }
    return true;
}

bool SyncIdentity(Database &db, const QByteArray &table)
{
    const DbTable *found = FindDbTable(table);
    if (found == nullptr || found->identity == nullptr) {
        AddLog("SyncIdentity: \"" + table.left(64) + "\" has no identity column", LogStyle::Error);
        return false;
    }
    DbWork work(db, "SyncIdentity");
    if (db.Dialect() == SqlDialect::Postgresql) {
        // The sequence's next value is the highest ID + 1 (1 for an empty table), or its
        // own next value when that is higher: an ID it gave once (a row deleted, archived,
        // or an insert rolled back) is never given again, and the renew's record of the
        // highest ID stored before its archive holds for every later row. nextval takes
        // one value; setval with false makes the chosen one the next. Both names come from
        // the schema's own list, never from outside.
        const QString table = QString::fromLatin1(found->name);
        const QString identity = QString::fromLatin1(found->identity);
        const QString sequence = QStringLiteral("pg_get_serial_sequence(?, ?)");
        const QString quoted = QLatin1Char('"') + table + QLatin1Char('"');
        work.Exec(QStringLiteral(R"(SELECT setval(%3, GREATEST(COALESCE(MAX("%1"), 0) + 1,
                                                               nextval(%3)), false)
                                    FROM "%2")")
                      .arg(identity, table, sequence),
                  {quoted, identity, quoted, identity});
    }
    return work.Commit();
}

} // namespace hall
