// The report worker as its owner sees it: rows come back on the owner's thread, a second
// query is refused while one runs, an owner that goes away never waits for its query, a
// cancelled query (or one whose owner went) stops at once on either engine, and the
// program's end never waits long for one given up.
#include "ticket/reports/reportquery.h"

#include "engine/db/statementdeadline.h"
#include "engine/journal/pendingwork.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/silenthostfixture.h"
#include "tests/support/testdir.h"
#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace {

class ReportQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString file = m_dir.File(QStringLiteral("hall.sqlite"));
        {
            QSqlDatabase conn =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            conn.setDatabaseName(file);
            ASSERT_TRUE(conn.open());
            QSqlQuery query(conn);
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (n INTEGER)")));
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO t VALUES (7), (8)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        m_source.dialect = hall::SqlDialect::Sqlite;
        m_source.driver = QStringLiteral("QSQLITE");
        m_source.database = file;
    }

    // Work that holds the worker until `gate` opens, then counts the table's rows.
    static hall::ReportQuery::Work GatedCount(std::shared_future<void> gate,
                                              std::shared_ptr<std::atomic<int>> counted)
    {
        return [gate, counted](const QSqlDatabase &conn, hall::SqlDialect, hall::ReportRows &,
                               QString &error) {
            gate.wait();
            QSqlQuery query(conn);
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM t")) || !query.next()) {
                error = QStringLiteral("count failed");
                return false;
            }
            *counted = query.value(0).toInt();
            return true;
        };
    }

    hall::test::TestDir m_dir;
    hall::ReportSource m_source;
};

TEST_F(ReportQueryTest, RowsComeBackOnTheOwnersThreadAndASecondQueryWaitsItsTurn)
{
    hall::ReportQuery query;
    QSignalSpy finished(&query, &hall::ReportQuery::Finished);
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    auto counted = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(query.Start(m_source, GatedCount(gate, counted)));
    EXPECT_TRUE(query.IsRunning());
    EXPECT_FALSE(query.Start(m_source, GatedCount(gate, counted)));
    open.set_value();
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(counted->load(), 2);
    EXPECT_FALSE(query.IsRunning());
}

// A window closed during a long query must not hold the hall's thread until the query
// ends: the worker here cannot end before the owner is gone, so a destructor that waited
// for it would never return.
TEST_F(ReportQueryTest, AnOwnerGoneDuringAQueryDoesNotWaitForIt)
{
    std::promise<void> open;
    auto counted = std::make_shared<std::atomic<int>>(0);
    {
        hall::ReportQuery query;
        ASSERT_TRUE(query.Start(m_source, GatedCount(open.get_future().share(), counted)));
    }
    open.set_value();
    // The worker given up ends on its own, its statement cancelled; the next query starts
    // as usual.
    EXPECT_TRUE(hall::ReportQuery::WaitForGivenUp(QDeadlineTimer(10'000)));
    EXPECT_EQ(counted->load(), 0);
    hall::ReportQuery next;
    QSignalSpy finished(&next, &hall::ReportQuery::Finished);
    std::promise<void> openNext;
    openNext.set_value();
    ASSERT_TRUE(next.Start(m_source, GatedCount(openNext.get_future().share(), counted)));
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

// What the long statement of a worker came to.
struct LongRun
{
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    bool ok = false; // written by the worker before `ended`
};

// Work whose one statement runs for minutes: a counting recursion on SQLite, a sleep on
// PostgreSQL.
hall::ReportQuery::Work LongWork(std::shared_ptr<LongRun> run)
{
    return [run](const QSqlDatabase &conn, hall::SqlDialect dialect, hall::ReportRows &,
                 QString &error) {
        QSqlQuery query(conn);
        run->started = true;
        const bool ok = query.exec(
            dialect == hall::SqlDialect::Sqlite
                ? QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                 "WHERE n < 2000000000) SELECT count(*) FROM c")
                : QStringLiteral("SELECT pg_sleep(300)"));
        run->ok = ok;
        run->ended = true;
        if (!ok)
            error = QStringLiteral("stopped");
        return ok;
    };
}

class ReportQueryCancel : public hall::test::DbFixture
{
protected:
    // The long statement is under way: on PostgreSQL the server is in its sleep (a cancel
    // sent before it would find nothing to cancel); SQLite stops a statement started after
    // the cancel as well.
    bool Running(const LongRun &run)
    {
        if (!run.started)
            return false;
        return GetParam() == hall::test::Engine::Sqlite ||
               Scalar(
                   QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND wait_event = 'PgSleep'"))
                       .toInt() > 0;
    }
};

// Closing the statistics window cancels its query, and so does quitting, which then waits
// for the workers it gave up: both must end at once, with nothing handed back.
TEST_P(ReportQueryCancel, ACancelledQueryStopsAtOnceAndHandsNothingBack)
{
    using namespace std::chrono_literals;
    for (const bool ownerGoes : {false, true}) {
        SCOPED_TRACE(ownerGoes ? "the owner goes" : "Cancel");
        auto run = std::make_shared<LongRun>();
        auto query = std::make_unique<hall::ReportQuery>();
        QSignalSpy finished(query.get(), &hall::ReportQuery::Finished);
        ASSERT_TRUE(query->Start(hall::ReportSourceOf(m_db), LongWork(run)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Running(*run); }, 30'000));
        if (ownerGoes) {
            query.reset();
        } else {
            query->Cancel();
            EXPECT_FALSE(query->IsRunning());
        }
        // Generous: the statement alone would run for minutes.
        ASSERT_TRUE(hall::ReportQuery::WaitForGivenUp(QDeadlineTimer(60s)));
        EXPECT_TRUE(run->ended);
        EXPECT_FALSE(run->ok);
        if (ownerGoes)
            continue;
        // The cancelled query's end is never taken for the next one's.
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), 0);
        ASSERT_TRUE(
            query->Start(hall::ReportSourceOf(m_db), [](const QSqlDatabase &conn, hall::SqlDialect,
                                                        hall::ReportRows &, QString &error) {
                QSqlQuery one(conn);
                if (one.exec(QStringLiteral("SELECT 1")) && one.next())
                    return true;
                error = one.lastError().text();
                return false;
            }));
        ASSERT_TRUE(finished.wait(10'000));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(2).toString().toStdString();
    }
}

// A report given up while it cannot end (its host silent, its work stuck) holds the
// program's end a few seconds at most: the hall must come back when it is started again.
TEST(ReportQueryEnd, TheProgramsEndDoesNotWaitForAReportThatCannotEnd)
{
    QProcess child;
    child.setProgram(hall::test::BuildPath(HALL_REPORT_END_CHILD));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The sanitizer build: the stuck worker's objects live on as the process ends.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start();
    // Far past the end's own bound; an end without one never comes.
    const bool ended = child.waitForFinished(60'000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportQueryCancel,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);

// A report's read through a host that stops answering with the connection held: the report
// ends as the hall's work would, saying how long it waited, and does not wait out the
// report's five minutes; a server busy with a report longer than that bound answers when
// asked, and the report runs on to its rows.
using ReportSilentHost = hall::test::SilentHost;

// The seconds of "no answer within 12 s"; -1 for other words.
int WaitedSeconds(const QString &error)
{
    const QString start = QStringLiteral("no answer within ");
    if (!error.startsWith(start) || !error.endsWith(QStringLiteral(" s")))
        return -1;
    bool read = false;
    const int seconds = error.mid(start.size(), error.size() - start.size() - 2).toInt(&read);
    return read ? seconds : -1;
}

// The report's words say how long it waited: at least the answer's bound, at most what the
// test saw.
void ExpectWaitedWithin(const QString &error, const QElapsedTimer &took)
{
    const int waited = WaitedSeconds(error);
    EXPECT_GE(waited,
              int(std::chrono::ceil<std::chrono::seconds>(hall::kShortStatements.answer).count()))
        << error.toStdString();
    EXPECT_LE(waited, int((took.elapsed() + 999) / 1000)) << error.toStdString();
}

// Runs `sql` and fails with the driver's words.
hall::ReportQuery::Work Statement(QString sql, std::function<void()> before = {})
{
    return [sql, before](const QSqlDatabase &conn, hall::SqlDialect, hall::ReportRows &,
                         QString &error) {
        if (before)
            before();
        QSqlQuery query(conn);
        if (query.exec(sql) && query.next())
            return true;
        error = query.lastError().text();
        return false;
    };
}

TEST_P(ReportSilentHost, ASilentServerEndsTheReportAsItWouldTheHallsWorkAndABusyOneDoesNot)
{
    using namespace std::chrono_literals;
    hall::ReportQuery query;
    QSignalSpy finished(&query, &hall::ReportQuery::Finished);
    // Past the hall's answer bound, well inside a report's.
    const auto busy = hall::kShortStatements.answer + 1500ms;
    ASSERT_TRUE(query.Start(
        hall::ReportSourceOf(m_hall),
        Statement(QStringLiteral("SELECT pg_sleep(%1)").arg(double(busy.count()) / 1000.0))));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(2).toString().toStdString();

    hall::test::SilentProxy &proxy = *m_proxy;
    hall::test::ForwardLater forward(proxy, 400s);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(
        query.Start(hall::ReportSourceOf(m_hall), Statement(QStringLiteral("SELECT 1"), [&proxy] {
                        proxy.SetMode(hall::test::SilentProxy::Mode::Silent);
                    })));
    // Far short of the report's own bound; a server that held it to that would fail here.
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    ExpectWaitedWithin(finished.at(1).at(2).toString(), took);
    forward.Now();
}

// The report's own connection falls silent (its answer lost on the way) while the server
// answers every new login: asked about, the report's session is idle, and the report ends
// then, not at its own five minutes, saying how long it waited.
TEST_P(ReportSilentHost, AReportWhoseAnswerWasLostEndsThoughTheServerAnswersNewLogins)
{
    hall::ReportQuery query;
    QSignalSpy finished(&query, &hall::ReportQuery::Finished);
    hall::test::SilentProxy &proxy = *m_proxy;
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(query.Start(hall::ReportSourceOf(m_hall),
                            Statement(QStringLiteral("SELECT 'this answer is lost'"), [&proxy] {
                                proxy.SilenceAtAnswerTo("this answer is lost");
                            })));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    ExpectWaitedWithin(finished.at(0).at(2).toString(), took);
}

// The report's connection falls silent inside its open, after the driver's first statement
// (its login done): the report ends at the open's bound and says so, and a window closed
// during such an open ends its worker at once, so the program's end need not wait for it.
TEST_P(ReportSilentHost, AConnectionSilentInItsOpenEndsTheReportAndACancelEndsItsWait)
{
    // The ticket writer's connection, which may still be opening, would be silenced in the
    // report's stead.
    ASSERT_TRUE(m_hall.Pending().StopWriter());
    hall::test::SilentProxy &proxy = *m_proxy;
    hall::ReportQuery query;
    QSignalSpy finished(&query, &hall::ReportQuery::Finished);
    proxy.SilenceAtAnswerTo("SELECT version()");
    ASSERT_TRUE(query.Start(hall::ReportSourceOf(m_hall), Statement(QStringLiteral("SELECT 1"))));
    // Far past the open's bound; an open without one never ends.
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(proxy.Silenced(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(finished.at(0).at(2).toString().toStdString(),
              hall::GiveUpText(hall::GiveUp::NoAnswer, hall::kReportOpenWait).toStdString());

    proxy.SilenceAtAnswerTo("SELECT version()");
    ASSERT_TRUE(query.Start(hall::ReportSourceOf(m_hall), Statement(QStringLiteral("SELECT 1"))));
    ASSERT_TRUE(QTest::qWaitFor([&proxy] { return proxy.Silenced() == 2; }, 30'000));
    query.Cancel();
    // Generous: the worker ends as soon as it hears of the cancel; one in the open's own
    // call would wait for ever.
    EXPECT_TRUE(hall::ReportQuery::WaitForGivenUp(QDeadlineTimer(hall::kWorkerStopWait)));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

// Behind a connection pooler the backend's number libpq was given at the login is the
// pooler's, which no session of the server has: the report asks about its session by the
// number the session itself gives, so a server busy with it past the hall's answer bound is
// waited for, and a report whose answer was lost still ends when its session is idle.
TEST_P(ReportSilentHost, BehindAPoolerTheReportsOwnSessionIsAskedAbout)
{
    using namespace std::chrono_literals;
    hall::test::SilentProxy &proxy = *m_proxy;
    // Beyond any backend's number on Linux (at most 2^22).
    proxy.FakeBackendKeys(1'000'000'000);
    hall::ReportQuery query;
    QSignalSpy finished(&query, &hall::ReportQuery::Finished);
    const std::uint64_t asked = hall::ServerQuestionsAsked();
    const auto busy = hall::kShortStatements.answer + 1500ms;
    ASSERT_TRUE(query.Start(
        hall::ReportSourceOf(m_hall),
        Statement(QStringLiteral("SELECT pg_sleep(%1)").arg(double(busy.count()) / 1000.0))));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_GE(proxy.FakedKeys(), 1);
    EXPECT_GE(hall::ServerQuestionsAsked() - asked, 1U);
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(2).toString().toStdString();

    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(query.Start(hall::ReportSourceOf(m_hall),
                            Statement(QStringLiteral("SELECT 'this answer is lost'"), [&proxy] {
                                proxy.SilenceAtAnswerTo("this answer is lost");
                            })));
    // Far short of the report's own bound, which a session not found would wait out.
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_GE(proxy.FakedKeys(), 2);
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    ExpectWaitedWithin(finished.at(1).at(2).toString(), took);
}

// A big answer lost on the report's own connection: the server keeps sending it (active,
// waiting in ClientWrite) and none of it arrives. The report ends as soon as the server
// says so, and says why, rather than at the report's own five minutes.
TEST_P(ReportSilentHost, AReportWhoseBigAnswerGoesToNobodyEndsWhenTheServerSaysItSends)
{
    hall::test::SilentProxy &proxy = *m_proxy;
    hall::ReportQuery query;
    QSignalSpy finished(&query, &hall::ReportQuery::Finished);
    QElapsedTimer took;
    took.start();
    // Far more than the kernel's buffers on the way hold.
    ASSERT_TRUE(query.Start(
        hall::ReportSourceOf(m_hall),
        Statement(
            QStringLiteral("SELECT repeat('sent to nobody', 100) FROM generate_series(1, 1000000)"),
            [&proxy] { proxy.StallAtAnswerTo("sent to nobody"); })));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(proxy.Silenced(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    const QString error = finished.at(0).at(2).toString();
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("answer lost on the way: the server was sending it to nobody after ")))
        << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportSilentHost,
                         ::testing::Values(hall::test::Engine::Postgresql), hall::test::EngineName);

} // namespace
