// The ticket writer stores the hall's work on its own thread. A writer held up by the
// database (another session's lock, SQLite's write lock, a server whose connection goes
// silent) leaves the work in the journal while the hall's thread goes on taking batches
// and serving its event loop; once the database takes writes the writer stores every
// event once, by itself. A batch with nothing in it touches no file, and the pending work
// keeps only the row IDs that waiting work may still name.
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/lockholder.h"

#include "engine/db/dbwork.h"
#include "engine/db/livefiles.h"
#include "engine/db/statementdeadline.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/workjournal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::LockHolder;

namespace {

using namespace std::chrono_literals;

class TicketWriter : public DbFixture
{
protected:
    // Records the finish of `ticket` (a row ID or a new ticket's placeholder) as the engine
    // does, in a batch of its own; true when the batch is kept.
    bool FinishTicket(int32_t ticket)
    {
        m_db.Pending().Begin();
        m_db.Pending().Add(FinishEvent(ticket));
        std::vector<std::pair<int32_t, int32_t>> written;
        return m_db.Pending().End(written);
    }

    hall::TicketEvent FinishEvent(int32_t ticket) const
    {
        hall::TicketEvent finish;
        finish.kind = hall::TicketEvent::Kind::Finish;
        finish.when = m_clock.Now();
        finish.ticket = ticket;
        finish.value = 3;
        return finish;
    }

    // True once the ticket writer is inside a statement that waits: PostgreSQL's session
    // waits for a lock; SQLite's write lock is held (this connection cannot take it).
    bool WriterInAStatement()
    {
        if (GetParam() == Engine::Postgresql)
            return ASessionWaitsForALock();
        QSqlQuery query(m_db.Connection());
        return QTest::qWaitFor(
            [&query] {
                if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                    return true;
                query.exec(QStringLiteral("ROLLBACK"));
                return false;
            },
            20000);
    }

    // The hall's thread serves its event loop: a timer of its own fires, again and again.
    static bool HallGoesOn()
    {
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        return QTest::qWaitFor([&ticks] { return ticks >= 5; }, 20000);
    }
};

// Another session holds the tables with no near end to the wait (PostgreSQL's lock
// time-out set past the holder's deadline): the hall's batches are journalled and taken at
// once while the writer waits, the hall's event loop goes on, and the lock goes when the
// test ends it, not at the deadline; then the writer stores them, with nothing more asked.
TEST_P(TicketWriter, ALockHeldByAnotherSessionHoldsTheWriterAloneAndItsWorkWaitsInTheJournal)
{
    // The writer's connection takes the limits the hall's has when the writer starts.
    m_db.SetStatementLimits({60s, 60s, 90s}, hall::kLongStatements);
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    EXPECT_TRUE(IssueTicket(m_db, 1)) << "ticket " << 1 << " not kept";
    ASSERT_TRUE(AllStored(m_db));

    LockHolder holder(m_db.Settings(), 20s);
    ASSERT_TRUE(holder.Taken());
    for (int16_t n = 2; n <= 4; ++n)
        EXPECT_TRUE(IssueTicket(m_db, n)) << "ticket " << n << " not kept";
    EXPECT_TRUE(HallGoesOn());
    EXPECT_EQ(m_db.Pending().Count(), 3);
    EXPECT_EQ(hall::WorkJournal(JournalPath()).Load().size(), 3U);
    EXPECT_EQ(TicketRows(), 1);
    EXPECT_TRUE(holder.Release()) << "the hall's thread waited for the other session's lock";

    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(TicketRows(), 4);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    EXPECT_EQ(LogLines("Database not storing: "), LogLines(" s of another session's lock: "))
        << LogText().constData();
    EXPECT_EQ(LogLines("Database connection restored"), 0);
}

// While the database does not store, batches with no event (a key that records nothing)
// touch no file: with the journal's name taken by a folder, they fail no write of it.
TEST_P(TicketWriter, ABatchWithNoEventTouchesNoFile)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    StopDatabase();
    EXPECT_TRUE(IssueTicket(m_db, 1)) << "ticket " << 1 << " not kept";
    ASSERT_TRUE(Stalled(m_db));
    const QString kept = JournalPath() + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(JournalPath(), kept));
    ASSERT_TRUE(QDir().mkdir(JournalPath()));
    std::vector<std::pair<int32_t, int32_t>> written;
    for (int i = 0; i < 20; ++i) {
        m_db.Pending().Begin();
        m_db.Pending().End(written);
    }
    EXPECT_FALSE(m_db.Pending().InMemoryOnly());
    EXPECT_EQ(LogLines("cannot be written"), 0) << LogText().constData();
    ASSERT_TRUE(QDir().rmdir(JournalPath()));
    ASSERT_TRUE(QFile::rename(kept, JournalPath()));

    StartDatabase();
    ASSERT_TRUE(ConnectionBack());
    m_db.Pending().Flush(written);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(TicketRows(), 1);
    EXPECT_EQ(LogLines(StoppedEpisodeEnd()), 1) << LogText().constData();
    EXPECT_EQ(LogLines(": 1 written, 0 already stored"), 1);
}

// The journal's name is taken by a folder while the database stores every batch at once: the
// journal cannot be written nor emptied, and each says so once, not after every batch, until
// the journal is a file again; a second such spell says it once more.
TEST_P(TicketWriter, AJournalThatCannotBeEmptiedIsLoggedOnceASpell)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    int16_t number = 0;
    for (int spell = 1; spell <= 2; ++spell) {
        SCOPED_TRACE("spell " + std::to_string(spell));
        ASSERT_TRUE(QFile::remove(JournalPath()));
        ASSERT_TRUE(QDir().mkdir(JournalPath()));
        for (int i = 0; i < 4; ++i) {
            IssueTicket(m_db, ++number);
            ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        }
        EXPECT_EQ(LogLines(" cannot be emptied: "), spell) << LogText().constData();
        EXPECT_EQ(LogLines(" cannot be written: "), spell) << LogText().constData();
        ASSERT_TRUE(QDir().rmdir(JournalPath()));
        EXPECT_TRUE(IssueTicket(m_db, ++number));
        ASSERT_TRUE(AllStored(m_db));
    }
    EXPECT_EQ(TicketRows(), number);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
}

// A new ticket stored and its finish waiting (the database refuses updates) when the
// program is killed: the next start, still refused, drops the stored ticket from the
// journal it writes anew; killed again, the start after it still knows which row the
// finish is for. A kill is the journal's file as it was, taken by a new program.
TEST_P(TicketWriter, AJournalWrittenAnewKeepsWhichTicketItsWaitingWorkIsFor)
{
    hall::TicketEvent add;
    add.when = m_clock.Now();
    add.ticket = -1;
    add.ticketNo = 1;
    add.serviceId = 1;
    add.text = ";01";
    add.workKey = 5601;
    add.workSeq = 1;
    hall::TicketEvent finish = add;
    finish.kind = hall::TicketEvent::Kind::Finish;
    finish.value = 7;
    finish.workSeq = 2;
    QByteArray error;
    const auto start = [&](const QString &journal, const QString &killedAs = {}) {
        hall::Database db(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        EXPECT_TRUE(db.OpenDatabase(login, nullptr));
        const bool stored = db.Pending().UseJournal(journal);
        db.Pending().StopWriter();
        if (!killedAs.isEmpty()) {
            EXPECT_TRUE(QFile::copy(journal, killedAs));
        }
        db.CloseDatabase();
        return stored;
    };
    // The ticket stored by a run that was killed before its finish was.
    const QString first = m_dir.File(QStringLiteral("first.jnl"));
    ASSERT_TRUE(hall::WorkJournal(first).Append({add}, error)) << error.constData();
    ASSERT_TRUE(start(first));
    const QString killed = m_dir.File(QStringLiteral("killed.jnl"));
    ASSERT_TRUE(hall::WorkJournal(killed).Append({add, finish}, error)) << error.constData();

    RefuseTicketWrites();
    const QString killedAgain = m_dir.File(QStringLiteral("killed-again.jnl"));
    EXPECT_FALSE(start(killed, killedAgain));
    LetTicketWritesThrough();
    EXPECT_TRUE(start(killedAgain)) << LogText().constData();
    EXPECT_EQ(TicketRows(), 1);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "Action" FROM "rData" WHERE "TicketNo" = 1)")).toInt(), 7)
        << "the finish was lost";
}

// The same work still committing on another session (the session of a program killed in
// its commit, or of a connection cut off) while a store of it runs: the store waits for
// that session's end and then passes the work over; it never stores the tickets beside it.
TEST_P(TicketWriter, WorkStillCommittingOnAnotherSessionIsNotStoredAgain)
{
    if (GetParam() == Engine::Sqlite)
        GTEST_SKIP() << "SQLite's write lock holds the other session's whole transaction";
    hall::TicketEvent add;
    add.when = m_clock.Now();
    add.ticket = -1;
    add.ticketNo = 1;
    add.serviceId = 1;
    add.text = ";01";
    add.workKey = 5602;
    add.workSeq = 1;
    // Locks are waited for as long as the other session takes here.
    m_db.SetStatementLimits({20s, 20s, 30s}, hall::kLongStatements);
    const hall::ConnectionSettings settings = m_db.Settings();
    const QString backend = Scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    std::mutex mutex;
    std::condition_variable changed;
    bool stored = false;
    bool sawWait = false;
    std::thread other([&] {
        hall::test::FakeClock clock;
        hall::Database db(QString(), clock);
        db.OpenForWorker(settings);
        {
            hall::DbWork outer(db, "Committing");
            std::unordered_map<int32_t, int32_t> ids;
            hall::StoreOutcome outcome;
            const bool ok = hall::StoreTicketEvents(db, {add}, 0, {}, ids, outcome);
            {
                std::lock_guard lock(mutex);
                stored = ok;
            }
            changed.notify_all();
            // The commit comes while the hall's store waits for a lock, or after 20 s.
            QSqlQuery waiting(db.Connection());
            const bool waited = QTest::qWaitFor(
                [&] {
                    return waiting.exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE "
                                                       "NOT granted AND pid = %1")
                                            .arg(backend)) &&
                           waiting.next() && waiting.value(0).toInt() > 0;
                },
                20000);
            waiting = QSqlQuery();
            {
                std::lock_guard lock(mutex);
                sawWait = waited;
            }
            EXPECT_TRUE(outer.Commit());
        }
        db.CloseDatabase();
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stored; });
    }
    std::unordered_map<int32_t, int32_t> ids;
    hall::StoreOutcome outcome;
    const bool again = hall::StoreTicketEvents(m_db, {add}, 1, {}, ids, outcome);
    other.join();
    EXPECT_TRUE(sawWait);
    EXPECT_TRUE(again) << outcome.reason.constData();
    EXPECT_EQ(outcome.already, 1);
    EXPECT_EQ(TicketRows(), 1);
}

// Row IDs are kept for the work that may still name them, not one per ticket ever issued:
// once a run of tickets is stored, the first one's placeholder is no longer held, with the
// writer and without it.
TEST_P(TicketWriter, OnlyTheRowIdsWaitingWorkMayNameAreKept)
{
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with the writer" : "written on the hall's thread");
        // The tickets get their rows' IDs all the same.
        std::unordered_map<int32_t, int32_t> given;
        if (journal) {
            ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
            m_db.Pending().SetWrittenHook([&given](const auto &written) {
                for (const auto &[placeholder, row] : written)
                    given[placeholder] = row;
            });
        }
        int32_t first = 0;
        ASSERT_TRUE(IssueTicket(m_db, 1, &first));
        for (int16_t n = 2; n <= 200; ++n)
            EXPECT_TRUE(IssueTicket(m_db, n)) << "ticket " << n << " not kept";
        ASSERT_TRUE(AllStored(m_db));
        EXPECT_EQ(m_db.Pending().WrittenId(first), 0);
        if (journal) {
            EXPECT_EQ(given.size(), 200U);
            EXPECT_GT(given[first], 0);
        }
    }
    EXPECT_EQ(TicketRows(), 400);
}

// The end of the writer: the reports of its last work and the lines its thread wrote (a
// finish naming no row) are taken before Stop returns, with no event loop run since.
TEST_P(TicketWriter, StopTakesTheWritersLastReportsAndLines)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    std::vector<std::pair<int32_t, int32_t>> given;
    m_db.Pending().SetWrittenHook([&given](const auto &written) {
        given.insert(given.end(), written.begin(), written.end());
    });
    int32_t placeholder = 0;
    ASSERT_TRUE(IssueTicket(m_db, 1, &placeholder));
    ASSERT_TRUE(FinishTicket(999999));
    ASSERT_TRUE(m_db.Pending().StopWriter());
    EXPECT_FALSE(m_db.Pending().Waiting());
    ASSERT_EQ(given.size(), 1U);
    EXPECT_EQ(given[0].first, placeholder);
    EXPECT_EQ(LogLines("TicketSetFinish: no ticket row 999999"), 1) << LogText().constData();
    EXPECT_EQ(TicketRows(), 1);
}

// The end while the writer is inside a statement that will not end by itself (PostgreSQL:
// another session's lock, waited for a minute; SQLite: a trigger that counts for ever): the
// statement is cancelled within the end's one deadline and the writer's thread is joined,
// with no loss of its connection told; the ticket it did not store waits in the journal,
// and the next start stores it once.
TEST_P(TicketWriter, AStopInAStatementThatWillNotEndCancelsItJoinsTheWriterAndKeepsItsWork)
{
    m_db.SetStatementLimits({60s, 60s, 90s}, hall::kLongStatements);
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    ASSERT_TRUE(IssueTicket(m_db, 1));
    ASSERT_TRUE(AllStored(m_db));
    std::unique_ptr<LockHolder> holder;
    if (GetParam() == Engine::Postgresql) {
        holder = std::make_unique<LockHolder>(m_db.Settings(), 60s);
        ASSERT_TRUE(holder->Taken()) << holder->Error().toStdString();
    } else {
        ChangeSchema({QStringLiteral("CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 "
                                     "UNION ALL SELECT i + 1 FROM n) SELECT MAX(i) AS i FROM n"),
                      QStringLiteral(R"(CREATE TRIGGER endless_insert BEFORE INSERT ON "rData" )"
                                     "BEGIN SELECT i FROM endless; END")});
    }
    ASSERT_TRUE(IssueTicket(m_db, 2));
    ASSERT_TRUE(WriterInAStatement());
    // A first try that met the schema change's lock on a loaded machine is an outage of its
    // own; the cancel adds none.
    const qsizetype notStoring = LogLines("Database not storing");

    EXPECT_TRUE(m_db.Pending().StopWriter(QDeadlineTimer(hall::kWorkerStopWait)))
        << "the writer still ran at the end's deadline";
    EXPECT_EQ(m_db.Pending().Count(), 1);
    EXPECT_EQ(LogLines("did not end"), 0) << LogText().constData();
    EXPECT_EQ(LogLines("Database connection lost"), 0) << LogText().constData();
    EXPECT_EQ(LogLines("Database not storing"), notStoring) << LogText().constData();

    if (holder)
        EXPECT_TRUE(holder->Release());
    else
        ChangeSchema({QStringLiteral("DROP TRIGGER endless_insert")});
    // The next start, on what the journal kept.
    const QString next = m_dir.File(QStringLiteral("next.jnl"));
    ASSERT_TRUE(QFile::copy(JournalPath(), next));
    {
        hall::Database db(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(db.OpenDatabase(login, nullptr));
        db.Pending().UseJournal(next);
        ASSERT_TRUE(AllStored(db)) << LogText().constData();
    }
    EXPECT_EQ(TicketRows(), 2);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = 2)")).toInt(), 1);
}

// The writer's report of a new row comes while a batch is open (the hall's event loop runs
// inside it) that records the ticket's finish by its placeholder: the report waits for the
// batch's end, so the writer still knows the row when the finish reaches it. The finish
// waits (updates are refused) and names the row itself once its ID is known, so a journal
// written anew still says which ticket it is for.
TEST_P(TicketWriter, WorkNamingANewTicketKeepsItsRowWhenTheRowsIdComesInsideABatch)
{
    if (GetParam() == Engine::Sqlite)
        GTEST_SKIP() << "SQLite refuses for the moment only the whole file, inserts too";
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    std::vector<std::pair<int32_t, int32_t>> given;
    m_db.Pending().SetWrittenHook([&given](const auto &written) {
        given.insert(given.end(), written.begin(), written.end());
    });
    RefuseWrites("rData", "UPDATE");
    int32_t placeholder = 0;
    ASSERT_TRUE(IssueTicket(m_db, 1, &placeholder));

    hall::PendingWork &pending = m_db.Pending();
    pending.Begin();
    // The new row's report reached the hall inside the batch and is held there.
    ASSERT_TRUE(QTest::qWaitFor([&pending] { return pending.HeldReports() > 0; }, 20000));
    EXPECT_TRUE(given.empty()) << "a report was taken inside a batch";
    pending.Add(FinishEvent(placeholder));
    std::vector<std::pair<int32_t, int32_t>> written;
    ASSERT_TRUE(pending.End(written));

    ASSERT_TRUE(QTest::qWaitFor([&given] { return !given.empty(); }, 20000));
    const int32_t row = given[0].second;
    ASSERT_EQ(pending.Count(), 1);
    EXPECT_EQ(pending.Events()[0].ticket, row);
    ASSERT_TRUE(Stalled(m_db)) << LogText().constData();
    EXPECT_EQ(hall::WorkJournal(JournalPath()).Load().size(), 2U);

    LetWritesThrough("rData", "UPDATE");
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "Action" FROM "rData" WHERE "ID" = ?)"), {row}).toInt(), 3)
        << LogText().constData();
}

// The writer alone fails (its inserts are refused): a routine of the hall that fails on
// the hall's own connection still says why, since that connection is in no outage.
TEST_P(TicketWriter, TheHallsRoutinesLogTheirFailuresWhileTheWriterAloneFails)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    RefuseTicketWrites();
    ASSERT_TRUE(IssueTicket(m_db, 1));
    ASSERT_TRUE(Stalled(m_db)) << LogText().constData();
    EXPECT_FALSE(m_db.InOutage());
    EXPECT_FALSE(hall::RunStatement(m_db, "ReadMessages",
                                    QStringLiteral(R"(SELECT "NoSuchColumn" FROM "Message")")));
    EXPECT_EQ(LogLines("ReadMessages: "), 1) << LogText().constData();
    LetTicketWritesThrough();
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
}

// A writer's SQLite connection counts among the program's live files for as long as it is
// open, the hall's own closed or not (a writer left to end by itself outlives it).
TEST_P(TicketWriter, AWritersSqliteFileIsLiveWhileItsConnectionIs)
{
    if (GetParam() == Engine::Postgresql)
        GTEST_SKIP() << "a server's files are not the program's";
    const hall::ConnectionSettings settings = m_db.Settings();
    const QString file = QFileInfo(settings.database).absoluteFilePath();
    hall::Database writer(QString(), m_clock);
    ASSERT_TRUE(writer.OpenForWorker(settings));
    m_db.CloseDatabase();
    EXPECT_TRUE(hall::LiveDatabaseFiles().contains(file));
    writer.CloseDatabase();
    EXPECT_FALSE(hall::LiveDatabaseFiles().contains(file));
}

// A writer that never finds nothing waiting (the next batch comes before each report, as a
// ticket a second does with a server far away): the journal drops what was stored all the
// same, so it holds about what waits, however many tickets the day brings.
TEST_P(TicketWriter, TheJournalDropsTheStoredWorkWhileWorkStillWaits)
{
    constexpr int kRounds = 12;
    constexpr int kBatch = 100;
    hall::PendingWork &pending = m_db.Pending();
    ASSERT_TRUE(pending.UseJournal(JournalPath()));
    ASSERT_TRUE(IssueTicket(m_db, 1));
    ASSERT_TRUE(AllStored(m_db));
    const int32_t row = Scalar(QStringLiteral(R"(SELECT MAX("ID") FROM "rData")")).toInt();
    std::vector<std::pair<int32_t, int32_t>> written;
    const auto addBatch = [&] {
        for (int i = 0; i < kBatch; ++i)
            pending.Add(FinishEvent(row));
    };
    pending.Begin();
    addBatch();
    ASSERT_TRUE(pending.End(written));
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        pending.Begin();
        // The writer's report of the work before comes inside this batch and waits for its end;
        // the journal written anew at the round before (off this thread) takes its place.
        ASSERT_TRUE(QTest::qWaitFor(
            [&pending] { return pending.HeldReports() > 0 && !pending.JournalUpkeepRunning(); },
            20000));
        addBatch();
        ASSERT_TRUE(pending.End(written));
        ASSERT_EQ(pending.Count(), kBatch) << "the work before is stored, this batch waits";
        EXPECT_LE(hall::WorkJournal(JournalPath()).Load().size(),
                  hall::kJournalStoredMost + 2 * kBatch);
    }
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    EXPECT_EQ(LogLines("cannot be written anew"), 0) << LogText().constData();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TicketWriter,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
