// A PostgreSQL session that the server ends under the running hall (an administrator's
// pg_terminate_backend, a server restart): the next routine opens the connection again,
// no ticket is lost, and the outage takes one log line and its end another.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/ticketprocs.h"
#include "tests/support/printers.h"

using hall::test::DbFixture;
using hall::test::Engine;

class ServerSession : public DbFixture
{
protected:
    int Tickets() { return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")).toInt(); }
    qsizetype Lines(const char *text) { return LogText().count(text); }
};

TEST_P(ServerSession, TheTicketAfterTheServerEndedTheSessionIsStored)
{
    const int32_t first = hall::AddTicket(m_db, 101, 1, 0, 0, ";01", 0, false);
    ASSERT_GT(first, 0);
    EndServerSession();
    const int32_t second = hall::AddTicket(m_db, 102, 1, 0, 0, ";01", 0, false);
    EXPECT_GT(second, first);
    EXPECT_EQ(Tickets(), 2);
    EXPECT_EQ(Lines("Database connection lost: "), 1) << LogText().constData();
    EXPECT_EQ(Lines("Database connection restored"), 1);
    EXPECT_FALSE(LogText().contains("AddTicket:"));
}

TEST_P(ServerSession, AnOutageIsLoggedOnceAndEndsAtTheFirstWriteAfterTheServerTakesLoginsAgain)
{
    AdminExec(QStringLiteral(R"(ALTER DATABASE "%1" ALLOW_CONNECTIONS false)").arg(PgDatabase()));
    EndServerSession();
    // Every routine tries again, with one line for the whole outage.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hall::AddTicket(m_db, int16_t(101 + i), 1, 0, 0, ";01", 0, false), 0);
        EXPECT_FALSE(hall::TicketSetFinish(m_db, 1, 0));
    }
    EXPECT_EQ(Lines("Database connection lost: "), 1) << LogText().constData();
    EXPECT_FALSE(LogText().contains("AddTicket:"));
    EXPECT_FALSE(LogText().contains("TicketSetFinish:"));

    // No clock holds the next write back once the server takes logins again.
    AdminExec(QStringLiteral(R"(ALTER DATABASE "%1" ALLOW_CONNECTIONS true)").arg(PgDatabase()));
    EXPECT_GT(hall::AddTicket(m_db, 111, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Lines("Database connection lost: "), 1);
    EXPECT_EQ(Lines("Database connection restored"), 1);
}

TEST_P(ServerSession, AWorkCutOffBeforeItsCommitRunsAgainWhole)
{
    hall::DbWork work(m_db, "TwoRows");
    ASSERT_TRUE(
        work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'a'))")));
    EndServerSession();
    EXPECT_TRUE(
        work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (2, 'b'))")));
    ASSERT_TRUE(work.Commit());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT STRING_AGG("MsgText", '' ORDER BY "ID")
                                       FROM "Message")"))
                  .toString(),
              QStringLiteral("ab"));
}

// Work that ran inside the cut-off work is not known to it: running the outer work's own
// statements again would store it without them, so the whole work fails instead.
TEST_P(ServerSession, AWorkWithWorkInsideItIsNotRunAgain)
{
    {
        hall::DbWork outer(m_db, "Outer");
        ASSERT_TRUE(outer.Exec(
            QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'a'))")));
        ASSERT_GT(hall::AddTicket(m_db, 101, 1, 0, 0, ";01", 0, false), 0);
        EndServerSession();
        EXPECT_FALSE(outer.Exec(
            QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (2, 'b'))")));
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_GT(hall::AddTicket(m_db, 102, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")).toInt(), 0);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Lines("Database connection lost: "), 1);
    EXPECT_EQ(Lines("Database connection restored"), 1);
}

// The server ends the session while it commits (a deferred trigger stands in for the
// moment the line goes): whether the row was stored cannot be known, so the ticket is
// reported as failed and its row is never written a second time.
TEST_P(ServerSession, ACommitCutOffIsNeverRunAgain)
{
    Exec(QStringLiteral("CREATE SEQUENCE commit_attempts"));
    Exec(QStringLiteral(R"(CREATE FUNCTION end_session_once() RETURNS trigger LANGUAGE plpgsql AS
                           $$ BEGIN
                               IF nextval('commit_attempts') = 1 THEN
                                   PERFORM pg_terminate_backend(pg_backend_pid());
                               END IF;
                               RETURN NULL;
                           END $$)"));
    Exec(QStringLiteral(R"(CREATE CONSTRAINT TRIGGER end_session AFTER INSERT ON "rData"
                           DEFERRABLE INITIALLY DEFERRED FOR EACH ROW
                           EXECUTE FUNCTION end_session_once())"));
    EXPECT_EQ(hall::AddTicket(m_db, 101, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_TRUE(LogText().contains("AddTicket: the connection was lost during the commit"))
        << LogText().constData();
    EXPECT_GT(hall::AddTicket(m_db, 102, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT last_value FROM commit_attempts")).toInt(), 2);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "TicketNo" FROM "rData")")).toInt(), 102);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerSession, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
