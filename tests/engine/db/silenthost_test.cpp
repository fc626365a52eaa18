// A PostgreSQL host that stops answering under the running hall, shown by a proxy in
// front of the test server that resets the connections and then accepts every new one and
// never answers, or answers nothing on the open ones: the ticket work goes to the journal
// and the hall's thread opens no connection and waits for none; the writer's logins
// reach the host and get nothing; once the host answers again the writer stores the work
// and the log says so. A host that takes the bytes and never answers, with no reset (a
// server whose processes stopped, a proxy before a dead backend), holds the writer until
// the client's deadline ends its statement; the writer then tries again by itself. The
// schema's version read there is a failure, never an empty database.
#include "tests/engine/db/silenthostfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/schema.h"
#include "engine/db/statementdeadline.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/workjournal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

using hall::test::Engine;
using hall::test::ForwardLater;
using hall::test::SilentHost;
using hall::test::SilentProxy;

namespace {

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
    // One line opens the outage: the writer's, or the hall's when the writer's cut session
    // told it that its own was cut too.
    EXPECT_EQ(LogLines("Database not storing: ") + LogLines("Database connection lost: "), 1)
        << LogText().constData();

    m_proxy->SetMode(SilentProxy::Mode::Forward);
    ASSERT_TRUE(AllStored(m_hall)) << LogText().constData();
    // The hall's own connection, reset with the writer's, was opened again off its thread
    // once the writer found its own reset.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_hall.WaitingForServer(); }, 20000));
    EXPECT_EQ(m_hall.Reopens(), 1);
    EXPECT_EQ(TicketRows(), 6);
    // The last ticket may have come while the writer was inside its work: then it goes
    // in the next one.
    EXPECT_EQ(LogLines("Database connection restored: "), 1) << LogText().constData();
    EXPECT_EQ(LogLines(" already stored"), 1);
    EXPECT_EQ(LogLines("Database not storing: ") + LogLines("Database connection lost: "), 1);
    EXPECT_TRUE(IssueTicket(m_hall, 7));
    ASSERT_TRUE(AllStored(m_hall));
    EXPECT_EQ(TicketRows(), 7);
}

// The writer's statement to a host that never answers is ended by the client's deadline,
// with one line; the writer keeps the work and stores it once the host answers again. The
// hall's own connection, which sent nothing meanwhile, is trusted no more: it is closed
// and the probe looks for the host at once, so no routine of the hall's thread waits on it.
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
        EXPECT_TRUE(m_hall.WaitingForServer());
        EXPECT_FALSE(m_hall.IsOpen());
        // One line for the episode's start: the writer's report says why, and the hall's
        // connection closed for it is no news.
        EXPECT_EQ(LogLines("Database not storing: no answer within 1 s"), 1)
            << LogText().constData();
        EXPECT_EQ(LogLines("Database connection lost: "), 0) << LogText().constData();
        EXPECT_EQ(LogLines("statement given up"), 0);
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

// The server back after an outage at the end of a link whose every answer takes 300 ms
// (a login over it, four answers with TLS asked and a password, still fits libpq's
// shortest connect time-out): the hall's own connection is opened again, a dozen answers
// and more, while the hall's thread goes on with its timers (a bus scan, the clients'
// replies) without a pause of seconds; the connection is the hall's once it is open and
// prepared, and the hall's routines and ticket work run on it.
TEST_P(SilentHost, TheConnectionOpenedAgainAtAFarServerHoldsNoneOfTheHallsTimers)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(IssueTicket(m_hall, 1));
    ASSERT_TRUE(AllStored(m_hall));
    m_proxy->SetDelay(300ms);
    m_hall.DistrustConnection("the test distrusts it");
    ASSERT_TRUE(m_hall.WaitingForServer());
    ASSERT_FALSE(m_hall.IsOpen());

    QElapsedTimer since;
    since.start();
    qint64 last = 0;
    qint64 longest = 0;
    const auto tick = [&] {
        const qint64 now = since.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start(20);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !m_hall.WaitingForServer() && m_hall.IsOpen(); }, 60000))
        << LogText().constData();
    tick();
    EXPECT_GE(since.elapsed(), 1000) << "the link held no answer";
    EXPECT_LT(longest, 2000) << "the hall's thread waited " << longest
                             << " ms in one go while the connection opened";
    EXPECT_EQ(m_hall.Reopens(), 1);
    EXPECT_EQ(LogLines("Database connection restored"), 1) << LogText().constData();

    m_proxy->SetDelay(0ms);
    EXPECT_TRUE(RunStatement(m_hall, "TheTest", QStringLiteral("SELECT 1")));
    EXPECT_TRUE(IssueTicket(m_hall, 2));
    ASSERT_TRUE(AllStored(m_hall));
    EXPECT_EQ(TicketRows(), 2);
}

// The server back while a work or a batch of ticket work is open on the hall's thread (a
// window's own event loop runs under it): the connection opened again is not handed over
// under them, where the work's own handle would die and the waiting work would run inside
// the batch; the probe looks again, and once they ended the connection is the hall's.
TEST_P(SilentHost, AConnectionOpenedAgainIsNotHandedOverWhileAWorkOrABatchIsOpen)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "a batch" : "a work");
        const int reopens = m_hall.Reopens();
        {
            std::optional<hall::DbWork> work;
            if (batch) {
                m_hall.DistrustConnection("the test distrusts it");
                m_hall.Pending().Begin();
            } else {
                QSqlQuery query(m_hall.Connection());
                ASSERT_TRUE(query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next());
                const int pid = query.value(0).toInt();
                query = QSqlQuery();
                work.emplace(m_hall, "HeldOpen");
                ASSERT_TRUE(work->Exec(QStringLiteral("SELECT 1")));
                AdminExec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
                EXPECT_FALSE(work->Exec(QStringLiteral("SELECT 1")));
            }
            ASSERT_TRUE(m_hall.WaitingForServer());
            // A probe, the open it started, and a second probe got in: the second probe
            // looks only once the first open's end came and was not taken.
            const int accepted = m_proxy->Accepted();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return m_proxy->Accepted() >= accepted + 3; }, 20000));
            EXPECT_FALSE(m_hall.IsOpen());
            EXPECT_EQ(m_hall.Reopens(), reopens);
            if (batch) {
                std::vector<std::pair<int32_t, int32_t>> written;
                EXPECT_TRUE(m_hall.Pending().End(written));
            }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_hall.WaitingForServer(); }, 20000));
        EXPECT_TRUE(m_hall.IsOpen());
        EXPECT_EQ(m_hall.Reopens(), reopens + 1);
        EXPECT_TRUE(RunStatement(m_hall, "TheTest", QStringLiteral("SELECT 1")))
            << LogText().constData();
    }
}

// The schema's version read from a host that never answers is a failure, not an empty
// database: no script is run on the connection the deadline ended.
TEST_P(SilentHost, AVersionReadTheHostNeverAnswersFailsAndRunsNoScript)
{
    using namespace std::chrono_literals;
    const qsizetype brought = LogLines("Database schema brought to version");
    m_hall.SetStatementLimits({200ms, 300ms, 1s}, {200ms, 300ms, 1s});
    m_proxy->SetMode(SilentProxy::Mode::Silent);
    {
        ForwardLater forward(*m_proxy, 30s);
        EXPECT_FALSE(hall::ApplySchemaScripts(m_hall));
        EXPECT_TRUE(forward.Now()) << "the version read waited for the silent host";
    }
    EXPECT_EQ(LogLines("ApplySchemaScripts: the schema version cannot be read"), 1)
        << LogText().constData();
    EXPECT_EQ(LogLines("ApplySchemaScripts"), 1);
    EXPECT_EQ(LogLines("Database schema brought to version"), brought);
}

// The host goes silent in the middle of a result the hall's thread reads (a large one,
// cut off after its first rows): the rows come whole within the statement's deadline or
// the statement is given up, so the hall's thread never waits on the socket for a row.
TEST_P(SilentHost, AResultCutOffMidwayIsGivenUpWithinItsDeadline)
{
    using namespace std::chrono_literals;
    m_hall.Pending().StopWriter();
    // About 1 MB: far more than passes before the host goes silent.
    const QString rows = QStringLiteral("SELECT repeat('x', 1000) FROM generate_series(1, 1000)");
    {
        // Whole, while the host answers.
        hall::DbWork work(m_hall, "ReadRows");
        ASSERT_TRUE(work.Exec(rows)) << LogText().constData();
        int read = 0;
        while (work.Query().next())
            ++read;
        EXPECT_EQ(read, 1000);
    }
    {
        ForwardLater forward(*m_proxy, 20s);
        hall::DbWork work(m_hall, "ReadRows");
        ASSERT_TRUE(work.Ok());
        m_proxy->SilentAfter(64 * 1024);
        int read = 0;
        if (work.Exec(rows)) {
            while (work.Query().next())
                ++read;
        }
        EXPECT_TRUE(forward.Now()) << "the hall's thread waited for the silent host";
        EXPECT_FALSE(work.Ok()) << read << " rows read";
        EXPECT_EQ(work.FailureText(), "no answer within 3 s");
    }
    EXPECT_EQ(LogLines("ReadRows: statement given up: no answer within 3 s"), 1)
        << LogText().constData();
    EXPECT_TRUE(m_hall.WaitingForServer());
}

// A server far away: every answer comes late, each within the deadline, so a bounded call
// of several answers (a session's set-up, a statement the driver prepares) takes longer
// than the deadline in all and goes through; an answer later than the deadline is given
// up at it.
TEST_P(SilentHost, TheDeadlineBoundsEachAnswerNotTheirSum)
{
    using namespace std::chrono_literals;
    m_hall.Pending().StopWriter();
    m_hall.SetStatementLimits({200ms, 300ms, 1500ms}, hall::kLongStatements);
    m_proxy->SetDelay(700ms);
    {
        QElapsedTimer took;
        took.start();
        // Three statements in one call: three answers, each one 700 ms late.
        QSqlQuery query(m_hall.Connection());
        bool expired = false;
        EXPECT_TRUE(hall::RunBounded(
            m_hall.Connection(), m_hall.Dialect(), 1500ms,
            [&] {
                return query.exec(QStringLiteral("SELECT 1")) &&
                       query.exec(QStringLiteral("SELECT 2")) &&
                       query.exec(QStringLiteral("SELECT 3")) && query.next();
            },
            &expired))
            << query.lastError().text().toStdString();
        EXPECT_FALSE(expired);
        EXPECT_EQ(query.value(0).toInt(), 3);
        // The answers were that late: the call took more than one deadline.
        EXPECT_GE(took.elapsed(), 2100);
    }
    EXPECT_EQ(LogLines("statement given up"), 0) << LogText().constData();
    m_proxy->SetDelay(3s);
    {
        hall::DbWork work(m_hall, "FartherServer");
        EXPECT_FALSE(work.Exec(QStringLiteral("SELECT CAST(? AS integer) + 3"), {1}));
        EXPECT_EQ(work.FailureText(), "no answer within 1500 ms");
    }
    EXPECT_EQ(LogLines("FartherServer: statement given up: no answer within 1500 ms"), 1)
        << LogText().constData();
    m_proxy->SetDelay(0ms);
}

// A session that holds the ticket store's lock loses its client without a word (its packets
// stop both ways, as behind a NAT that lost its state): the server ends it within seconds,
// the writer stores the waiting work, and the line that says the database does not store
// names the session that held the lock.
TEST_P(SilentHost, ASessionWhoseClientVanishedHoldsTheTicketStoreForSecondsOnly)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(IssueTicket(m_hall, 1));
    ASSERT_TRUE(AllStored(m_hall));

    SilentProxy vanishing(uint16_t(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT")));
    ASSERT_NE(vanishing.Port(), 0);
    hall::ConnectionSettings settings = m_hall.Settings();
    settings.port = vanishing.Port();
    settings.shortLimits = {200ms, 300ms, 1s};
    hall::Database other(m_dir.Path(), m_clock);
    ASSERT_TRUE(other.OpenForWorker(settings)) << LogText().constData();
    {
        hall::DbWork hold(other, "HoldTicketStore");
        ASSERT_TRUE(hold.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"),
                              {qlonglong(hall::kTicketStoreLock)}));
        ASSERT_TRUE(hold.Exec(QStringLiteral("SELECT pg_backend_pid()")));
        ASSERT_TRUE(hold.Query().next());
        const qlonglong holder = hold.Query().value(0).toLongLong();
        vanishing.SetMode(SilentProxy::Mode::Silent);

        QElapsedTimer waited;
        waited.start();
        for (int16_t n = 2; n <= 4; ++n)
            EXPECT_TRUE(IssueTicket(m_hall, n));
        ASSERT_TRUE(Stalled(m_hall)) << LogText().constData();
        EXPECT_EQ(LogLines("Database not storing: "), 1) << LogText().constData();
        EXPECT_EQ(LogLines(QByteArray("; held by session " + QByteArray::number(holder) +
                                      " (idle in transaction for ")
                               .constData()),
                  1)
            << LogText().constData();
        ASSERT_TRUE(AllStored(m_hall)) << LogText().constData();
        EXPECT_LT(waited.elapsed(), 15000);
        EXPECT_EQ(TicketRows(), 4);
        // No connection of the hall was lost: the line says the lock ended.
        EXPECT_EQ(LogLines("Database storing again after "), 1) << LogText().constData();
        EXPECT_EQ(LogLines(" s of another session's lock: 3 written, 0 already stored"), 1);
        EXPECT_EQ(LogLines("Database connection restored"), 0);
        vanishing.SetMode(SilentProxy::Mode::Cut);
    }
}

// Ticket work written with no writer running (a start's own work before it resumes the
// writer, a tool that has no journal): the server stores a batch's commit and the line goes
// before its answer reaches the hall. Whether it was stored cannot be known; the try after
// the connection is back finds the batch's rows by its work key and adds none again, and
// the ticket gets the row the first try stored.
TEST_P(SilentHost, ABatchWithoutTheWriterWhoseCommitsAnswerIsLostIsStoredOnce)
{
    // PostgreSQL's simple query that commits the work.
    static const std::string commit("Q\0\0\0\x0b"
                                    "COMMIT",
                                    12);
    m_hall.Pending().StopWriter();
    hall::Database tool(m_dir.Path(), m_clock);
    hall::SqlLogin login = ProxyLogin();
    ASSERT_TRUE(tool.OpenDatabase(login, nullptr)) << LogText().constData();
    struct Case
    {
        const char *what;
        hall::Database &db;
        int16_t number;
    };
    for (const Case &c : {Case{"a start's work before the writer", m_hall, 1},
                          Case{"a tool with no journal", tool, 2}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int32_t, int32_t>> given;
        // As the engine takes the rows' IDs: from the writer's reports, or from the write
        // once the connection is back.
        c.db.Pending().SetWrittenHook([&given](const auto &written) {
            given.insert(given.end(), written.begin(), written.end());
        });
        c.db.SetConnectionBackHook([&c, &given] { c.db.Pending().Flush(given); });
        m_proxy->CutAtAnswerTo(commit);
        int32_t placeholder = 0;
        EXPECT_FALSE(IssueTicket(c.db, c.number, &placeholder));
        EXPECT_EQ(LogLines("PendingWork: the connection was lost during the commit"), c.number)
            << LogText().constData();
        ASSERT_TRUE(AllStored(c.db)) << LogText().constData();
        EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = ?)"),
                         {c.number})
                      .toInt(),
                  1)
            << "stored twice";
        const int row =
            Scalar(QStringLiteral(R"(SELECT MIN("ID") FROM "rData" WHERE "TicketNo" = ?)"),
                   {c.number})
                .toInt();
        EXPECT_EQ(given, (std::vector<std::pair<int32_t, int32_t>>{{placeholder, row}}));
        c.db.Pending().SetWrittenHook({});
        c.db.SetConnectionBackHook({});
    }
    EXPECT_EQ(TicketRows(), 2);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, SilentHost, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
