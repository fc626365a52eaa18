// Statements that wait on something outside the program are given up at their bound, with
// one log line for the episode saying what and why: another session's lock (PostgreSQL's
// lock_timeout, SQLite's busy time-out), the server's statement time-out, and work long by
// nature, whose own longer time-outs end with its transaction. The ticket work given up
// waits as in an outage. (A server that never answers: silenthost_test.cpp.)
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/pendingwork.h"
#include "engine/db/statementdeadline.h"
#include "tests/support/printers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>

using hall::test::DbFixture;
using hall::test::Engine;
using namespace std::chrono_literals;

namespace {

// Short enough that no case waits long; the client's deadline stays past both.
constexpr hall::StatementLimits kTestShort{200ms, 300ms, 10s};
constexpr hall::StatementLimits kTestLong{10s, 10s, 20s};

// Another session holding the lock a ticket write needs, as a plain CREATE INDEX, a
// VACUUM FULL or another program's open transaction does: PostgreSQL's SHARE lock on
// rData, SQLite's write lock. On PostgreSQL the server ends the session (and its lock)
// after a while idle, so a write that waits for the lock without a bound does not wait
// forever.
class LockHolder
{
public:
    LockHolder(const QSqlDatabase &hall, Engine engine)
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(hall, m_name);
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        QSqlQuery query(db);
        const QStringList statements =
            engine == Engine::Sqlite
                ? QStringList{QStringLiteral("BEGIN IMMEDIATE")}
                : QStringList{QStringLiteral("SET idle_in_transaction_session_timeout = 20000"),
                              QStringLiteral("BEGIN"),
                              QStringLiteral(R"(LOCK TABLE "rData" IN SHARE MODE)")};
        for (const QString &statement : statements) {
            if (!query.exec(statement)) {
                m_error = query.lastError().text();
                return;
            }
        }
    }
    ~LockHolder()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Empty once the lock is held.
    const QString &Error() const { return m_error; }

private:
    QString m_name = QStringLiteral("lock-holder");
    QString m_error;
};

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

    // A new ticket recorded as the engine records one; true when stored.
    bool Issue(int16_t number)
    {
        hall::PendingWork &pending = m_db.Pending();
        hall::TicketEvent event;
        event.when = m_clock.Now();
        event.ticket = pending.NewPlaceholder();
        event.ticketNo = number;
        event.serviceId = 1;
        event.text = ";01";
        pending.Begin();
        pending.Add(event);
        std::vector<std::pair<int32_t, int32_t>> written;
        return pending.End(written);
    }

    int Tickets() { return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")).toInt(); }
    qsizetype Lines(const char *text) { return LogText().count(text); }
};

TEST_P(GivenUp, AWriteWaitingForAnotherSessionsLockIsGivenUpOncePerEpisode)
{
    ASSERT_TRUE(Issue(1));
    {
        LockHolder lock(m_db.Connection(), GetParam());
        ASSERT_TRUE(lock.Error().isEmpty()) << lock.Error().toStdString();
        EXPECT_FALSE(Issue(2));
        EXPECT_FALSE(Issue(3));
        // The work waits as in an outage (the status bar's word counts it); the connection
        // is not lost for a lock.
        EXPECT_EQ(m_db.Pending().Count(), 2);
        EXPECT_TRUE(m_db.InOutage());
        EXPECT_FALSE(m_db.WaitingForServer());
        EXPECT_EQ(Lines("PendingWork: statement given up: lock time-out"), 1)
            << LogText().constData();
        EXPECT_EQ(Lines("statement given up"), 1);
    }
    EXPECT_TRUE(Issue(4));
    EXPECT_EQ(m_db.Pending().Count(), 0);
    EXPECT_EQ(Tickets(), 4);
    EXPECT_FALSE(m_db.InOutage());
    EXPECT_EQ(Lines("Database connection restored: 2 written, 0 already stored"), 1);

    // The next episode has its line of its own.
    {
        LockHolder lock(m_db.Connection(), GetParam());
        ASSERT_TRUE(lock.Error().isEmpty()) << lock.Error().toStdString();
        hall::DbWork work(m_db, "DeleteTicket");
        EXPECT_FALSE(work.Exec(QStringLiteral(R"(DELETE FROM "rData" WHERE "TicketNo" = ?)"), {4}));
        EXPECT_FALSE(work.Commit());
    }
    EXPECT_EQ(Lines("DeleteTicket: statement given up: lock time-out"), 1) << LogText().constData();
    EXPECT_EQ(Lines("statement given up"), 2);
    EXPECT_EQ(Tickets(), 4);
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
    EXPECT_EQ(Lines("ShortSleep: statement given up: statement time-out (no result within "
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
    EXPECT_EQ(Lines("ShortAgain: statement given up: statement time-out"), 1)
        << LogText().constData();
    EXPECT_FALSE(m_db.WaitingForServer());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, GivenUp, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, ServerTimeout, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
