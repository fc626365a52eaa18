// Statements that wait on something outside the program are given up at their bound, with
// one log line for the episode saying what and why: another session's lock (PostgreSQL's
// lock_timeout, SQLite's busy time-out), the server's statement time-out, and work long by
// nature, whose own longer time-outs end with its transaction. The ticket work given up
// waits as in an outage. (A server that never answers: silenthost_test.cpp.)
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/lockholder.h"

#include "engine/db/dbwork.h"
#include "engine/db/statementdeadline.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingwork.h"
#include "tests/support/printers.h"
#include "tests/support/testpaths.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>

using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::LockHolder;
using namespace std::chrono_literals;

namespace {

// Short enough that no case waits long; the client's deadline stays past both.
constexpr hall::StatementLimits kTestShort{200ms, 300ms, 10s};
constexpr hall::StatementLimits kTestLong{10s, 10s, 20s};

class GivenUp : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db.SetStatementLimits(kTestShort, kTestLong);
    }
};

TEST_P(GivenUp, AWriteWaitingForAnotherSessionsLockIsGivenUpOncePerEpisode)
{
    ASSERT_TRUE(IssueTicket(m_db, 1));
    {
        LockHolder lock(m_db.Settings());
        ASSERT_TRUE(lock.Taken()) << lock.Error().toStdString();
        EXPECT_FALSE(IssueTicket(m_db, 2));
        EXPECT_FALSE(IssueTicket(m_db, 3));
        // The work waits as in an outage (the status bar's word counts it); the connection
        // is not lost for a lock.
        EXPECT_EQ(m_db.Pending().Count(), 2);
        EXPECT_TRUE(m_db.InOutage());
        EXPECT_FALSE(m_db.WaitingForServer());
        EXPECT_EQ(LogLines("PendingWork: statement given up: lock time-out"), 1)
            << LogText().constData();
        EXPECT_EQ(LogLines("statement given up"), 1);
        m_clock.Advance(3500ms);
    }
    EXPECT_TRUE(IssueTicket(m_db, 4));
    EXPECT_EQ(m_db.Pending().Count(), 0);
    EXPECT_EQ(TicketRows(), 4);
    EXPECT_FALSE(m_db.InOutage());
    // The episode's end says what ended, and how long it held the work; no connection was
    // lost.
    EXPECT_EQ(LogLines("Database storing again after 3.5 s of another session's lock: 2 "
                       "written, 0 already stored"),
              1)
        << LogText().constData();
    EXPECT_EQ(LogLines("Database connection restored"), 0);

    // The next episode has its line of its own.
    {
        LockHolder lock(m_db.Settings());
        ASSERT_TRUE(lock.Taken()) << lock.Error().toStdString();
        hall::DbWork work(m_db, "DeleteTicket");
        EXPECT_FALSE(work.Exec(QStringLiteral(R"(DELETE FROM "rData" WHERE "TicketNo" = ?)"), {4}));
        EXPECT_FALSE(work.Commit());
    }
    EXPECT_EQ(LogLines("DeleteTicket: statement given up: lock time-out"), 1)
        << LogText().constData();
    EXPECT_EQ(LogLines("statement given up"), 2);
    EXPECT_EQ(TicketRows(), 4);
}

// SQLite has no statement time-out: its busy time-out is its bound.
class ServerTimeout : public GivenUp
{
};

TEST_P(ServerTimeout, AStatementPastItsTimeOutIsGivenUpAndLongWorkHasItsOwn)
{
    const QString sleep = QStringLiteral("SELECT pg_sleep(?)");
    {
        hall::DbWork work(m_db, "ShortSleep");
        EXPECT_FALSE(work.Exec(sleep, {1.5}));
        EXPECT_FALSE(work.Commit());
    }
    EXPECT_EQ(LogLines("ShortSleep: statement given up: statement time-out (no result within "
                       "300 ms)"),
              1)
        << LogText().constData();
    // Work long by nature runs past the short bound; the short one holds again after it.
    {
        hall::DbWork work(m_db, "LongSleep", hall::WorkLength::Long);
        hall::DbWork inner(m_db, "InnerSleep");
        EXPECT_TRUE(inner.Exec(sleep, {0.5}));
        EXPECT_TRUE(inner.Commit());
        EXPECT_TRUE(work.Exec(sleep, {0.5}));
        EXPECT_TRUE(work.Commit());
    }
    {
        hall::DbWork work(m_db, "ShortAgain");
        EXPECT_FALSE(work.Exec(sleep, {1.5}));
    }
    EXPECT_EQ(LogLines("ShortAgain: statement given up: statement time-out"), 1)
        << LogText().constData();
    EXPECT_FALSE(m_db.WaitingForServer());
}

// Moving a day's tickets to the archive is long by nature: a move past the short bound
// (here a slow archive table) goes through.
TEST_P(ServerTimeout, TheMoveOfEarlierDaysToTheArchiveIsLongWork)
{
    Exec(QStringLiteral(R"(CREATE FUNCTION slow_archive() RETURNS trigger LANGUAGE plpgsql
                           AS $$ BEGIN PERFORM pg_sleep(0.5); RETURN NULL; END $$)"));
    Exec(QStringLiteral(R"(CREATE TRIGGER slow_archive BEFORE INSERT ON "qData"
                           FOR EACH STATEMENT EXECUTE FUNCTION slow_archive())"));
    ASSERT_TRUE(IssueTicket(m_db, 1));
    int moved = 0;
    EXPECT_TRUE(hall::ArchiveTicketsBefore(m_db, m_clock.Today().addDays(1).startOfDay(), moved))
        << LogText().constData();
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(LogLines("statement given up"), 0);
}

// A call the server works on for long without a word is asked about when it falls silent,
// and each answer that it works lengthens the wait before the next question: a report read
// for minutes opens a few logins, not one per answer's bound.
TEST_P(ServerTimeout, AServerThatSaysItWorksIsAskedLessOftenTheLongerItWorks)
{
    const QSqlDatabase conn = m_db.Connection();
    QSqlQuery query(conn);
    ASSERT_TRUE(query.exec(QStringLiteral("SET statement_timeout = 0")));
    const std::uint64_t before = hall::ServerQuestionsAsked();
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next());
    const int backend = query.value(0).toInt();
    hall::AskedEnd end;
    // Six and a half bounds of silence: asked once a bound, that is six logins.
    EXPECT_TRUE(hall::RunBoundedAsking(
        conn, hall::SqlDialect::Postgresql, 1s, 60s, backend,
        [&query] { return query.exec(QStringLiteral("SELECT pg_sleep(6.5)")); }, &end))
        << query.lastError().text().toStdString();
    EXPECT_FALSE(end.expired);
    const std::uint64_t asked = hall::ServerQuestionsAsked() - before;
    EXPECT_GE(asked, 1U);
    EXPECT_LE(asked, 3U);
}

// What the server's word about a report's session means: a number no session has (a
// pooler's) or a state the login may not see is not known and waits as a busy one does;
// idle is an answer lost; an active one sending while nothing has arrived for the answer's
// bound sends to nobody, and one sending while the answer arrives, or waiting on anything
// else, works.
TEST(JudgeSession, OnlyAnIdleSessionOrOneSendingToNobodyEndsTheCall)
{
    using hall::AskedSession;
    struct Case
    {
        const char *name;
        bool found;
        const char *state;
        const char *waitEvent;
        bool silent;
        AskedSession expected;
    };
    const Case cases[] = {
        {"no session has the number", false, nullptr, nullptr, true, AskedSession::Works},
        {"a state the login may not see", true, nullptr, nullptr, true, AskedSession::Works},
        {"idle", true, "idle", "ClientRead", false, AskedSession::Idle},
        {"idle in transaction", true, "idle in transaction", "ClientRead", true,
         AskedSession::Idle},
        {"at work", true, "active", nullptr, true, AskedSession::Works},
        {"sleeping", true, "active", "PgSleep", true, AskedSession::Works},
        {"waiting for a lock", true, "active", "relation", true, AskedSession::Works},
        {"sending, nothing arrives", true, "active", "ClientWrite", true,
         AskedSession::SendsToNobody},
        {"sending, the answer arrives", true, "active", "ClientWrite", false, AskedSession::Works},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::JudgeSession(c.found, c.state, c.waitEvent, c.silent), c.expected);
    }
}

// A ticket writer left to end by itself may arm and disarm its deadlines after the
// program's static objects are gone: the watchdog is never destroyed, so such a program
// still ends cleanly.
TEST_P(ServerTimeout, ADeadlineUsedAfterTheProgramsStaticObjectsEndsCleanly)
{
    QProcess child;
    child.setProgram(hall::test::BuildPath(HALL_STRAY_DEADLINE_CHILD));
    child.setArguments({PgDatabase()});
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start();
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, GivenUp, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, ServerTimeout, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
