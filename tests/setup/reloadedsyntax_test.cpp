// A server whose configuration is reloaded with standard_conforming_strings off while the
// programs' sessions are open: the driver wrote each session's literals by the string
// syntax it found at the login, so a typed text holding \' would end its literal and run
// the rest as SQL. Every connection fixes the syntax at its login, where no reload changes
// it: the text is stored, or read back, as it was typed, through each path a text takes
// (a routine's statement with its values in the text, one the driver prepares, a worker's
// connection, a configuration grid's model, a report's connection), and nothing else runs.
// On a server of the test's own: the reload would reach every session of a shared one.
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/sqllogin.h"
#include "engine/reports/reportconnection.h"
#include "engine/shared/logwriter.h"
#include "setup/queuegrids.h"
#include "setup/setuptablemodel.h"
#include "tests/engine/db/ownserver.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kTyped = QStringLiteral(R"(\'); DROP TABLE "Marker"; --)");

QString Scalar(const QSqlDatabase &conn, const QString &sql)
{
    QSqlQuery query(conn);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("failed: ") + query.lastError().text();
    return query.value(0).toString();
}

// The session's string syntax once it has taken a reload sent before this call: a session
// takes one before the statement after the one it was idle for.
QString StringSyntax(const QSqlDatabase &conn)
{
    Scalar(conn, QStringLiteral("SELECT 1"));
    return Scalar(conn, QStringLiteral("SHOW standard_conforming_strings"));
}

class LogTo
{
public:
    explicit LogTo(hall::LogWriter &log) { hall::SetLogWriter(&log); }
    ~LogTo() { hall::SetLogWriter(nullptr); }
    LogTo(const LogTo &) = delete;
    LogTo &operator=(const LogTo &) = delete;
};

bool Insert(hall::Database &db, const char *routine, const QString &sql, int id)
{
    hall::DbWork work(db, routine);
    return work.Exec(sql, {id, kTyped}) && work.Commit();
}

TEST(ReloadedStringSyntax, ATypedTextIsStoredAsItWasWhateverAReloadSays)
{
    hall::test::OwnServer server;
    if (!server.Start()) {
        // As every PostgreSQL case: only a run outside the test command may skip.
        if (qEnvironmentVariable("HALL_TEST_PG_REQUIRED") == QLatin1String("1"))
            FAIL() << server.Error().toStdString();
        GTEST_SKIP() << "PostgreSQL not tested: " << server.Error().toStdString();
    }
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::LogWriter log(dir.Path(), clock);
    const LogTo logTo(log);

    hall::SqlLogin login;
    login.SqlDriver = "postgresql";
    login.SqlServer = server.Host().toUtf8() + ',' + QByteArray::number(server.Port());
    login.SqlMode = 1;
    login.SqlUser = server.User().toUtf8();
    login.SqlDatabase = "postgres";
    hall::Database hall(dir.Path(), clock);
    ASSERT_TRUE(hall.OpenDatabase(login, nullptr));
    hall::Database worker(QString(), clock);
    ASSERT_TRUE(worker.OpenForWorker(hall.Settings()));
    const std::unique_ptr<hall::SetupTableModel> messages(hall::MakeMessagesModel(hall, nullptr));
    ASSERT_TRUE(messages->select()) << messages->lastError().text().toStdString();
    hall::ReportConnection report;
    QString error;
    ASSERT_TRUE(report.Open(hall::ReportSourceOf(hall), error)) << error.toStdString();

    // The test's own session, set up as no program's is: it follows the reload.
    const QString adminName = QStringLiteral("reloaded-syntax-admin");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), adminName);
        admin.setHostName(server.Host());
        admin.setPort(server.Port());
        admin.setUserName(server.User());
        admin.setDatabaseName(QStringLiteral("postgres"));
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery query(admin);
        ASSERT_TRUE(query.exec(QStringLiteral(R"(CREATE TABLE "Marker" (x integer))")));
        ASSERT_TRUE(
            query.exec(QStringLiteral("ALTER SYSTEM SET standard_conforming_strings = off")));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT pg_reload_conf()")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return StringSyntax(admin) == QLatin1String("off"); }, 20000));
    }
    for (const QSqlDatabase &conn : {hall.Connection(), worker.Connection(), report.Connection()})
        EXPECT_EQ(StringSyntax(conn), QStringLiteral("on"));

    EXPECT_TRUE(Insert(hall, "Typed",
                       QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))"),
                       1));
    EXPECT_TRUE(Insert(hall, "TypedPrepared",
                       QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText")
                                         VALUES (?, ?) /* the driver's prepared path */)"),
                       2));
    EXPECT_TRUE(Insert(worker, "TypedOnWorker",
                       QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))"),
                       3));
    const int row = messages->rowCount();
    ASSERT_TRUE(messages->insertRows(row, 1));
    ASSERT_TRUE(
        messages->setData(messages->index(row, messages->fieldIndex(QStringLiteral("ID"))), 4));
    ASSERT_TRUE(messages->setData(
        messages->index(row, messages->fieldIndex(QStringLiteral("MsgText"))), kTyped));
    EXPECT_TRUE(messages->submitAll()) << messages->lastError().text().toStdString();
    {
        QSqlQuery query(report.Connection());
        ASSERT_TRUE(query.prepare(QStringLiteral("SELECT CAST(? AS text)")));
        query.addBindValue(kTyped);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        EXPECT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), kTyped);
    }

    {
        const QSqlDatabase admin = QSqlDatabase::database(adminName);
        EXPECT_EQ(Scalar(admin, QStringLiteral(R"(SELECT COUNT(*) FROM "Marker")")),
                  QStringLiteral("0"));
        QSqlQuery query(admin);
        ASSERT_TRUE(
            query.exec(QStringLiteral(R"(SELECT "ID", "MsgText" FROM "Message" ORDER BY "ID")")));
        int id = 0;
        while (query.next()) {
            EXPECT_EQ(query.value(0).toInt(), ++id);
            EXPECT_EQ(query.value(1).toString(), kTyped);
        }
        EXPECT_EQ(id, 4);
    }
    QSqlDatabase::removeDatabase(adminName);
}

} // namespace
