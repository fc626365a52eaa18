// Every PostgreSQL session of the program is set up alike, a report's too: the server ends
// one left idle inside a transaction, keeps its own keepalives on it, and its string
// syntax and schema path were fixed at the login. A report's session differs in its
// statement time-outs only, and in being read-only.
#include "engine/db/dbwork.h"
#include "engine/db/schema.h"
#include "engine/reports/reportconnection.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/support/printers.h"

#include <QSqlError>
#include <QSqlQuery>

using hall::test::DbFixture;
using hall::test::Engine;

namespace {

// Each setting of the session's bounds and where its value came from ("session": set by
// the program after the login, "client": given at the login).
QString Bounds(const QSqlDatabase &conn)
{
    QSqlQuery query(conn);
    if (!query.exec(QStringLiteral(
            "SELECT string_agg(name || '=' || setting || ' ' || source, ', ' ORDER BY name) "
            "FROM pg_settings WHERE name IN ('idle_in_transaction_session_timeout', "
            "'tcp_keepalives_idle', 'tcp_keepalives_interval', 'tcp_keepalives_count', "
            "'tcp_user_timeout', 'standard_conforming_strings', 'search_path')")) ||
        !query.next())
        return query.lastError().text();
    return query.value(0).toString();
}

using ReportSession = DbFixture;

TEST_P(ReportSession, HasTheBoundsOfEveryOtherSession)
{
    // Over the local socket the server reads its TCP settings as 0, set or not.
    const QString expected =
        QStringLiteral("idle_in_transaction_session_timeout=%1 session, "
                       "search_path=public client, standard_conforming_strings=on client, "
                       "tcp_keepalives_count=0 session, tcp_keepalives_idle=0 session, "
                       "tcp_keepalives_interval=0 session, tcp_user_timeout=0 session")
            .arg(hall::kIdleInTransactionTimeout.count());
    EXPECT_EQ(Bounds(m_db.Connection()), expected);
    hall::Database worker(QString(), m_clock);
    ASSERT_TRUE(worker.OpenForWorker(m_db.Settings()));
    EXPECT_EQ(Bounds(worker.Connection()), expected);
    hall::ReportConnection report;
    QString error;
    ASSERT_TRUE(report.Open(hall::ReportSourceOf(m_db), error)) << error.toStdString();
    EXPECT_EQ(Bounds(report.Connection()), expected);
}

// A schema path the server gives every new session of the database puts a schema of the
// same tables, and a set_config of its own, before the hall's: no session of the program
// (the hall's, a worker's, a report's) writes to, reads from or runs any of them.
TEST_P(ReportSession, APathTheServerSetsReachesNoTableOrFunctionOfAnotherSchema)
{
    Exec(QStringLiteral("CREATE SCHEMA planted"));
    Exec(QStringLiteral(R"(CREATE TABLE planted."Message" (LIKE public."Message"))"));
    Exec(QStringLiteral(R"(CREATE TABLE planted."Ran" (what text))"));
    Exec(QStringLiteral(R"(CREATE FUNCTION planted.set_config(text, text, boolean) RETURNS text
                           LANGUAGE sql AS $$ INSERT INTO planted."Ran" VALUES ($1);
                           SELECT pg_catalog.set_config($1, $2, $3) $$)"));
    Exec(QStringLiteral(R"(ALTER DATABASE "%1" SET search_path = planted, pg_catalog, public)")
             .arg(PgDatabase()));

    hall::Database hall(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(hall.OpenDatabase(login, nullptr));
    hall::Database worker(QString(), m_clock);
    ASSERT_TRUE(worker.OpenForWorker(hall.Settings()));
    const QString insert =
        QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))");
    EXPECT_TRUE(hall::RunStatement(hall, "Written", insert, {1, QStringLiteral("written")}));
    EXPECT_TRUE(
        hall::RunStatement(worker, "WrittenOnWorker", insert, {2, QStringLiteral("written")}));
    hall::ReportConnection report;
    QString error;
    ASSERT_TRUE(report.Open(hall::ReportSourceOf(hall), error)) << error.toStdString();
    QSqlQuery read(report.Connection());
    ASSERT_TRUE(read.exec(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")) && read.next());
    EXPECT_EQ(read.value(0).toInt(), 2);

    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM public."Message")")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM planted."Message")")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM planted."Ran")")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportSession, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);

} // namespace
