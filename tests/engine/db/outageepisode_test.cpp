// An outage of the database is told in one line when it begins, one line each time its
// reason changes to one it has not told yet, and one when it ends, whoever of the hall's
// connection and the ticket writer meets it first; the status bar's word says the reason
// of the moment. Shown with the hall's login role of the silent host's fixture, which the
// test refuses in several ways (a password changed under it, logins taken away) and lets
// in again.
#include "tests/engine/db/silenthostfixture.h"

#include "engine/db/sqllogin.h"
#include "tests/engine/db/ownserver.h"
#include "tests/support/testdir.h"

#include "engine/db/dbwork.h"
#include "engine/db/outagelog.h"
#include "engine/journal/pendingwork.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"

#include <QTest>

#include <algorithm>

using hall::test::Engine;
using hall::test::SilentHost;

namespace {

class OutageEpisode : public SilentHost
{
protected:
    // The server ends every session of the hall's role, as a restart does.
    void EndRoleSessions()
    {
        AdminExec(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM "
                                 "pg_stat_activity WHERE usename = '%1'")
                      .arg(m_role));
    }
    void AlterRole(const char *change)
    {
        AdminExec(QStringLiteral(R"(ALTER ROLE "%1" %2)").arg(m_role, QLatin1String(change)));
    }
    // True once the writer's last failure says `words`.
    bool ReasonSays(const char *words)
    {
        return QTest::qWaitFor([&] { return m_hall.Pending().StallReason().contains(words); },
                               20000);
    }
    qsizetype Openings() const
    {
        return LogLines("Database not storing: ") + LogLines("Database connection lost: ");
    }
};

// The server restarts with the hall's password changed, then takes logins away from its role,
// then the one and the other again: each reason is told once, in the order met, and the
// status bar's word follows each; the outage ends with one line once logins are let in.
TEST_P(OutageEpisode, EachNewReasonIsToldOnceAndTheStatusBarSaysTheCurrentOne)
{
    ASSERT_TRUE(IssueTicket(m_hall, 1));
    ASSERT_TRUE(AllStored(m_hall));
    AlterRole("PASSWORD 'changed'");
    EndRoleSessions();
    ASSERT_TRUE(IssueTicket(m_hall, 2));
    ASSERT_TRUE(ReasonSays("password authentication failed")) << LogText().constData();
    AlterRole("NOLOGIN PASSWORD 'proxy'");
    ASSERT_TRUE(ReasonSays("not permitted to log in")) << LogText().constData();
    // Never let in on the way: the server checks the password before the right to log in,
    // and a login may read the one before a change and the other after it.
    AlterRole("PASSWORD 'changed'");
    ASSERT_TRUE(ReasonSays("password authentication failed")) << LogText().constData();
    AlterRole("PASSWORD 'proxy'");
    ASSERT_TRUE(ReasonSays("not permitted to log in")) << LogText().constData();
    EXPECT_TRUE(m_hall.Pending().Stalled());

    AlterRole("LOGIN");
    ASSERT_TRUE(AllStored(m_hall)) << LogText().constData();
    EXPECT_EQ(TicketRows(), 2);
    EXPECT_EQ(Openings(), 1) << LogText().constData();
    EXPECT_EQ(LogLines("password authentication failed"), 1) << LogText().constData();
    EXPECT_EQ(LogLines("not permitted to log in"), 1);
    EXPECT_EQ(LogLines("Database connection restored"), 1);
    EXPECT_TRUE(m_hall.Pending().StallReason().isEmpty());
}

// A stopped server: the writer finds it first, then a routine of the hall's thread finds its
// own connection ended. One line opens the outage; the hall's loss is no news in it.
TEST_P(OutageEpisode, AStoppedServersOutageOpensWithOneLine)
{
    ASSERT_TRUE(IssueTicket(m_hall, 1));
    ASSERT_TRUE(AllStored(m_hall));
    AlterRole("NOLOGIN");
    EndRoleSessions();
    ASSERT_TRUE(IssueTicket(m_hall, 2));
    ASSERT_TRUE(Stalled(m_hall)) << LogText().constData();
    EXPECT_FALSE(hall::RunStatement(m_hall, "Probe", QStringLiteral("SELECT 1")));
    EXPECT_TRUE(m_hall.WaitingForServer());
    // The writer's line, or the hall's when the writer's ended session told it its own ended
    // too: one of them, never both.
    EXPECT_EQ(Openings(), 1) << LogText().constData();

    AlterRole("LOGIN");
    ASSERT_TRUE(AllStored(m_hall)) << LogText().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_hall.WaitingForServer(); }, 20000));
    EXPECT_EQ(TicketRows(), 2);
    EXPECT_EQ(Openings(), 1) << LogText().constData();
    EXPECT_EQ(LogLines("Database connection restored"), 1) << LogText().constData();
}

// The lines of an outage whose reasons alternate: its first line, each reason once (a
// number in it makes no other reason), nothing for a failure that follows from the
// outage's own, its end once, and a new outage's first line after it.
TEST(OutageLog, EachReasonIsToldOnceAndTheEndOnce)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::OutageLog outage;
    outage.Failed("Database not storing: A", "A: session 4242 for 3 s");
    outage.Failed("Database connection lost: B", "B", true);
    outage.Failed("Database not storing: A", "A: session 4343 for 12 s");
    outage.Failed("Database not storing: C", "C");
    outage.Failed("Database not storing: A", "A: session 1 for 1 s");
    outage.Failed("Database not storing: C", "C");
    EXPECT_EQ(outage.Reason(), "C");
    EXPECT_TRUE(outage.End("Database connection restored"));
    EXPECT_FALSE(outage.End("Database connection restored"));
    EXPECT_TRUE(outage.Reason().isEmpty());
    outage.Failed("Database not storing: A", "A");
    EXPECT_EQ(log.Lines(),
              QList<QByteArray>({"Database not storing: A", "Database still unavailable: C",
                                 "Database connection restored", "Database not storing: A"}));
}

// Two failures of one outage, the second in other words: told in one line when the words
// name the same trouble (as the sides that meet it word it), in two when they do not.
TEST(OutageLog, OneTroubleInOtherWordsIsNoNewReason)
{
    struct Case
    {
        const char *name;
        QByteArray first;
        QByteArray then;
        qsizetype lines;
    };
    const Case cases[] = {
        {"a stopped server as the writer and a reopen word it",
         "the server ended the ticket writer's session: connection to server on socket \"...\" "
         "failed: No such file or directory QPSQL: Unable to connect",
         "connection to server on socket \"/tmp/hall/sock/.s.PGSQL.5432\" failed: No such file "
         "or directory Is the server running locally and accepting connections on that socket? "
         "QPSQL: Unable to connect",
         1},
        {"a restart's sessions ended, then its start",
         "terminating connection due to administrator command QPSQL: Unable to begin "
         "transaction",
         "connection to server at \"127.0.0.1\", port 5432 failed: FATAL: the database system "
         "is starting up QPSQL: Unable to connect",
         1},
        {"a server down over TCP, then its socket gone",
         "connection to server at \"10.0.0.5\", port 5432 failed: Connection refused Is the "
         "server running on that host and accepting TCP/IP connections?",
         "server closed the connection unexpectedly This probably means the server terminated "
         "abnormally",
         1},
        {"a silent server to the deadline and to the reopen", "no answer within 3 s",
         "connection to server at \"127.0.0.1\", port 40001 failed: timeout expired QPSQL: "
         "Unable to connect",
         1},
        {"a restart's end, then its recovery before it takes logins",
         "server closed the connection unexpectedly This probably means the server terminated "
         "abnormally",
         "connection to server at \"127.0.0.1\", port 5432 failed: FATAL: the database system "
         "is not yet accepting connections DETAIL: Consistent recovery state has not been yet "
         "reached. QPSQL: Unable to connect",
         1},
        {"a server turned read-only, refusing the writer's INSERT and a save's UPDATE",
         "ERROR: cannot execute INSERT in a read-only transaction (25006) QPSQL: Unable to create "
         "query",
         "ERROR: cannot execute UPDATE in a read-only transaction (25006) QPSQL: Unable to "
         "prepare statement",
         1},
        {"a read-only server, then a stopped one",
         "cannot execute INSERT in a read-only transaction", "Connection refused", 2},
        {"a lock held past the short work's and the renew's bound",
         "lock time-out (another session held its lock past 500 ms)",
         "lock time-out (another session held its lock past 5 s)", 1},
        {"a password, then a right to log in", "password authentication failed for user \"hall\"",
         "role \"hall\" is not permitted to log in", 2},
        {"a rule whose words carry a fresh value each time (an incident's key, a row's name)",
         "ERROR: refused by rule (incident 3f2a9c1e-7b4d-4e2a-9f10-aa11bb22cc33, row ticket_17) "
         "(P0001)",
         "ERROR: refused by rule (incident deadbeef-cafe-4bad-beef-0123456789ab, row ticket_18) "
         "(P0001)",
         1},
        {"a rule, then another rule", "ERROR: no tickets after hours (P0001)",
         "ERROR: no tickets of this service (P0001)", 2},
        {"a stopped server, then a silent one", "Connection refused", "no answer within 3 s", 2},
        {"a lock, then a statement's time-out",
         "lock time-out (another session held its lock past 500 ms)",
         "statement time-out (no result within 2 s)", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hall::test::FakeClock clock;
        hall::test::LogCapture log(clock);
        hall::OutageLog outage;
        outage.Failed("Database not storing: " + c.first, c.first);
        outage.Failed("Database connection lost: " + c.then, c.then);
        EXPECT_EQ(log.Lines().size(), c.lines) << log.Lines().join('\n').constData();
    }
}

// The fixture's ticket work, for a hall on a server of the test's own.
struct Ticket : hall::test::DbFixture
{
    using DbFixture::AllStored;
    using DbFixture::IssueTicket;
    using DbFixture::Stalled;
};

// A server of the test's own stopped under the hall and started again: the writer meets
// it first, the hall's thread and the reopens then meet it in their own words; the outage
// is one line when it begins and one when it ends.
TEST(OutageOfARestart, IsOneLineWhenItBeginsAndOneWhenItEnds)
{
    hall::test::OwnServer server;
    if (!server.Start()) {
        if (qEnvironmentVariable("HALL_TEST_PG_REQUIRED") == QLatin1String("1"))
            FAIL() << server.Error().toStdString();
        GTEST_SKIP() << "PostgreSQL not tested: " << server.Error().toStdString();
    }
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::SqlLogin login;
    login.SqlDriver = "postgresql";
    login.SqlServer = server.Host().toUtf8() + ',' + QByteArray::number(server.Port());
    login.SqlMode = 1;
    login.SqlUser = server.User().toUtf8();
    login.SqlDatabase = "postgres";
    hall::Database hall(dir.Path(), clock);
    ASSERT_TRUE(hall.OpenDatabase(login, nullptr));
    ASSERT_TRUE(hall.Pending().UseJournal(dir.File(QStringLiteral("PendingWork.jnl"))));
    ASSERT_TRUE(Ticket::IssueTicket(hall, 1));
    ASSERT_TRUE(Ticket::AllStored(hall));

    server.Stop();
    ASSERT_TRUE(Ticket::IssueTicket(hall, 2));
    ASSERT_TRUE(Ticket::Stalled(hall));
    EXPECT_FALSE(hall::RunStatement(hall, "Probe", QStringLiteral("SELECT 1")));
    // The writer has tried again on a connection of its own, whose open failed in libpq's
    // whole words, the socket's path and its hint with them.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return hall.Pending().StallReason().contains(".s.PGSQL."); }, 30000))
        << hall.Pending().StallReason().constData();
    ASSERT_TRUE(server.Restart()) << server.Error().toStdString();
    ASSERT_TRUE(Ticket::AllStored(hall));
    const QList<QByteArray> lines = log.Lines();
    const auto outageLines = std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) {
        return line.startsWith("Database connection lost: ") ||
               line.startsWith("Database not storing: ") ||
               line.startsWith("Database still unavailable: ");
    });
    EXPECT_EQ(outageLines, 1) << lines.join('\n').constData();
    EXPECT_EQ(log.Count("Database connection restored"), 1) << lines.join('\n').constData();
}

INSTANTIATE_TEST_SUITE_P(Engines, OutageEpisode, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);

} // namespace
