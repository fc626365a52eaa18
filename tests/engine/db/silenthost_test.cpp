// A PostgreSQL host that stops answering under the running hall, shown by a proxy in
// front of the test server that resets the connections and then accepts every new one and
// never answers, or answers nothing on the open ones: the ticket work goes to the journal
// and the hall's thread opens no connection and waits for none; the writer's logins
// reach the host and get nothing; once the host answers again the writer stores the work
// and the log says so. A host that takes the bytes and never answers, with no reset (a
// server whose processes stopped, a proxy before a dead backend), holds the writer until
// the client's deadline ends its statement; the writer then tries again by itself.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/pendingwork.h"
#include "engine/db/statementdeadline.h"
#include "engine/db/workjournal.h"
#include "tests/support/silentproxy.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::SilentProxy;

namespace {

// Lets the proxy forward again when told, or at the latest after `deadline`: a call that
// waits for the silent host without a bound of its own then returns at last (and the case
// fails) instead of waiting forever.
class ForwardLater
{
public:
    ForwardLater(SilentProxy &proxy, std::chrono::seconds deadline)
        : m_thread([this, &proxy, deadline] {
              std::unique_lock lock(m_mutex);
              m_byDeadline = !m_changed.wait_for(lock, deadline, [this] { return m_now; });
              proxy.SetMode(SilentProxy::Mode::Forward);
          })
    {
    }
    ~ForwardLater() { Now(); }
    ForwardLater(const ForwardLater &) = delete;
    ForwardLater &operator=(const ForwardLater &) = delete;

    // True when the test let it forward, false when the deadline had.
    bool Now()
    {
        {
            std::lock_guard lock(m_mutex);
            m_now = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_byDeadline;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_now = false;
    bool m_byDeadline = false;
    std::thread m_thread;
};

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

    QString m_role;
    std::unique_ptr<SilentProxy> m_proxy;
    hall::Database m_hall{m_dir.Path(), m_clock};
};

TEST_P(SilentHost, NoOpenWaitsForItAndTheWorkIsWrittenOnceItAnswers)
{
    ASSERT_TRUE(IssueTicket(m_hall, 1));
    ASSERT_TRUE(AllStored(m_hall));
    m_proxy->SetMode(SilentProxy::Mode::Cut);
    for (int16_t n = 2; n <= 5; ++n)
        EXPECT_TRUE(IssueTicket(m_hall, n));
    EXPECT_EQ(m_hall.Pending().Count(), 4);
    EXPECT_GT(QFile(JournalPath()).size(), hall::kJournalMagicSize);
    ASSERT_TRUE(Stalled(m_hall));
    EXPECT_FALSE(m_hall.Pending().InMemoryOnly());

    // The writer's logins reach the silent host and get nothing; meanwhile the work still
    // waits and the hall's thread never opened a connection.
    const int before = m_proxy->Accepted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_proxy->Accepted() >= before + 2; }, 20000));
    EXPECT_TRUE(IssueTicket(m_hall, 6));
    EXPECT_EQ(m_hall.Reopens(), 0);
    EXPECT_EQ(TicketRows(), 1);
    EXPECT_EQ(LogLines("Database not storing: "), 1) << LogText().constData();

    m_proxy->SetMode(SilentProxy::Mode::Forward);
    ASSERT_TRUE(AllStored(m_hall)) << LogText().constData();
    EXPECT_EQ(m_hall.Reopens(), 0);
    EXPECT_EQ(TicketRows(), 6);
    // The last ticket may have come while the writer was inside its work: then it goes
    // in the next one.
    EXPECT_EQ(LogLines("Database connection restored: "), 1) << LogText().constData();
    EXPECT_EQ(LogLines(" already stored"), 1);
    EXPECT_EQ(LogLines("Database not storing: "), 1);
    EXPECT_TRUE(IssueTicket(m_hall, 7));
    ASSERT_TRUE(AllStored(m_hall));
    EXPECT_EQ(TicketRows(), 7);
}

// The writer's statement to a host that never answers is ended by the client's deadline,
// with one line; the writer keeps the work and stores it once the host answers again.
TEST_P(SilentHost, AStatementTheHostNeverAnswersIsGivenUpAndTheWriterTriesAgain)
{
    using namespace std::chrono_literals;
    // The writer's connection takes the limits the hall's has when the writer starts.
    m_hall.Pending().StopWriter();
    m_hall.SetStatementLimits({200ms, 300ms, 1s}, hall::kLongStatements);
    ASSERT_TRUE(m_hall.Pending().UseJournal(JournalPath()));
    ASSERT_TRUE(IssueTicket(m_hall, 1));
    ASSERT_TRUE(AllStored(m_hall));
    m_proxy->SetMode(SilentProxy::Mode::Silent);
    {
        ForwardLater forward(*m_proxy, 30s);
        EXPECT_TRUE(IssueTicket(m_hall, 2));
        ASSERT_TRUE(Stalled(m_hall)) << LogText().constData();
        EXPECT_TRUE(IssueTicket(m_hall, 3));
        EXPECT_EQ(m_hall.Pending().Count(), 2);
        EXPECT_GT(QFile(JournalPath()).size(), hall::kJournalMagicSize);
        EXPECT_FALSE(m_hall.WaitingForServer());
        EXPECT_EQ(LogLines("PendingWork: statement given up: no answer within 1 s"), 1)
            << LogText().constData();
        EXPECT_EQ(LogLines("Database not storing: no answer within 1 s"), 1);
        EXPECT_EQ(LogLines("statement given up"), 1);
        forward.Now();
    }
    ASSERT_TRUE(AllStored(m_hall)) << LogText().constData();
    EXPECT_EQ(TicketRows(), 3);
    EXPECT_EQ(LogLines("Database connection restored: "), 1) << LogText().constData();
    EXPECT_TRUE(IssueTicket(m_hall, 4));
    ASSERT_TRUE(AllStored(m_hall));
    EXPECT_EQ(TicketRows(), 4);
}

// The host takes the bytes of the open connection and answers nothing, with no reset, and
// the client's deadline is far off: the writer's statement waits, the hall's batches are
// journalled and its event loop goes on, and the host answers again when the test lets it,
// not at the proxy's deadline; then the writer's work goes through.
TEST_P(SilentHost, ASilentPeerHoldsTheWriterAloneAndItsWorkWaitsInTheJournal)
{
    using namespace std::chrono_literals;
    m_hall.Pending().StopWriter();
    m_hall.SetStatementLimits({60s, 60s, 90s}, hall::kLongStatements);
    ASSERT_TRUE(m_hall.Pending().UseJournal(JournalPath()));
    ASSERT_TRUE(IssueTicket(m_hall, 1));
    ASSERT_TRUE(AllStored(m_hall));
    m_proxy->SetMode(SilentProxy::Mode::Silent);
    {
        ForwardLater forward(*m_proxy, 20s);
        for (int16_t n = 2; n <= 4; ++n)
            EXPECT_TRUE(IssueTicket(m_hall, n));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 5; }, 20000));
        EXPECT_EQ(m_hall.Pending().Count(), 3);
        EXPECT_EQ(hall::WorkJournal(JournalPath()).Load().size(), 3U);
        EXPECT_TRUE(forward.Now()) << "the hall's thread waited for the silent host";
    }
    ASSERT_TRUE(AllStored(m_hall)) << LogText().constData();
    EXPECT_EQ(TicketRows(), 4);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, SilentHost, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
