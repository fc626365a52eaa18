// The journal's upkeep: its copy written off the hall's thread from a snapshot, the records
// appended meanwhile added to it on the hall's thread, the copy renamed over the journal. A
// kill at any step leaves a journal that loads whole (old or new), a clear or a rewrite
// cancels the upkeep and removes its copy, the end joins its worker; and a hall whose writer
// stores part of a long backlog keeps taking work while the upkeep writes.
#include "engine/journal/journalupkeep.h"

#include "engine/journal/pendingwork.h"
#include "engine/journal/ticketwriter.h"
#include "engine/journal/workjournal.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/support/testdir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using hall::TicketEvent;
using hall::UpkeepStep;
using hall::WorkJournal;

namespace {

using namespace std::chrono_literals;

constexpr int kWait = 20000; // ms, for what the worker or the writer does

// Holds every upkeep's worker at `step` (its `n`th time there; 0: any) until Open, and
// says when one is there. The hook lives as long as a worker holds it.
class UpkeepGate
{
public:
    explicit UpkeepGate(UpkeepStep step, size_t n = 0) : m_state(std::make_shared<State>())
    {
        hall::SetUpkeepKill([state = m_state, step, n](UpkeepStep at, size_t count) {
            if (at != step || (n != 0 && count != n))
                return false;
            std::unique_lock lock(state->mutex);
            state->reached = true;
            state->opened.wait(lock, [&state] { return state->open; });
            return false;
        });
    }
    ~UpkeepGate()
    {
        Open();
        hall::SetUpkeepKill({});
    }
    UpkeepGate(const UpkeepGate &) = delete;
    UpkeepGate &operator=(const UpkeepGate &) = delete;

    // True once a worker waits at the gate (the event loop runs meanwhile).
    [[nodiscard]] bool Reached()
    {
        return QTest::qWaitFor(
            [this] {
                const std::lock_guard lock(m_state->mutex);
                return m_state->reached;
            },
            kWait);
    }
    void Open()
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->opened.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool reached = false;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
};

TicketEvent Finish(int32_t ticket, int32_t seq)
{
    TicketEvent e;
    e.kind = TicketEvent::Kind::Finish;
    e.when = QDateTime(QDate(2026, 4, 5), QTime(9, 0)).addMSecs(seq);
    e.ticket = ticket;
    e.value = 3;
    e.workKey = 77;
    e.workSeq = seq;
    return e;
}

// `count` finishes numbered from `from` on.
std::vector<TicketEvent> Events(int32_t from, int count)
{
    std::vector<TicketEvent> events;
    for (int i = 0; i < count; ++i)
        events.push_back(Finish(1000 + from + i, from + i + 1));
    return events;
}

std::vector<TicketEvent> Joined(std::vector<TicketEvent> a, const std::vector<TicketEvent> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A journal of a stored head and the work that waits behind it, as the hall keeps one.
class JournalUpkeep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QByteArray error;
        ASSERT_TRUE(m_journal.Reserve(error)) << error.constData();
        ASSERT_TRUE(m_journal.Append(m_head, error)) << error.constData();
        ASSERT_TRUE(m_journal.Append(m_waiting, error)) << error.constData();
    }

    QString Copy() const { return m_journal.Path() + QLatin1String(hall::kUpkeepSuffix); }
    bool Start()
    {
        return m_journal.StartUpkeep(m_waiting,
                                     [this](bool ok, size_t records, const QByteArray &error) {
                                         m_done = ok ? records : 0;
                                         m_error = error;
                                     });
    }
    std::vector<TicketEvent> Load() const { return WorkJournal(m_journal.Path()).Load(); }
    [[nodiscard]] bool Ended()
    {
        return QTest::qWaitFor([this] { return !m_journal.UpkeepRunning(); }, kWait);
    }

    hall::test::TestDir m_dir;
    WorkJournal m_journal{m_dir.File(QStringLiteral("PendingWork.jnl"))};
    const std::vector<TicketEvent> m_head = Events(0, 400);       // stored already
    const std::vector<TicketEvent> m_waiting = Events(400, 3000); // about 100 KB
    std::optional<size_t> m_done; // the records the journal holds after it (0: it failed)
    QByteArray m_error;
};

TEST_F(JournalUpkeep, AppendsWhileItWritesFollowTheWaitingWorkInOrder)
{
    UpkeepGate gate(UpkeepStep::Written);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(gate.Reached());
    EXPECT_FALSE(Start()) << "one upkeep at a time";
    // The hall appends as ever, to the journal, while the copy is written.
    const std::vector<TicketEvent> later = Events(3400, 5);
    QByteArray error;
    ASSERT_TRUE(m_journal.Append({later[0], later[1]}, error)) << error.constData();
    ASSERT_TRUE(m_journal.Append({later.begin() + 2, later.end()}, error)) << error.constData();
    EXPECT_EQ(Load(), Joined(Joined(m_head, m_waiting), later));
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_done.has_value(); }, kWait));
    EXPECT_EQ(*m_done, m_waiting.size() + later.size()) << m_error.constData();
    EXPECT_EQ(Load(), Joined(m_waiting, later));
    EXPECT_FALSE(QFile::exists(Copy()));
    // Appends after it go to the new journal.
    ASSERT_TRUE(m_journal.Append({Finish(1, 9000)}, error)) << error.constData();
    EXPECT_EQ(Load(), Joined(Joined(m_waiting, later), {Finish(1, 9000)}));
    ASSERT_TRUE(Ended());
}

// A kill at each step: before the rename the old journal is whole, after it the new one;
// the copy a kill left is no journal and the next start removes it.
TEST_F(JournalUpkeep, AKillAtAnyStepLeavesAJournalThatLoadsWhole)
{
    struct Case
    {
        const char *name;
        UpkeepStep step;
        size_t n;
    };
    const Case cases[] = {
        {"after the first record", UpkeepStep::Record, 1},
        {"half way through the snapshot", UpkeepStep::Record, 1500},
        {"after the last record, not flushed", UpkeepStep::Record, 3000},
        {"the copy written and flushed", UpkeepStep::Written, 3000},
        {"the tail appended to the copy and flushed", UpkeepStep::Tail, 2},
    };
    const std::vector<TicketEvent> later = Events(3400, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A journal as SetUp makes it, anew for each case.
        QByteArray error;
        ASSERT_TRUE(m_journal.Clear(error)) << error.constData();
        ASSERT_TRUE(m_journal.Append(Joined(m_head, m_waiting), error)) << error.constData();
        m_done.reset();
        bool killed = false;
        hall::SetUpkeepKill([&c, &killed](UpkeepStep step, size_t n) {
            // Read by the test only once the worker or the hall's thread has ended it.
            killed = killed || (step == c.step && n == c.n);
            return step == c.step && n == c.n;
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(m_journal.Append(later, error)) << error.constData();
        ASSERT_TRUE(Ended());
        hall::SetUpkeepKill({});
        ASSERT_TRUE(killed);
        EXPECT_FALSE(m_done.has_value()) << "a kill gives no word";
        const std::vector<TicketEvent> whole = Joined(Joined(m_head, m_waiting), later);
        // Before the rename, the only switch: the old journal, with what was appended.
        EXPECT_EQ(Load(), whole);
        EXPECT_TRUE(QFile::exists(Copy())) << "the copy is where the kill left it";
        // The next start.
        WorkJournal next(m_journal.Path());
        next.RemoveLeftovers();
        EXPECT_FALSE(QFile::exists(Copy()));
        EXPECT_EQ(next.Load(), whole);
    }
}

// A clear (nothing waits) or a rewrite while an upkeep writes: the upkeep gives no word, its
// copy goes, and the journal is what the clear or the rewrite made it.
TEST_F(JournalUpkeep, AClearOrARewriteCancelsItAndItsCopyGoes)
{
    struct Case
    {
        const char *name;
        UpkeepStep step;
        bool clear;
    };
    const Case cases[] = {
        {"a clear while the worker writes", UpkeepStep::Record, true},
        {"a clear once the copy is flushed", UpkeepStep::Written, true},
        {"a rewrite while the worker writes", UpkeepStep::Record, false},
        {"a rewrite once the copy is flushed", UpkeepStep::Written, false},
    };
    const std::vector<TicketEvent> rewritten = Events(5000, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray error;
        ASSERT_TRUE(m_journal.Rewrite(Joined(m_head, m_waiting), error)) << error.constData();
        m_done.reset();
        UpkeepGate gate(c.step, c.step == UpkeepStep::Record ? 10 : 0);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(gate.Reached());
        ASSERT_TRUE(c.clear ? m_journal.Clear(error) : m_journal.Rewrite(rewritten, error))
            << error.constData();
        gate.Open();
        ASSERT_TRUE(Ended());
        EXPECT_FALSE(m_done.has_value());
        EXPECT_FALSE(QFile::exists(Copy()));
        EXPECT_EQ(Load(), c.clear ? std::vector<TicketEvent>{} : rewritten);
    }
}

// The end: the worker is stopped between records and joined before StopUpkeep returns; the
// journal is as it was and its copy is gone.
TEST_F(JournalUpkeep, TheEndStopsAndJoinsItsWorker)
{
    UpkeepGate gate(UpkeepStep::Record, 1);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(gate.Reached());
    gate.Open();
    EXPECT_TRUE(m_journal.StopUpkeep(QDeadlineTimer(std::chrono::milliseconds(kWait))));
    EXPECT_FALSE(m_journal.UpkeepRunning());
    EXPECT_FALSE(QFile::exists(Copy()));
    // Its word, had it given one, is not taken.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(m_done.has_value());
    EXPECT_EQ(Load(), Joined(m_head, m_waiting));
}

// A running hall's pending work whose writer stored part of a long backlog: the upkeep
// writes on its own thread while the hall's thread takes batches and reports.
class PendingUpkeep : public hall::test::DbFixture
{
protected:
    // `count` finishes of the stored ticket, in a batch of their own; true when kept.
    bool AddBatch(int count)
    {
        hall::PendingWork &pending = m_db.Pending();
        pending.Begin();
        for (int i = 0; i < count; ++i) {
            TicketEvent finish;
            finish.kind = TicketEvent::Kind::Finish;
            finish.when = m_clock.Now();
            finish.ticket = m_row;
            finish.value = 3;
            pending.Add(finish);
        }
        std::vector<std::pair<int32_t, int32_t>> written;
        return pending.End(written);
    }

    // A batch stored, then one more added while the writer's report of it waits and writes
    // refused: the report drops the stored head, past kJournalStoredMost, and starts an
    // upkeep of the batch that waits, which `gate` holds. The writer fails at the batch.
    void StartUpkeep(UpkeepGate &gate)
    {
        hall::PendingWork &pending = m_db.Pending();
        ASSERT_TRUE(pending.UseJournal(JournalPath()));
        ASSERT_TRUE(IssueTicket(m_db, 1));
        ASSERT_TRUE(AllStored(m_db));
        m_row = Scalar(QStringLiteral(R"(SELECT MAX("ID") FROM "rData")")).toInt();
        ASSERT_TRUE(AddBatch(kBatch));
        pending.Begin();
        ASSERT_TRUE(QTest::qWaitFor([&pending] { return pending.HeldReports() > 0; }, kWait));
        RefuseTicketWrites();
        std::vector<std::pair<int32_t, int32_t>> written;
        ASSERT_TRUE(AddBatch(kBatch));
        ASSERT_TRUE(pending.End(written));
        ASSERT_TRUE(gate.Reached());
        ASSERT_TRUE(Stalled(m_db)) << LogText().constData();
    }

    QString Copy() const { return JournalPath() + QLatin1String(hall::kUpkeepSuffix); }
    std::vector<TicketEvent> Journal() const { return WorkJournal(JournalPath()).Load(); }

    static constexpr int kBatch = int(hall::kJournalStoredMost) + 44;
    int32_t m_row = 0;
};

TEST_P(PendingUpkeep, TheHallTakesWorkWhileItWritesAndTheJournalEndsWithExactlyTheWaitingWork)
{
    UpkeepGate gate(UpkeepStep::Written);
    ASSERT_NO_FATAL_FAILURE(StartUpkeep(gate));
    hall::PendingWork &pending = m_db.Pending();
    // The hall's thread goes on: batches journalled, the writer's failures taken.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(AddBatch(7));
    const std::vector<TicketEvent> waiting = pending.Events();
    ASSERT_EQ(waiting.size(), size_t(kBatch + 21));
    EXPECT_EQ(Journal().size(), size_t(2 * kBatch + 21)) << "the old journal, its head stored";
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !QFile::exists(Copy()); }, kWait));
    EXPECT_EQ(Journal(), waiting);
    LetTicketWritesThrough();
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")).toInt(), 1);
}

// Nothing waits any more while the upkeep writes: the journal is emptied and the copy of the
// work that waited never takes its place.
TEST_P(PendingUpkeep, AClearWhileItWritesCancelsIt)
{
    UpkeepGate gate(UpkeepStep::Written);
    ASSERT_NO_FATAL_FAILURE(StartUpkeep(gate));
    LetTicketWritesThrough();
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !QFile::exists(Copy()); }, kWait));
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    EXPECT_TRUE(Journal().empty());
}

// The end while the upkeep writes: its worker is stopped and joined with the writer; the
// journal keeps the waiting work behind its stored head, and no copy is left.
TEST_P(PendingUpkeep, TheEndWhileItWritesJoinsIt)
{
    UpkeepGate gate(UpkeepStep::Record, 1);
    ASSERT_NO_FATAL_FAILURE(StartUpkeep(gate));
    const std::vector<TicketEvent> waiting = m_db.Pending().Events();
    gate.Open();
    EXPECT_TRUE(m_db.Pending().StopWriter(QDeadlineTimer(std::chrono::milliseconds(kWait))));
    EXPECT_FALSE(QFile::exists(Copy()));
    const std::vector<TicketEvent> journal = Journal();
    ASSERT_EQ(journal.size(), 2 * waiting.size());
    EXPECT_TRUE(std::equal(waiting.begin(), waiting.end(), journal.begin() + kBatch));
}

// The writer's last reports, taken by the stop, drop the stored head, which begins an upkeep:
// the stop ends it too. A stopped run writes the journal no more, so the next run on the same
// file keeps what it appends (the stopped run's copy never takes its place).
TEST_P(PendingUpkeep, AStopEndsTheUpkeepItsLastReportsBegin)
{
    if (GetParam() == hall::test::Engine::Sqlite)
        GTEST_SKIP() << "SQLite refuses for the moment only the whole file: no other work "
                        "commits while the ticket's commit fails";
    hall::PendingWork &pending = m_db.Pending();
    ASSERT_TRUE(pending.UseJournal(JournalPath()));
    ASSERT_TRUE(IssueTicket(m_db, 1));
    ASSERT_TRUE(AllStored(m_db));
    m_row = Scalar(QStringLiteral(R"(SELECT MAX("ID") FROM "rData")")).toInt();
    FailCommitsWritingTickets();
    // A store of a unit's statuses alone (no rData: it commits), then the ticket's finish,
    // whose commit fails: the stored head is long, one event waits behind it.
    pending.Begin();
    for (size_t i = 0; i < hall::kWriterStoreMost; ++i) {
        TicketEvent status;
        status.kind = TicketEvent::Kind::UnitStatus;
        status.when = m_clock.Now();
        status.display = 1;
        status.value = int16_t(i % 7);
        pending.Add(status);
    }
    std::vector<std::pair<int32_t, int32_t>> written;
    ASSERT_TRUE(pending.End(written));
    ASSERT_TRUE(AddBatch(1));
    // An open batch holds the statuses' report for the stop to take.
    pending.Begin();
    ASSERT_TRUE(QTest::qWaitFor([&pending] { return pending.HeldReports() > 0; }, kWait));
    EXPECT_TRUE(pending.StopWriter(QDeadlineTimer(std::chrono::milliseconds(kWait))));
    EXPECT_FALSE(pending.JournalUpkeepRunning());
    EXPECT_EQ(pending.Events().size(), size_t(1)) << LogText().constData();
    const std::vector<TicketEvent> stopped = Journal();
    EXPECT_EQ(stopped.size(), hall::kWriterStoreMost + 1) << "the head stays until a start";

    QByteArray error;
    const TicketEvent next = Finish(m_row, 1);
    ASSERT_TRUE(WorkJournal(JournalPath()).Append({next}, error)) << error.constData();
    ASSERT_TRUE(QTest::qWaitFor([&pending] { return !pending.JournalUpkeepRunning(); }, kWait));
    // Compared as a whole only when the sizes agree (each event prints as its bytes).
    const std::vector<TicketEvent> journal = Journal();
    ASSERT_EQ(journal.size(), stopped.size() + 1) << "the stopped run's copy took its place";
    EXPECT_TRUE(journal == Joined(stopped, {next}));
    EXPECT_FALSE(QFile::exists(Copy()));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, PendingUpkeep,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
