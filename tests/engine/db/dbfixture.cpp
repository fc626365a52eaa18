// The per-test database on SQLite or PostgreSQL.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/journal/pendingwork.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <utility>
#include <vector>

namespace hall::test {

namespace {

// An empty host makes SetUp skip or fail the PostgreSQL cases.
QString PgHost()
{
    return qEnvironmentVariable("HALL_TEST_PG_HOST");
}

// Runs one statement on the server's maintenance database (CREATE/DROP DATABASE).
bool PgAdmin(const QString &sql, QString &error)
{
    // The connection is added, used and removed within one call, so this fixed name is free again
    // for the next call.
    const QString name = QStringLiteral("hall-test-admin");
    bool ok = false;
    {
        // The handle lives in an inner scope so it is gone before removeDatabase below; Qt warns
        // when a connection is removed while a handle to it still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(PgHost());
        db.setPort(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT"));
        db.setUserName(qEnvironmentVariable("HALL_TEST_PG_USER"));
        // Work goes through the server's maintenance database, because PostgreSQL cannot drop the
        // database a session is connected to.
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok)
                error = query.lastError().text();
            db.close();
        } else {
            error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

// Gives the instantiated tests the suffix Sqlite or Postgresql.
std::string EngineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgresql";
}

// The log writer is installed first, so the lines that OpenDatabase writes land in m_log, which
// LogText reads back.
void DbFixture::SetUp()
{
    SetLogWriter(&m_log);
    if (GetParam() == Engine::Postgresql) {
        if (PgHost().isEmpty()) {
            // The test command (scripts/run-tests.sh) starts the server and says so; only
            // a run outside it may skip.
            if (qEnvironmentVariable("HALL_TEST_PG_REQUIRED") == QLatin1String("1"))
                FAIL() << "The test command requires the PostgreSQL test server, and "
                          "HALL_TEST_PG_HOST is not set";
            GTEST_SKIP() << "PostgreSQL not tested: HALL_TEST_PG_HOST is not set "
                            "(eval \"$(scripts/pg-test-server.sh start)\")";
        }
        // The counter is shared by all fixtures of this process and the pid tells processes apart:
        // pid 4321 gives hall_test_4321_0, then hall_test_4321_1, so no two tests on one server
        // share a database.
        static QAtomicInteger<int> counter;
        m_pgDatabase = QStringLiteral("hall_test_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(counter.fetchAndAddRelaxed(1));
        QString error;
        ASSERT_TRUE(PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_pgDatabase), error))
            << error.toStdString();
    }
    // GoodLogin reads m_pgDatabase, so it has to come after the name is set above.
    SqlLogin login = GoodLogin();
    ASSERT_TRUE(m_db.OpenDatabase(login, nullptr)) << LogText().toStdString();
}

void DbFixture::TearDown()
{
    // Only SQLite needs this: its file lock is held by a second connection of this process, while
    // PostgreSQL's triggers go away with the dropped database.
    if (GetParam() == Engine::Sqlite)
        LetTicketWritesThrough();
    m_db.CloseDatabase();
    // The name is empty for SQLite and for a case skipped before a database was made; WITH (FORCE)
    // ends any sessions still connected, which would otherwise block the drop.
    if (!m_pgDatabase.isEmpty()) {
        QString error;
        EXPECT_TRUE(PgAdmin(
            QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_pgDatabase), error))
            << error.toStdString();
    }
    SetLogWriter(nullptr);
}

// SQLite needs only its driver and keeps the other defaults; PostgreSQL reads the test server from
// the environment.
SqlLogin DbFixture::GoodLogin() const
{
    SqlLogin login;
    if (GetParam() == Engine::Sqlite) {
        login.SqlDriver = "sqlite";
        return login;
    }
    login.SqlDriver = "postgresql";
    // Server carries host and port joined by a comma; mode 1 sends the stored user, which mode 0
    // leaves out.
    login.SqlServer = qgetenv("HALL_TEST_PG_HOST") + ',' + qgetenv("HALL_TEST_PG_PORT");
    login.SqlMode = 1;
    login.SqlUser = qgetenv("HALL_TEST_PG_USER");
    login.SqlDatabase = m_pgDatabase.toUtf8();
    return login;
}

QList<std::pair<QString, int>> DbFixture::ColumnsOf(const QString &table)
{
    QList<std::pair<QString, int>> columns;
    const QSqlDatabase conn = m_db.Connection();
    if (GetParam() == Engine::Postgresql) {
        const QSqlRecord record = conn.record(table);
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField field = record.field(i);
            const bool text = field.metaType().id() == QMetaType::QString;
            columns.append({field.name(), text && field.length() > 0 ? field.length() : 0});
        }
        return columns;
    }
    QSqlQuery query(conn);
    EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)));
    static const QRegularExpression sized(QStringLiteral(R"(^VARCHAR\((\d+)\)$)"));
    while (query.next()) {
        // Only a type spelt exactly VARCHAR(n) yields a size: "VARCHAR(64)" gives 64, while "TEXT"
        // or "INTEGER" gives 0.
        const QRegularExpressionMatch match = sized.match(query.value(2).toString());
        columns.append(
            {query.value(1).toString(), match.hasMatch() ? match.captured(1).toInt() : 0});
    }
    return columns;
}

// Values are bound by position in the order given; a failed ASSERT here ends only this helper, not
// the calling test.
void DbFixture::Exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db.Connection());
    bool ran = false;
    if (values.isEmpty()) {
        ran = query.exec(sql); // PostgreSQL cannot prepare DDL
    } else if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ran = query.exec();
    }
    ASSERT_TRUE(ran) << query.lastError().text().toStdString() << "\n" << sql.toStdString();
}

// SQLite runs each statement on its own; PostgreSQL runs them all in one transaction, so a failure
// rolls all of them back.
void DbFixture::ChangeSchema(const QStringList &statements)
{
    if (GetParam() != Engine::Postgresql) {
        for (const QString &sql : statements)
            Exec(sql);
        return;
    }
    QSqlDatabase conn = m_db.Connection();
    ASSERT_TRUE(conn.transaction()) << conn.lastError().text().toStdString();
    QSqlQuery query(conn);
    // For this transaction only: the hall's limits of the connection stay as they were.
    bool ran = query.exec(QStringLiteral("SET LOCAL lock_timeout = '60s'")) &&
               query.exec(QStringLiteral("SET LOCAL statement_timeout = '60s'"));
    // This holds the statement last tried, so a failure names the one that failed.
    QString sql;
    for (qsizetype i = 0; ran && i < statements.size(); ++i) {
        sql = statements[i];
        ran = query.exec(sql);
    }
    // The statement's error is taken before the rollback; the message adds the connection's error,
    // which is where a failed commit reports.
    const QString error = query.lastError().text();
    if (ran && conn.commit())
        return;
    conn.rollback();
    FAIL() << error.toStdString() << conn.lastError().text().toStdString() << "\n"
           << sql.toStdString();
}

// On PostgreSQL the trigger is deferred to commit, so every statement of a ticket write succeeds
// and only its commit is refused.
void DbFixture::FailCommitsWritingTickets()
{
    if (GetParam() == Engine::Postgresql) {
        ChangeSchema(
            {QStringLiteral(
                 R"(CREATE OR REPLACE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql
                    AS $$ BEGIN
                        RAISE EXCEPTION 'commit refused by the test'
                            USING ERRCODE = 'read_only_sql_transaction';
                    END $$)"),
             QStringLiteral(R"(CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT OR UPDATE
                               ON "rData" DEFERRABLE INITIALLY DEFERRED FOR EACH ROW
                               EXECUTE FUNCTION refuse_commit())")});
        return;
    }
    // SQLite checks a deferred foreign key at COMMIT only; the row a trigger adds breaks it.
    Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The tables stay after LetCommitsThrough, for a test that stops the database again.
    Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS refuse_parent (id INTEGER PRIMARY KEY)"));
    // Each trigger adds a child row pointing at parent -1, which never exists, so the deferred key
    // fails each commit that wrote rData.
    Exec(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS refuse_child (parent INTEGER
                           REFERENCES refuse_parent (id) DEFERRABLE INITIALLY DEFERRED))"));
    for (const char *event : {"INSERT", "UPDATE"})
        Exec(QStringLiteral(R"(CREATE TRIGGER refuse_commit_%1 AFTER %1 ON "rData"
                               BEGIN INSERT INTO refuse_child VALUES (-1); END)")
                 .arg(QLatin1String(event)));
}

// PostgreSQL keeps the function, which CREATE OR REPLACE reuses on the next call; SQLite keeps the
// tables and the foreign-key setting.
void DbFixture::LetCommitsThrough()
{
    if (GetParam() == Engine::Postgresql) {
        ChangeSchema({QStringLiteral(R"(DROP TRIGGER refuse_commit ON "rData")")});
        return;
    }
    for (const char *event : {"INSERT", "UPDATE"})
        Exec(QStringLiteral("DROP TRIGGER refuse_commit_%1").arg(QLatin1String(event)));
}

// Calling this again while the lock is held does nothing, since a non-empty m_fileLock marks the
// lock as taken.
void DbFixture::RefuseTicketWrites()
{
    if (GetParam() == Engine::Postgresql) {
        FailCommitsWritingTickets();
        return;
    }
    // SQLite refuses for the moment only the whole file (a trigger's refusal is a rule's):
    // another session holds its write lock, and every write waits out the busy time-out.
    if (m_fileLock.isEmpty()) {
        m_fileLock = QStringLiteral("hall-test-file-lock");
        // A second connection to the hall's own file; BEGIN IMMEDIATE takes the write lock and
        // keeps it until LetTicketWritesThrough.
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_fileLock);
        lock.setDatabaseName(m_db.Connection().databaseName());
        ASSERT_TRUE(lock.open()) << lock.lastError().text().toStdString();
        QSqlQuery query(lock);
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            << query.lastError().text().toStdString();
    }
}

// The rollback drops the write lock, and the handle goes out of scope before the connection is
// removed; clearing the name lets RefuseTicketWrites lock again.
void DbFixture::LetTicketWritesThrough()
{
    if (GetParam() == Engine::Postgresql) {
        LetCommitsThrough();
        return;
    }
    if (m_fileLock.isEmpty())
        return;
    {
        // The second argument false looks the connection up without opening it.
        QSqlDatabase lock = QSqlDatabase::database(m_fileLock, false);
        QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
        lock.close();
    }
    QSqlDatabase::removeDatabase(m_fileLock);
    m_fileLock.clear();
}

// PostgreSQL: new connections are refused first, so nothing reconnects while the hall's session
// and then every other session but the admin one are ended, each waited for up to 10000 ms.
void DbFixture::StopDatabase()
{
    if (GetParam() == Engine::Sqlite) {
        RefuseTicketWrites();
        return;
    }
    AdminExec(QStringLiteral(R"(ALTER DATABASE "%1" ALLOW_CONNECTIONS false)").arg(PgDatabase()));
    EndServerSession();
    AdminExec(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                             "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                  .arg(PgDatabase()));
}

void DbFixture::StartDatabase()
{
    if (GetParam() == Engine::Sqlite)
        LetTicketWritesThrough();
    else
        AdminExec(
            QStringLiteral(R"(ALTER DATABASE "%1" ALLOW_CONNECTIONS true)").arg(PgDatabase()));
}

// Success needs both that the wait for the server ends within 20 s and that the database is still
// open.
bool DbFixture::ConnectionBack()
{
    // The hall's own connection runs no ticket work: a session the server ended while
    // nothing ran on it shows at its next statement, which has the probe look.
    if (!m_db.WaitingForServer())
        RunStatement(m_db, "ConnectionBack", QStringLiteral("SELECT 1"));
    return QTest::qWaitFor([this] { return !m_db.WaitingForServer(); }, 20000) && m_db.IsOpen();
}

// True once some session waits on a lock it has not been granted, polled for up to 20 s.
bool DbFixture::ASessionWaitsForALock()
{
    QSqlQuery query(m_db.Connection());
    return QTest::qWaitFor(
        [&query] {
            return query.exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted")) &&
                   query.next() && query.value(0).toInt() > 0;
        },
        20000);
}

// True once the pending work holds nothing waiting, within 20 s.
bool DbFixture::AllStored(Database &db)
{
    return QTest::qWaitFor([&db] { return !db.Pending().Waiting(); }, 20000);
}

bool DbFixture::Stalled(Database &db)
{
    return QTest::qWaitFor([&db] { return db.Pending().Stalled(); }, 20000);
}

// Issues one ticket through the pending work, opened with Begin and closed with End, stamped by
// the database's clock; the caller can receive its placeholder number, and the written pairs that
// End fills are discarded.
bool DbFixture::IssueTicket(Database &db, int16_t number, int32_t *placeholder)
{
    PendingWork &pending = db.Pending();
    TicketEvent event;
    event.when = db.clock().Now();
    event.ticket = pending.NewPlaceholder();
    event.ticketNo = number;
    event.serviceId = 1;
    event.text = ";01";
    if (placeholder)
        *placeholder = event.ticket;
    pending.Begin();
    pending.Add(event);
    std::vector<std::pair<int32_t, int32_t>> written;
    return pending.End(written);
}

int DbFixture::TicketRows()
{
    return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")).toInt();
}

// The trigger is named after the event, so "INSERT" gives refuse_insert; being BEFORE the write,
// it counts rows without the new one, so with rows 2 the first two inserts pass and the third is
// refused.
void DbFixture::RefuseWrites(const char *table, const char *event, int rows)
{
    const QString name = QString::fromLatin1(table);
    const QString what = QString::fromLatin1(event);
    const QString trigger = QStringLiteral("refuse_") + what.toLower();
    if (GetParam() == Engine::Postgresql) {
        ChangeSchema({QStringLiteral(R"(CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql
                                        AS $$ BEGIN
                                            IF (SELECT COUNT(*) FROM "%2") >= %3 THEN
                                                RAISE EXCEPTION '%4 refused by the test'
                                                    USING ERRCODE = 'read_only_sql_transaction';
                                            END IF;
                                            RETURN NEW;
                                        END $$)")
                          .arg(trigger, name)
                          .arg(rows)
                          .arg(what),
                      QStringLiteral(R"(CREATE TRIGGER %1 BEFORE %2 ON "%3"
                                        FOR EACH ROW EXECUTE FUNCTION %1())")
                          .arg(trigger, what, name)});
        return;
    }
    // The WHEN clause keeps the trigger silent until the table holds the given number of rows.
    Exec(QStringLiteral(R"(CREATE TRIGGER %1 BEFORE %2 ON "%3"
                           WHEN (SELECT COUNT(*) FROM "%3") >= %4
                           BEGIN SELECT RAISE(ABORT, '%2 refused by the test'); END)")
             .arg(trigger, what, name)
             .arg(rows));
}

// PostgreSQL needs the function dropped too, because it has the trigger's name and RefuseWrites
// creates it without OR REPLACE.
void DbFixture::LetWritesThrough(const char *table, const char *event)
{
    const QString trigger = QStringLiteral("refuse_") + QString::fromLatin1(event).toLower();
    if (GetParam() == Engine::Postgresql) {
        ChangeSchema(
            {QStringLiteral(R"(DROP TRIGGER %1 ON "%2")").arg(trigger, QLatin1String(table)),
             QStringLiteral("DROP FUNCTION %1()").arg(trigger)});
        return;
    }
    Exec(QStringLiteral("DROP TRIGGER %1").arg(trigger));
}

QString DbFixture::JournalPath() const
{
    return QDir(m_dir.Path()).filePath(QLatin1String(kPendingJournalName));
}

// The query is always prepared, even with no values; a failure is recorded without stopping the
// test and gives an invalid QVariant.
QVariant DbFixture::Scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db.Connection());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        ADD_FAILURE() << query.lastError().text().toStdString() << "\n" << sql.toStdString();
        return {};
    }
    return query.value(0);
}

// Rows 1 to 8 take their ID as TicketNo and one time each, in pairs a millisecond or a second
// apart up to the fake clock's now; row 9 has no time at all.
void DbFixture::FillArchiveSample()
{
    Exec(QStringLiteral(R"(DELETE FROM "qData")"));
    const QDateTime now = m_clock.Now();
    const QDateTime times[] = {QDateTime(QDate(2009, 7, 1), QTime(12, 0)),
                               QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59, 999)),
                               QDateTime(QDate(2011, 1, 1), QTime(0, 0)),
                               QDateTime(QDate(2012, 3, 1), QTime(0, 0)),
                               QDateTime(QDate(2012, 3, 16), QTime(0, 0)),
                               QDateTime(QDate(2012, 3, 16), QTime(0, 0, 0, 1)),
                               now,
                               now.addSecs(1)};
    int id = 0;
    for (const QDateTime &when : times) {
        ++id;
        Exec(QStringLiteral(
                 R"(INSERT INTO "qData" ("ID", "TicketNo", "DateTime") VALUES (?, ?, ?))"),
             {id, id, when});
    }
    Exec(QStringLiteral(R"(INSERT INTO "qData" ("ID", "TicketNo") VALUES (9, 9))"));
}

// IDs come back in ascending order; a failed query is recorded and gives the rows read so far,
// none.
QList<int> DbFixture::ArchiveIds()
{
    QList<int> ids;
    QSqlQuery query(m_db.Connection());
    if (!query.exec(QStringLiteral(R"(SELECT "ID" FROM "qData" ORDER BY "ID")"))) {
        ADD_FAILURE() << query.lastError().text().toStdString();
        return ids;
    }
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

void DbFixture::AdminExec(const QString &sql)
{
    QString error;
    ASSERT_TRUE(PgAdmin(sql, error)) << error.toStdString() << "\n" << sql.toStdString();
}

// The pid is read over the hall's own connection, and the session is then ended from the admin
// connection.
void DbFixture::EndServerSession()
{
    const int pid = Scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    ASSERT_GT(pid, 0);
    AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
}

// The whole log file, or nothing if it cannot be opened.
QByteArray DbFixture::LogText() const
{
    QFile file(m_log.LogFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace hall::test
