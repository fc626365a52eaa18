// A PostgreSQL session that the server ends under the running hall (an administrator's
// pg_terminate_backend, a server restart): the routine that finds it lost fails at once,
// no routine opens the connection on the hall's thread, the probe finds the server and the
// connection opens again; the outage takes one log line and its end another.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/queueplaces.h"
#include "engine/db/ticketprocs.h"
#include "engine/journal/pendingwork.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QTest>

#include <utility>
#include <vector>

using hall::test::DbFixture;
using hall::test::Engine;

class ServerSession : public DbFixture
{
protected:
    int Tickets() { return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")).toInt(); }
    qsizetype Lines(const char *text) { return LogText().count(text); }
};

TEST_P(ServerSession, AfterTheServerEndedTheSessionTheProbeOpensTheConnectionAgain)
{
    const int32_t first = hall::AddTicket(m_db, 101, 1, 0, 0, ";01", 0, false);
    ASSERT_GT(first, 0);
    EndServerSession();
    EXPECT_EQ(hall::AddTicket(m_db, 102, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_TRUE(m_db.WaitingForServer());
    EXPECT_EQ(m_db.Reopens(), 0);
    ASSERT_TRUE(ConnectionBack());
    EXPECT_EQ(m_db.Reopens(), 1);
    EXPECT_GT(hall::AddTicket(m_db, 103, 1, 0, 0, ";01", 0, false), first);
    EXPECT_EQ(Tickets(), 2);
    EXPECT_EQ(Lines("Database connection lost: "), 1) << LogText().constData();
    EXPECT_EQ(Lines("Database connection restored"), 1);
    EXPECT_FALSE(LogText().contains("AddTicket:"));
}

// A read of one statement, which sends no BEGIN, meets the ended session at its statement:
// the same failure at once, and the same probe.
TEST_P(ServerSession, ASingleReadMeetsTheEndedSessionAsAnyWorkDoes)
{
    EndServerSession();
    QDate renewed;
    EXPECT_FALSE(hall::ReadRenewDate(m_db, renewed));
    EXPECT_TRUE(m_db.WaitingForServer());
    EXPECT_EQ(m_db.Reopens(), 0);
    ASSERT_TRUE(ConnectionBack());
    EXPECT_TRUE(hall::ReadRenewDate(m_db, renewed)) << LogText().constData();
    EXPECT_EQ(Lines("Database connection lost: "), 1) << LogText().constData();
    EXPECT_FALSE(LogText().contains("ReadRenewDate:"));
}

TEST_P(ServerSession, AnOutageIsLoggedOnceAndEndsOnceTheProbeGetsIn)
{
    AdminExec(QStringLiteral(R"(ALTER DATABASE "%1" ALLOW_CONNECTIONS false)").arg(PgDatabase()));
    EndServerSession();
    // Every routine fails at once, with one line for the whole outage; none opens the
    // connection.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hall::AddTicket(m_db, int16_t(101 + i), 1, 0, 0, ";01", 0, false), 0);
        EXPECT_FALSE(hall::TicketSetFinish(m_db, 1, 0));
    }
    EXPECT_EQ(Lines("Database connection lost: "), 1) << LogText().constData();
    EXPECT_FALSE(LogText().contains("AddTicket:"));
    EXPECT_FALSE(LogText().contains("TicketSetFinish:"));
    EXPECT_TRUE(m_db.WaitingForServer());
    EXPECT_EQ(m_db.Reopens(), 0);

    AdminExec(QStringLiteral(R"(ALTER DATABASE "%1" ALLOW_CONNECTIONS true)").arg(PgDatabase()));
    ASSERT_TRUE(ConnectionBack());
    EXPECT_GT(hall::AddTicket(m_db, 111, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Lines("Database connection lost: "), 1);
    EXPECT_EQ(Lines("Database connection restored"), 1);
}

// The statements of a work cut off before its commit are not run again on the spot: the
// connection opens only once the probe got in. Nothing of the work is stored.
TEST_P(ServerSession, AWorkCutOffBeforeItsCommitFailsWhole)
{
    {
        hall::DbWork work(m_db, "TwoRows");
        ASSERT_TRUE(work.Exec(
            QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'a'))")));
        EndServerSession();
        EXPECT_FALSE(work.Exec(
            QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (2, 'b'))")));
        EXPECT_FALSE(work.Commit());
    }
    ASSERT_TRUE(ConnectionBack());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")).toInt(), 0);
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
    ASSERT_TRUE(ConnectionBack());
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
    ASSERT_TRUE(ConnectionBack());
    EXPECT_GT(hall::AddTicket(m_db, 102, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT last_value FROM commit_attempts")).toInt(), 2);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "TicketNo" FROM "rData")")).toInt(), 102);
}

// The server ends the ticket writer's session inside its work, after the new row was added
// and at the finish that names it (a one-shot trigger ending its own session). The row's ID
// the first run got is gone with it: the work runs again whole on a new connection, so the
// finish updates the row the new run added, and the hall is given that row's ID.
TEST_P(ServerSession, AWriterWorkWhoseSessionEndsRunsAgainWholeWithItsRowIdsDerivedAnew)
{
    Exec(QStringLiteral("CREATE SEQUENCE update_attempts"));
    Exec(QStringLiteral(R"(CREATE FUNCTION end_session_once() RETURNS trigger LANGUAGE plpgsql AS
                           $$ BEGIN
                               IF nextval('update_attempts') = 1 THEN
                                   PERFORM pg_terminate_backend(pg_backend_pid());
                               END IF;
                               RETURN NEW;
                           END $$)"));
    Exec(QStringLiteral(R"(CREATE TRIGGER end_session BEFORE UPDATE ON "rData"
                           FOR EACH ROW EXECUTE FUNCTION end_session_once())"));
    ASSERT_TRUE(m_db.Pending().UseJournal(
        QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName))));
    std::vector<std::pair<int32_t, int32_t>> given;
    m_db.Pending().SetWrittenHook([&given](const auto &written) {
        given.insert(given.end(), written.begin(), written.end());
    });

    hall::PendingWork &pending = m_db.Pending();
    hall::TicketEvent add;
    add.when = m_clock.Now();
    add.ticket = pending.NewPlaceholder();
    add.ticketNo = 101;
    add.serviceId = 1;
    add.text = ";01";
    hall::TicketEvent finish;
    finish.kind = hall::TicketEvent::Kind::Finish;
    finish.when = m_clock.Now();
    finish.ticket = add.ticket;
    finish.value = 3;
    pending.Begin();
    pending.Add(add);
    pending.Add(finish);
    std::vector<std::pair<int32_t, int32_t>> written;
    ASSERT_TRUE(pending.End(written));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();

    EXPECT_EQ(Scalar(QStringLiteral("SELECT last_value FROM update_attempts")).toInt(), 2);
    ASSERT_EQ(Tickets(), 1);
    const int row = Scalar(QStringLiteral(R"(SELECT "ID" FROM "rData")")).toInt();
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "Action" FROM "rData")")).toInt(), 3);
    EXPECT_FALSE(Scalar(QStringLiteral(R"(SELECT "DateTimeFinish" FROM "rData")")).isNull());
    EXPECT_EQ(given, (std::vector<std::pair<int32_t, int32_t>>{{add.ticket, row}}));
    EXPECT_FALSE(LogText().contains("no ticket row")) << LogText().constData();
}

// The server ends every session of the database under the running hall, as a restart
// does, and only the ticket writer works on: the writer finds its session ended and
// stores on a new one, and the hall's connection, ended too, is opened again off the
// hall's thread before its next routine, which runs without meeting the dead session.
// A session of the writer's ended alone leaves the hall's as it is.
TEST_P(ServerSession, AWriterThatFindsItsSessionEndedHasTheHallsOpenedAgainWhenEndedToo)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(
        QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName))));
    const int hallPid = Scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    ASSERT_TRUE(IssueTicket(m_db, 101));
    ASSERT_TRUE(AllStored(m_db));
    const QString others = QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM "
                                          "pg_stat_activity WHERE datname = '%1' AND pid <> "
                                          "pg_backend_pid()%2")
                               .arg(PgDatabase());

    AdminExec(others.arg(QStringLiteral(" AND pid <> %1").arg(hallPid)));
    ASSERT_TRUE(IssueTicket(m_db, 102));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_FALSE(m_db.WaitingForServer());
    EXPECT_EQ(m_db.Reopens(), 0);
    EXPECT_EQ(Lines("Database connection lost: "), 0) << LogText().constData();

    AdminExec(others.arg(QString()));
    ASSERT_TRUE(IssueTicket(m_db, 103));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_db.WaitingForServer(); }, 20000));
    EXPECT_EQ(m_db.Reopens(), 1) << "the hall's connection was not opened again";
    EXPECT_TRUE(hall::RunStatement(m_db, "NextUser", QStringLiteral("SELECT 1")))
        << LogText().constData();
    EXPECT_FALSE(LogText().contains("NextUser:")) << LogText().constData();
    EXPECT_EQ(Lines("Database connection lost: "), 1) << LogText().constData();
    EXPECT_EQ(Tickets(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerSession, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
