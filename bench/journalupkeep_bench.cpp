// The journal's upkeep under a running hall, on SQLite: 500,000 finishes of one ticket are
// journalled while another session holds the database's write lock (the writer cannot store
// them), then the lock goes and the writer stores them, kWriterStoreMost a work. Once
// 250,000 are stored, the journal's stored head passes kJournalStoredMost with 250,000 events
// waiting, and the journal is written anew with those. Counters:
//   upkeep_turn_ms      the event loop's longest turn (the longest gap between two ticks of a
//                       1 ms timer, less the 1 ms) from the report that leaves 250,000
//                       waiting until the journal's file is the new one (its inode changed);
//                       the write lock is taken again at that report (and once a little
//                       before it, until the hall has taken the writer's reports), so the
//                       turns are the upkeep's own and no backlog of the writer's reports;
//   upkeep_turn_cpu_ms  the most CPU time of the hall's thread between two ticks then;
//   longest_turn_ms, longest_turn_cpu_ms  the same over the whole store;
//   upkeep_ms           the time from that report until the new file is in place;
//   waiting_at_upkeep   the events waiting when that upkeep began (the report's work
//                       stored);
//   rewrites            how many times the journal's file was replaced over the store;
//   stored              1 when every event was stored and the journal emptied.
// Run by hand: bench_journal_upkeep.
#include "bench/turnwatch.h"
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/sqllogin.h"
#include "engine/journal/pendingwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/wait.h"
#include "tests/engine/db/lockholder.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kEvents = 500'000;
constexpr int kBatch = 5'000; // events a batch, so the filling takes 100 appends
constexpr int kWaitingAtUpkeep = kEvents / 2;
// How far before the upkeep the writer is held once (a few of its works), and for how many
// ticks without a report the hall has taken its backlog.
constexpr int kSettleBefore = 20 * int(hall::kWriterStoreMost);
constexpr int kSettledTicks = 200;

// The journal's file identity: a rewrite renames a new file over it.
ino_t Inode(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// One stored ticket whose finishes the events are; 0 when it could not be added.
int32_t AddTicketRow(hall::Database &db)
{
    {
        hall::DbWork work(db, "UpkeepBenchFill");
        if (!work.Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId",
                         "DisplayId", "DateTime", "Flags") VALUES (1, 1, 0, :at, 0))"),
                       {QDateTime::currentDateTime()}) ||
            !work.Commit())
            return 0;
    }
    QSqlQuery query(db.Connection());
    return query.exec(QStringLiteral(R"(SELECT MAX("ID") FROM "rData")")) && query.next()
               ? query.value(0).toInt()
               : 0;
}

// Journals kEvents finishes of `row`, kBatch a batch; true when every batch was kept.
bool JournalFinishes(hall::PendingWork &pending, int32_t row)
{
    for (int done = 0; done < kEvents; done += kBatch) {
        pending.Begin();
        for (int i = 0; i < kBatch; ++i) {
            hall::TicketEvent finish;
            finish.kind = hall::TicketEvent::Kind::Finish;
            finish.when = QDateTime::currentDateTime();
            finish.ticket = row;
            finish.value = 3;
            pending.Add(std::move(finish));
        }
        std::vector<std::pair<int32_t, int32_t>> written;
        if (!pending.End(written))
            return false;
    }
    return true;
}

void BM_TheJournalsUpkeepUnderARunningHall(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        hall::Database db(dir.path(), hall::DefaultClock());
        hall::SqlLogin login;
        const int32_t row = db.OpenDatabase(login, nullptr) ? AddTicketRow(db) : 0;
        const QString journal = QDir(dir.path()).filePath(QStringLiteral("PendingWork.jnl"));
        hall::PendingWork &pending = db.Pending();
        if (row <= 0 || !pending.UseJournal(journal)) {
            state.SkipWithError("the database or the journal did not open");
            return;
        }
        auto lock = std::make_unique<hall::test::LockHolder>(db.Settings(), 600s);
        if (!lock->Taken()) {
            state.SkipWithError("the write lock was not taken");
            return;
        }
        if (!JournalFinishes(pending, row)) {
            state.SkipWithError("the journal did not keep the events");
            return;
        }
        const ino_t before = Inode(journal);
        // The writer is held again once, a little before the upkeep, until the hall has taken
        // every report it sent, and once more from the report that starts the upkeep until
        // the new file is in place: the window holds the upkeep's own work on the hall's
        // thread, not a backlog of the writer's reports.
        enum class Phase { Storing, Settling, Storing2, Upkeep, Rest } phase = Phase::Storing;
        int settledTicks = 0;
        int lastCount = 0;
        qint64 windowFrom = 0;
        qint64 upkeepTurn = 0;
        qint64 upkeepTurnCpu = 0;
        qint64 upkeepNs = 0;
        int waitingAtUpkeep = 0;
        int rewrites = 0;
        ino_t inode = before;
        qint64 lastCpu = hall::bench::ThreadCpuNs();
        hall::bench::TurnWatch *watch = nullptr;
        const auto holdWriter = [&lock, &db] {
            lock = std::make_unique<hall::test::LockHolder>(db.Settings(), 600s);
        };
        QObject::connect(&pending.Notices(), &hall::PendingNotices::ReportTaken, [&] {
            if (phase == Phase::Storing && pending.Count() <= kWaitingAtUpkeep + kSettleBefore) {
                phase = Phase::Settling;
                holdWriter();
            } else if (phase == Phase::Storing2 && pending.Count() <= kWaitingAtUpkeep) {
                // This turn took the report that starts the upkeep: counted at the next tick.
                phase = Phase::Upkeep;
                waitingAtUpkeep = pending.Count();
                windowFrom = watch->clock.nsecsElapsed();
                holdWriter();
            }
        });
        hall::bench::TurnWatch turns([&] {
            const qint64 cpu = hall::bench::ThreadCpuNs();
            const qint64 turnCpu = cpu - lastCpu;
            lastCpu = cpu;
            const ino_t now = Inode(journal);
            rewrites += now != inode ? 1 : 0;
            inode = now;
            if (phase == Phase::Settling) {
                settledTicks = pending.Count() == lastCount ? settledTicks + 1 : 0;
                lastCount = pending.Count();
                if (settledTicks >= kSettledTicks) {
                    lock->Release();
                    phase = Phase::Storing2;
                }
            } else if (phase == Phase::Upkeep) {
                upkeepTurn = std::max(upkeepTurn, watch->lastTurn);
                upkeepTurnCpu = std::max(upkeepTurnCpu, turnCpu);
                if (now != before) {
                    upkeepNs = watch->clock.nsecsElapsed() - windowFrom;
                    lock->Release();
                    phase = Phase::Rest;
                }
            }
        });
        watch = &turns;
        lock->Release();
        const bool stored =
            hall::WaitUntil([&pending] { return !pending.Waiting(); }, QDeadlineTimer(600s),
                            &pending.Notices(), &hall::PendingNotices::ReportTaken) &&
            QFile(journal).size() == 0;
        turns.Report(state);
        state.counters["upkeep_turn_ms"] = static_cast<double>(upkeepTurn) / 1e6;
        state.counters["upkeep_turn_cpu_ms"] = static_cast<double>(upkeepTurnCpu) / 1e6;
        state.counters["upkeep_ms"] = static_cast<double>(upkeepNs) / 1e6;
        state.counters["waiting_at_upkeep"] = waitingAtUpkeep;
        state.counters["rewrites"] = rewrites;
        state.counters["stored"] = stored && phase == Phase::Rest ? 1 : 0;
        pending.StopWriter();
        db.CloseDatabase();
    }
}
BENCHMARK(BM_TheJournalsUpkeepUnderARunningHall)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
