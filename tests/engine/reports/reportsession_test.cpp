// Every PostgreSQL session of the program is set up alike, a report's too: the server ends
// one left idle inside a transaction, keeps its own keepalives on it, and its string
// syntax was fixed at the login. A report's session differs in its statement time-outs
// only, and in being read-only.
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
            "'tcp_user_timeout', 'standard_conforming_strings')")) ||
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
                       "standard_conforming_strings=on client, "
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

INSTANTIATE_TEST_SUITE_P(Engines, ReportSession, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);

} // namespace
