// A PostgreSQL host that stops answering under the running hall, shown by a proxy in
// front of the test server that resets the hall's connection and then accepts every new
// one and never answers: no routine opens the connection on the hall's thread, the ticket
// work goes to the journal, the probe's logins reach the host and get nothing; once the
// host answers again the connection opens, the work is written and the log says so.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/pendingwork.h"
#include "tests/support/silentproxy.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::SilentProxy;

namespace {

class SilentHost : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // TCP logins need a password: a role of the test's own.
        m_role = PgDatabase() + QStringLiteral("_proxy");
        AdminExec(
            QStringLiteral(R"(CREATE ROLE "%1" LOGIN SUPERUSER PASSWORD 'proxy')").arg(m_role));
        m_proxy = std::make_unique<SilentProxy>(
            uint16_t(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT")));
        ASSERT_NE(m_proxy->Port(), 0);
        hall::SqlLogin login = GoodLogin();
        login.SqlServer = "127.0.0.1," + QByteArray::number(m_proxy->Port());
        login.SqlUser = m_role.toUtf8();
        login.SqlPassword = "proxy";
        ASSERT_TRUE(m_hall.OpenDatabase(login, nullptr)) << LogText().constData();
        ASSERT_TRUE(m_hall.Pending().UseJournal(JournalPath()));
    }

    void TearDown() override
    {
        m_hall.CloseDatabase();
        m_proxy.reset();
        DbFixture::TearDown();
        if (!m_role.isEmpty())
            AdminExec(QStringLiteral(R"(DROP ROLE IF EXISTS "%1")").arg(m_role));
    }

    QString JournalPath() const
    {
        return QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName));
    }

    // A new ticket as the engine records one, on the hall's connection; true when stored.
    bool Issue(int16_t number)
    {
        hall::PendingWork &pending = m_hall.Pending();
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

    QString m_role;
    std::unique_ptr<SilentProxy> m_proxy;
    hall::Database m_hall{m_dir.Path(), m_clock};
};

TEST_P(SilentHost, NoOpenWaitsForItAndTheWorkIsWrittenOnceItAnswers)
{
    ASSERT_TRUE(Issue(1));
    m_proxy->SetMode(SilentProxy::Mode::Cut);
    for (int16_t n = 2; n <= 5; ++n)
        EXPECT_FALSE(Issue(n));
    EXPECT_EQ(m_hall.Pending().Count(), 4);
    EXPECT_FALSE(m_hall.Pending().InMemoryOnly());
    EXPECT_GT(QFile(JournalPath()).size(), hall::kJournalMagicSize);
    EXPECT_EQ(m_hall.Reopens(), 0);
    EXPECT_TRUE(m_hall.WaitingForServer());

    // The probe's logins reach the silent host (after the hall's own connection) and get
    // nothing; meanwhile the work still waits and the hall never opened a connection.
    const int before = m_proxy->Accepted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_proxy->Accepted() >= before + 2; }, 20000));
    EXPECT_FALSE(Issue(6));
    EXPECT_EQ(m_hall.Reopens(), 0);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Lines("Database connection lost: "), 1) << LogText().constData();

    m_proxy->SetMode(SilentProxy::Mode::Forward);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_hall.WaitingForServer(); }, 20000));
    EXPECT_EQ(m_hall.Reopens(), 1);
    EXPECT_TRUE(m_hall.IsOpen());
    EXPECT_EQ(m_hall.Pending().Count(), 0);
    EXPECT_EQ(Tickets(), 6);
    EXPECT_EQ(Lines("Database connection restored: 5 pending records written"), 1)
        << LogText().constData();
    EXPECT_EQ(Lines("Database connection lost: "), 1);
    EXPECT_TRUE(Issue(7));
    EXPECT_EQ(Tickets(), 7);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, SilentHost, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
