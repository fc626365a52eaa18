// Cost of the engine's heartbeat and of a key: CPU of one scan walk over 30 instantly
// answering keypads; and the time from a keypad's Next reply arriving to its "H" frame
// going out, with durable commits and without them (SQLite synchronous=OFF: software time
// only). The main loop driving the scan at line speed is measured in bench_mainloop.
#include "bench/benchsupport.h"
#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/engine.h"
#include "engine/qman/scancycle.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketring.h"
#include "engine/shared/clock.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/db/seededhall.h"
#include "tests/support/busemulator.h"
#include "tests/support/memorylink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using hall::test::BusEmulator;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

constexpr int kUnits = 30;

using hall::bench::SteppedClock;

// 30 keypads at addresses 1..30 on the emulated bus, all in the scan plan, and an engine
// over them with an empty database.
struct KeypadHall
{
    explicit KeypadHall(const hall::Clock &clock) : db(dir.path(), clock)
    {
        hall::SqlLogin login;
        opened = db.OpenDatabase(login, nullptr);
        for (int16_t i = 0; i < kUnits; ++i) {
            emulator.AddUnit(i + 1, UnitKind::CounterKeypad);
            hall::QObject &unit = tables->QObjects[i];
            unit.d_id = i + 1;
            unit.d_Number = i + 1;
            unit.d_Address = static_cast<uint8_t>(i + 1);
            tables->ScanPlan.push_back(i);
        }
        tables->QObjectCount = kUnits;
        tables->ScanPlanCount = kUnits;
        run.QueueStarted = true;
        run.ClockCountdown = 10'000; // no date broadcast in the measurement
        opened = opened && port.OpenPort({emulator.DevicePath(), "9600"});
    }

    QTemporaryDir dir;
    hall::Database db;
    BusEmulator emulator;
    hall::BusPort port;
    hall::Bus bus{port};
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::SystemOptions options;
    bool opened = false;
};

void BM_ScanWalkOver30AnsweringUnits(benchmark::State &state)
{
    SteppedClock clock;
    KeypadHall hall(clock);
    if (!hall.opened) {
        state.SkipWithError("the database or the port did not open");
        return;
    }
    hall::QueueEngine engine{*hall.tables, hall.run, hall.options, hall.bus,
                             hall.db,      clock,    nullptr,      {}};
    int64_t served = 0;
    for (auto _ : state) {
        clock.Advance(250ms);
        while (hall::ScanCycle(engine) == hall::ScanStep::Served)
            ++served;
    }
    state.counters["units_per_walk"] =
        benchmark::Counter(static_cast<double>(served), benchmark::Counter::kAvgIterations);
}
// CPU time is the cost; real time is mostly the pseudo-terminal's round trips.
BENCHMARK(BM_ScanWalkOver30AnsweringUnits)->Unit(benchmark::kMicrosecond);

// How a key's ticket work is kept.
enum class KeyWrite {
    Unsynced, // on the hall's thread, SQLite synchronous=OFF
    Durable,  // on the hall's thread, durable commits
    Journal,  // the journal's durable append on the hall's thread, the writer's thread storing
};

// Counter 1 of the seeded hall on an in-memory line: its poll is answered with Next at
// once, and the time until the "H" frame is written is measured.
void BM_NextKeyToDisplay(benchmark::State &state)
{
    const auto mode = static_cast<KeyWrite>(state.range(0));
    QTemporaryDir dir;
    hall::Database db(dir.path(), hall::DefaultClock());
    hall::SqlLogin login;
    if (!db.OpenDatabase(login, nullptr)) {
        state.SkipWithError("the database did not open");
        return;
    }
    if (mode == KeyWrite::Unsynced)
        QSqlQuery(db.Connection()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
    bool seeded = true;
    hall::test::SeedHall([&db, &seeded](const QString &sql, const QVariantList &values) {
        QSqlQuery query(db.Connection());
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        seeded = query.exec() && seeded;
    });
    auto tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::SystemOptions options;
    if (!seeded || !hall::test::LoadHall(db, *tables, options) ||
        (mode == KeyWrite::Journal &&
         !db.Pending().UseJournal(
             QDir(dir.path()).filePath(QLatin1String(hall::kPendingJournalName))))) {
        state.SkipWithError("the hall did not load");
        return;
    }
    hall::test::MemoryLink link;
    hall::Bus bus(link);
    hall::QueueEngine engine{*tables, run, options, bus, db, hall::DefaultClock(), nullptr, {}};
    // The writer's last reports go to the engine's tickets: the database closes first.
    const auto closeFirst = qScopeGuard([&db] { db.CloseDatabase(); });

    QElapsedTimer clock;
    clock.start();
    qint64 replyAt = 0;
    qint64 shownAt = 0;
    link.SetOnWrite([&](const QByteArray &bytes) {
        if (bytes.size() < 6 || bytes.at(0) != hall::kStx)
            return;
        const char letter = bytes.at(5);
        const QByteArray reply =
            hall::BuildCommandFrame(1, bytes.at(2), letter, letter == 'Q' ? "0e0000" : "");
        if (letter == 'H')
            shownAt = clock.nsecsElapsed();
        QTimer::singleShot(0, &link, [&, reply, letter] {
            if (letter == 'Q')
                replyAt = clock.nsecsElapsed();
            link.Inject(reply);
        });
    });
    const int32_t serviceId = tables->QServices[hall::test::seeded::A].q_Id;
    int16_t ticketNo = 0;
    for (auto _ : state) {
        ticketNo = static_cast<int16_t>(ticketNo % 9999 + 1);
        hall::TicketItem t;
        t.TicketNo = ticketNo;
        t.SvcIdx = hall::test::seeded::A;
        t.TicketDBID = hall::RecordAddTicket(engine, ticketNo, static_cast<int16_t>(serviceId), 0,
                                             0, ";01", 0, false);
        hall::RingEnqueue(t, tables->QServices[hall::test::seeded::A].NormalQ);
        if (!hall::PollCounter(engine, hall::test::seeded::Counter1) || shownAt < replyAt) {
            state.SkipWithError("the key was not shown");
            return;
        }
        state.SetIterationTime((shownAt - replyAt) / 1e9);
    }
    constexpr const char *kLabels[] = {"synchronous=OFF", "durable commits",
                                       "journal synced, writer thread"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_NextKeyToDisplay)
    ->Arg(int(KeyWrite::Journal))
    ->Arg(int(KeyWrite::Durable))
    ->Arg(int(KeyWrite::Unsynced))
    ->ArgNames({"write"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
