// Cost of a restart's rebuild with a full hall: InitQman (services, units, directions,
// scan plan), RestoreTickets and every counter's current ticket (RestoreCounterTicket), as
// the start routine runs them, over 10,000 waiting tickets of 30 services at 40 counters
// (a tenth of them passed back into their queue with a place of their own, a tenth
// transferred to a counter, every counter serving one). Target: under 1 s of restore work
// on each engine. PostgreSQL runs on the server named by HALL_TEST_PG_HOST/PORT/USER
// (scripts/pg-test-server.sh start); the work only reads, so its fsync does not matter.
//
// BM_JournalReplay: a start that finds 10,000 or 50,000 new tickets in the pending-work
// journal, none of them stored (the database was away), and writes them before the hall is
// served (PendingWork::UseJournal). Target: under 2 s and under 10 s on each engine, growing
// with the tickets, not their square.
#include "bench/benchdb.h"
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/schema.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/systemoptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

enum class Engine { Sqlite, Postgresql };

constexpr int kServices = 30;
constexpr int kCounters = 40;
constexpr int kWaiting = 10'000;
constexpr int kPassedEvery = 10;      // one ticket in ten was passed back
constexpr int kTransferredEvery = 10; // one in ten (offset by 5) waits at a counter

// The hall and its day, written in one transaction with bound values.
bool FillHall(hall::Database &db)
{
    hall::DbWork work(db, "FillHall");
    for (int s = 1; s <= kServices; ++s)
        work.Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_Series",
                                        "q_Limit", "q_route", "q_On", "q_Name", "q_Button",
                                        "q_disablenewticket")
                                    VALUES (?, ?, ?, 0, 0, 1, ?, ?, 0))"),
                  {s, s, s * 100, QStringLiteral("Service %1").arg(s), 64 + s});
    for (int c = 1; c <= kCounters; ++c) {
        work.Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type",
                                        "d_name", "d_Number", "d_VoiceLocal", "d_HubId",
                                        "LastInfo") VALUES (?, 1, ?, 0, ?, ?, 1, 0, ?))"),
                  {c, c, QStringLiteral("Counter %1").arg(c), c, QString::number(c)});
        work.Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id",
                                        "q_priority") VALUES (?, ?, ?, 1))"),
                  {c, c, (c - 1) % kServices + 1});
        work.Exec(QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                                    VALUES (?, 0, ?))"),
                  {c, c});
    }
    const QDateTime start = hall::DefaultClock().Now().addSecs(-3600);
    // The first kCounters rows are the counters' current tickets (called); the rest wait.
    for (int i = 1; i <= kCounters + kWaiting; ++i) {
        const int s = (i - 1) % kServices + 1;
        const bool current = i <= kCounters;
        const bool passed = !current && i % kPassedEvery == 0;
        const bool atCounter = !current && i % kTransferredEvery == 5;
        work.Exec(QStringLiteral(R"(INSERT INTO "rData" ("ID", "TicketNo", "ServiceId", "DisplayId",
                                  "DateTime", "DateTimeFinish", "Announced", "Action", "Flags",
                                  "ticketFlag", "ticketChain", "Passes", "QueueOrder",
                                  "QueueId")
                              VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?))"),
                  {i, i % 9999 + 1, s,
                   current     ? i
                   : atCounter ? i % kCounters + 1
                               : 0,
                   start.addMSecs(i * 100), passed ? QVariant(start.addMSecs(i * 200)) : QVariant(),
                   current ? 1 : 0, passed ? 2 : 0, atCounter ? 1 : 0,
                   QStringLiteral(";%1").arg(s, 2, 10, QLatin1Char('0')), passed ? 1 : 0,
                   passed ? QVariant(i - 0.5) : QVariant(), passed ? QVariant(s) : QVariant()});
    }
    return work.Commit() && hall::SyncIdentity(db, "rData");
}

void BM_RestartRebuild(benchmark::State &state, Engine engine)
{
    QTemporaryDir dir;
    hall::Database db(dir.path(), hall::DefaultClock());
    hall::SqlLogin login;
    QString pgName;
    if (engine == Engine::Postgresql) {
        if (!bench::HasPgServer()) {
            state.SkipWithError("HALL_TEST_PG_HOST not set (scripts/pg-test-server.sh start)");
            return;
        }
        pgName = QStringLiteral("hall_bench_restore_%1").arg(QCoreApplication::applicationPid());
        bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(pgName));
        if (!bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(pgName))) {
            state.SkipWithError("the benchmark database could not be created");
            return;
        }
        login = bench::PgLogin(pgName);
    }
    if (!db.OpenDatabase(login, nullptr) || !FillHall(db)) {
        state.SkipWithError("the hall could not be written");
        return;
    }
    hall::BusPort port; // never opened: the rebuild does not touch the bus
    hall::Bus bus{port};
    hall::SystemOptions options;
    int restored = 0;
    for (auto _ : state) {
        auto tables = std::make_unique<hall::HallTables>();
        hall::RunState run;
        // Made on the heap: g++ 12 at -O2 takes the engine's seams on the stack, destroyed at
        // the loop's break, for maybe uninitialised.
        const std::unique_ptr<hall::QueueEngine> engine(new hall::QueueEngine{
            *tables, run, options, bus, db, hall::DefaultClock(), nullptr, {}});
        hall::QueueEngine &e = *engine;
        int16_t next = 0;
        if (!hall::InitQman(e) || !hall::RestoreTickets(e, next)) {
            state.SkipWithError("the rebuild failed");
            break;
        }
        run.GlobalTicketNo = next;
        for (int16_t q = 0; q < tables->QObjectCount; ++q)
            tables->QObjects[q].CurTicket = hall::RestoreCounterTicket(e, tables->QObjects[q].d_id);
        restored = 0;
        for (int16_t s = 0; s < tables->ServiceCount; ++s)
            restored += tables->QServices[s].NormalQ.Count + tables->QServices[s].EmergencyQ.Count;
        for (int16_t q = 0; q < tables->QObjectCount; ++q)
            restored +=
                tables->QObjects[q].NormalQ.Count + (tables->QObjects[q].CurTicket.TicketNo > 0);
        benchmark::DoNotOptimize(tables);
    }
    if (restored != kWaiting + kCounters)
        state.SkipWithError("not every ticket came back");
    state.counters["tickets"] = restored;
    db.CloseDatabase();
    if (!pgName.isEmpty())
        bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(pgName));
}

// A journal of `tickets` new tickets of 30 services, one work, none of it stored.
bool WriteJournal(const QString &path, int tickets)
{
    const QDateTime start = hall::DefaultClock().Now().addSecs(-3600);
    std::vector<hall::TicketEvent> events;
    events.reserve(size_t(tickets));
    for (int i = 0; i < tickets; ++i) {
        hall::TicketEvent add;
        add.when = start.addMSecs(i * 50);
        add.ticket = -1 - i;
        add.ticketNo = int16_t(i % 9999 + 1);
        add.serviceId = i % kServices + 1;
        add.text = QByteArray(";") + QByteArray::number(add.serviceId).rightJustified(2, '0');
        add.workKey = 0x5eed;
        add.workSeq = i + 1;
        events.push_back(add);
    }
    QByteArray error;
    return hall::WorkJournal(path).Append(events, error);
}

void BM_JournalReplay(benchmark::State &state, Engine engine)
{
    const int tickets = int(state.range(0));
    if (engine == Engine::Postgresql && !bench::HasPgServer()) {
        state.SkipWithError("HALL_TEST_PG_HOST not set (scripts/pg-test-server.sh start)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = std::make_unique<hall::Database>(dir.path(), hall::DefaultClock());
        hall::SqlLogin login;
        QString pgName;
        if (engine == Engine::Postgresql) {
            pgName = QStringLiteral("hall_bench_replay_%1").arg(QCoreApplication::applicationPid());
            bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(pgName));
            if (!bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(pgName))) {
                state.SkipWithError("the benchmark database could not be created");
                return;
            }
            login = bench::PgLogin(pgName);
        }
        const QString journal = QDir(dir.path()).filePath(QLatin1String(hall::kPendingJournalName));
        if (!db->OpenDatabase(login, nullptr) || !WriteJournal(journal, tickets)) {
            state.SkipWithError("the database or the journal could not be made");
            return;
        }
        state.ResumeTiming();
        const bool stored = db->Pending().UseJournal(journal);
        state.PauseTiming();
        int rows = -1;
        {
            hall::DbWork work(*db, "CountRows");
            if (work.Exec(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")) && work.Query().next())
                rows = work.Query().value(0).toInt();
            if (!work.Commit())
                rows = -1;
        }
        db->Pending().StopWriter();
        db->CloseDatabase();
        db.reset();
        if (!pgName.isEmpty())
            bench::PgAdmin(
                QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(pgName));
        if (!stored || rows != tickets) {
            state.SkipWithError("the journal's tickets were not all stored");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["tickets"] = tickets;
}

} // namespace

BENCHMARK_CAPTURE(BM_JournalReplay, sqlite, Engine::Sqlite)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_JournalReplay, postgresql, Engine::Postgresql)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RestartRebuild, sqlite, Engine::Sqlite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RestartRebuild, postgresql, Engine::Postgresql)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
