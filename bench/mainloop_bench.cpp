// The main loop with 30 keypads on the emulated bus and 32 connected software counters:
// CPU of one pass when every client and a unit are due, with the readings of the time of
// day it makes, and CPU of the whole process (emulated units and clients included) while
// the hall idles for 60 s with its units answering in real line time at 9600 baud (target:
// under 2% of a core), for the main program and for the later build with one object that
// neither loop serves (type 8). And the cost of one reading of the system's time of day.
#include "bench/benchsupport.h"
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/wait.h"
#include "engine/vni/univni.h"
#include "mainapp/clientserver.h"
#include "mainapp/mainloop.h"
#include "tests/support/busemulator.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using hall::test::BusEmulator;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

constexpr int kUnits = 30;
constexpr int kClients = hall::kClientSlots;
constexpr int16_t kFirstClientNumber = 101;

using hall::bench::ProcessCpuSeconds;
using hall::bench::SteppedClock;

// The stepped clock, counting the readings of the time of day.
class CountingClock final : public hall::Clock
{
public:
    QDateTime Now() const override
    {
        ++reads;
        return stepped.Now();
    }
    std::chrono::milliseconds Elapsed() const override { return stepped.Elapsed(); }
    int MSecsOfDay() const override
    {
        ++reads;
        return stepped.MSecsOfDay();
    }

    SteppedClock stepped;
    mutable int64_t reads = 0;
};

// 30 keypads at addresses 1..30 in the scan plan and 32 software counters numbered from
// 101, all serving one service with a few tickets waiting; every counter's client
// connected and registered; the main loop over them.
struct BusyHall
{
    explicit BusyHall(const hall::Clock &clock, hall::Program program = hall::Program::Orvin)
        : db(dir.path(), clock)
    {
        engine.profile = hall::MakeProgramProfile(program);
        hall::SqlLogin login;
        opened = db.OpenDatabase(login, nullptr);
        hall::HallTables &t = *tables;
        t.ServiceCount = 1;
        t.QServices[0].q_Id = 1;
        t.QServices[0].q_Number = 1;
        for (int16_t n = 1; n <= 5; ++n) {
            hall::TicketItem item;
            item.TicketNo = n;
            hall::RingEnqueue(item, t.QServices[0].NormalQ);
        }
        for (int16_t i = 0; i < kUnits + kClients; ++i) {
            hall::QObject &object = t.QObjects[i];
            const bool client = i >= kUnits;
            object.d_id = i + 1;
            object.d_Number = client ? static_cast<int16_t>(kFirstClientNumber + i - kUnits)
                                     : static_cast<int16_t>(i + 1);
            object.d_Address = static_cast<uint8_t>(client ? 100 + i : i + 1);
            object.d_Type = client ? hall::DeviceType::NetCounter : hall::DeviceType::BusCounter;
            object.SvcCount = 1;
            object.SvcList[0] = 0;
            if (!client) {
                emulator.AddUnit(i + 1, UnitKind::CounterKeypad);
                t.ScanPlan.push_back(i);
            }
        }
        t.QObjectCount = kUnits + kClients;
        if (program == hall::Program::Orvinsql) {
            hall::QObject &unserved = t.QObjects[t.QObjectCount];
            unserved.d_id = t.QObjectCount + 1;
            unserved.d_Number = 200;
            unserved.d_Address = 250;
            unserved.d_Type = hall::DeviceType::NoHandling;
            ++t.QObjectCount;
        }
        t.ScanPlanCount = kUnits;
        run.QueueStarted = true;
        run.ClockCountdown = 10'000; // no date broadcast in the measurement
        opened = opened && port.OpenPort({emulator.DevicePath(), "9600"}) && server.NetInit();
        for (int c = 0; c < kClients && opened; ++c) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QStringLiteral("127.0.0.1"), server.ServerPort());
            // The later build names the workstation with four hex digits, the main one two.
            const int digits = engine.profile.fourDigitWorkstations ? 4 : 2;
            const QByteArray number = QByteArray::number(kFirstClientNumber + c, 16)
                                          .toUpper()
                                          .rightJustified(digits, '0');
            socket->write("A" + number + "bench||");
            clients.push_back(std::move(socket));
        }
        opened = opened &&
                 hall::WaitUntil([this] { return RegisteredClients() == kClients; },
                                 QDeadlineTimer(10s), &server, &hall::ClientServer::ClientsChanged);
    }

    int RegisteredClients() const
    {
        int n = 0;
        for (int i = 1; i <= hall::kClientSlots; ++i)
            n += tables->ClientTable[i].Registered ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    hall::Database db;
    BusEmulator emulator;
    hall::BusPort port;
    hall::Bus bus{port};
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::SystemOptions options;
    hall::UniVniTable uni;
    hall::QueueEngine engine{*tables, run, options, bus, db, db.clock(), nullptr, {}};
    hall::ClientServer server{engine, uni, hall::PeerAllowList{}, 0};
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    bool opened = false;
};

void BM_MainLoopPassWithEverythingDue(benchmark::State &state)
{
    CountingClock clock;
    BusyHall hall(clock);
    if (!hall.opened) {
        state.SkipWithError("the database, the port or a client did not open");
        return;
    }
    hall::MainLoop loop(hall.engine, {nullptr, &hall.server, &hall.port, {}, {}});
    loop.Start();
    const int64_t readsBefore = clock.reads;
    for (auto _ : state) {
        clock.stepped.Advance(250ms); // the clients and the next unit of the walk are due
        loop.Pass();
    }
    loop.Stop();
    state.counters["time_of_day_reads_per_pass"] =
        static_cast<double>(clock.reads - readsBefore) / static_cast<double>(state.iterations());
}
// CPU time is the cost: 32 status checks, one keypad exchange over the pseudo-terminal.
BENCHMARK(BM_MainLoopPassWithEverythingDue)->Unit(benchmark::kMicrosecond);

// What one reading of the time of day costs the hall's thread on the system's clock, as
// the passes make them (SecondsOfDay).
void BM_SystemClockTimeOfDay(benchmark::State &state)
{
    const hall::Clock &clock = hall::DefaultClock();
    for (auto _ : state)
        benchmark::DoNotOptimize(clock.SecondsOfDay());
}
BENCHMARK(BM_SystemClockTimeOfDay)->Unit(benchmark::kNanosecond);

// Argument 0: the main program; 1: the later build with an unserved object.
void BM_IdleHallForAMinute(benchmark::State &state)
{
    BusyHall hall(hall::DefaultClock(),
                  state.range(0) == 0 ? hall::Program::Orvin : hall::Program::Orvinsql);
    if (!hall.opened) {
        state.SkipWithError("the database, the port or a client did not open");
        return;
    }
    hall.emulator.SetPacing(9600);
    for (auto _ : state) {
        hall::MainLoop loop(hall.engine, {nullptr, &hall.server, &hall.port, {}, {}});
        const qsizetype framesBefore = hall.emulator.Frames().size();
        const double cpuBefore = ProcessCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        loop.Start();
        QEventLoop events;
        QTimer::singleShot(60s, &events, &QEventLoop::quit);
        events.exec();
        loop.Stop();
        const double seconds = elapsed.elapsed() / 1000.0;
        state.counters["cpu_percent_of_core"] = 100.0 * (ProcessCpuSeconds() - cpuBefore) / seconds;
        state.counters["polls_per_second"] =
            static_cast<double>(hall.emulator.Frames().size() - framesBefore) / seconds;
    }
}
BENCHMARK(BM_IdleHallForAMinute)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
