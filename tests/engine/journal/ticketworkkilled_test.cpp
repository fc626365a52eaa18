// The hall's ticket work killed (SIGKILL) wherever the kill falls: between two batches, in
// the journal's write or sync, in the writer's commit, in the start that stores what the
// run before left, in an outage. Run after run of a program that records tickets and
// finishes them (ticketworkchild.cpp) is killed after a number of batches drawn at random,
// or while it starts; one run in four works while the database refuses ticket writes, its
// work in the journal alone; at the end every ticket a run said it kept has one row, none has two,
// and every finish a run said it kept is on its ticket's row.
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/lockholder.h"

#include "engine/journal/pendingwork.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::LockHolder;

namespace {

class TicketWorkKilled : public DbFixture
{
protected:
    // What the runs said: the tickets and the finishes kept, the last number begun.
    QSet<int> m_added;
    QSet<int> m_finished;
    int m_begun = 0;

    // Takes the lines of a run's output; the number of batches kept in them.
    int Take(const QByteArray &output)
    {
        int kept = 0;
        for (const QByteArray &line : output.split('\n')) {
            const int number = line.mid(2).toInt();
            if (line.startsWith("b "))
                m_begun = std::max(m_begun, number);
            else if (line.startsWith("a "))
                m_added.insert(number), ++kept;
            else if (line.startsWith("f "))
                m_finished.insert(number), ++kept;
        }
        return kept;
    }
};

TEST_P(TicketWorkKilled, EveryTicketARunKeptIsStoredOnceWhereverTheKillFalls)
{
    std::mt19937 random(GetParam() == Engine::Sqlite ? 56 : 57);
    std::uniform_int_distribution<int> batches(1, 40);
    constexpr int kRuns = 24;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const bool outage = run % 4 == 1;
        if (outage)
            RefuseTicketWrites();
        QProcess child;
        child.setProgram(hall::test::BuildPath(HALL_TICKETWORK_CHILD));
        child.setArguments(
            {m_dir.Path(),
             GetParam() == Engine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"),
             PgDatabase(), QString::number(m_begun + 1)});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        ASSERT_TRUE(child.waitForStarted(20000));
        // The run after the outage's is killed as soon as it starts, in its open or while it
        // stores what the outage left in the journal; the others after a number of kept
        // batches.
        const int killAfter = run % 4 == 2 ? 0 : batches(random);
        QByteArray output;
        const bool reached = QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                if (child.state() == QProcess::NotRunning)
                    return true;
                if (killAfter == 0)
                    return output.startsWith("s");
                return output.count("\na ") + output.count("\nf ") >= killAfter;
            },
            20000);
        EXPECT_TRUE(reached) << output.constData();
        EXPECT_EQ(child.state(), QProcess::Running)
            << "the run ended by itself: "
            << (child.exitStatus() == QProcess::CrashExit
                    ? std::string("crashed")
                    : "exit code " + std::to_string(child.exitCode()));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(20000));
        output += child.readAllStandardOutput();
        Take(output);
        if (outage)
            LetTicketWritesThrough();
    }
    ASSERT_GT(m_added.size(), kRuns);

    // The start after the last kill stores what the journal holds.
    m_db.Pending().UseJournal(
        QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName)));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    QMap<int, int> rows;
    QSet<int> finished;
    QSqlQuery query(m_db.Connection());
    ASSERT_TRUE(query.exec(
        QStringLiteral(R"(SELECT "TicketNo", "Action", "DateTimeFinish" FROM "rData")")));
    while (query.next()) {
        const int number = query.value(0).toInt();
        ++rows[number];
        if (query.value(1).toInt() == 7 && !query.value(2).isNull())
            finished.insert(number);
    }
    for (auto row = rows.cbegin(); row != rows.cend(); ++row)
        EXPECT_EQ(row.value(), 1) << "ticket " << row.key() << " stored twice";
    for (const int number : std::as_const(m_added))
        EXPECT_TRUE(rows.contains(number)) << "ticket " << number << " lost";
    for (const int number : std::as_const(m_finished))
        EXPECT_TRUE(finished.contains(number)) << "the finish of ticket " << number << " lost";
}

// A killed run's PostgreSQL sessions keep their locks until the server has ended them,
// which a loaded machine may take longer to do than the hall's lock time-out: the test's
// refusal of ticket writes, and its end, wait for such a session (here another session's
// lock on rData, held for two seconds) rather than fail. A killed program's SQLite locks
// end with it.
TEST_P(TicketWorkKilled, TheRefusalOfTicketWritesWaitsForASessionNotEndedYet)
{
    using namespace std::chrono_literals;
    if (GetParam() == Engine::Sqlite)
        GTEST_SKIP() << "a killed program's SQLite locks end with it";
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "let through");
        LockHolder holder(m_db.Settings(), 2s);
        ASSERT_TRUE(holder.Taken()) << holder.Error().toStdString();
        if (refuse)
            RefuseTicketWrites();
        else
            LetTicketWritesThrough();
        ASSERT_FALSE(HasFailure());
        EXPECT_FALSE(holder.Release()) << "the change did not wait for the session's lock";
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TicketWorkKilled,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
