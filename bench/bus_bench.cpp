// Cost of the bus: CPU per exchange with an instantly answering emulated unit, and CPU
// used while waiting on a silent unit (target: well under 1% of a core).
#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/busport.h"
#include "engine/bus/framereceiver.h"

#include "bench/cputime.h"
#include "tests/support/busemulator.h"

#include <benchmark/benchmark.h>

#include <chrono>

using hall::test::Answer;
using hall::test::BusEmulator;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

using hall::bench::ProcessCpuSeconds;

void BM_ExchangeWithAnsweringUnit(benchmark::State &state)
{
    BusEmulator emulator;
    // Every frame gets the reply "0.0000" at once, so the time measured is the bus's own work.
    emulator.AddUnit(1, UnitKind::CounterKeypad).SetResponder([](const auto &) {
        return Answer::Reply("0.0000");
    });
    hall::BusPort port;
    // The emulator's device is opened at 9600 baud; without it the benchmark skips with an error.
    if (!port.OpenPort({emulator.DevicePath(), "9600"})) {
        state.SkipWithError("port did not open");
        return;
    }
    hall::Bus bus(port);
    QByteArray reply;
    int64_t failed = 0;
    for (auto _ : state) {
        if (!bus.SendCommand(1, 'Q', "0000", reply, hall::kCommandTimeout, 1))
            ++failed;
    }
    // Counts the exchanges that SendCommand reported as failed, reported as a counter so that
    // failures do not hide behind fast iterations.
    state.counters["failed"] = static_cast<double>(failed);
}
// Real time: most of an exchange is spent waiting for the peer; CPU time is the cost.
BENCHMARK(BM_ExchangeWithAnsweringUnit)->Unit(benchmark::kMicrosecond);

void BM_WaitOnSilentUnit(benchmark::State &state)
{
    BusEmulator emulator;
    emulator.AddUnit(1, UnitKind::CounterKeypad).SetResponder([](const auto &) {
        return Answer::Silent();
    });
    hall::BusPort port;
    if (!port.OpenPort({emulator.DevicePath(), "9600"})) {
        state.SkipWithError("port did not open");
        return;
    }
    hall::Bus bus(port);
    QByteArray reply;
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        // The unit never answers, so each call waits until the 5-second deadline.
        const bool answered = bus.SendCommand(1, 'Q', "0000", reply, 5s, 1);
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        if (answered) {
            state.SkipWithError("the silent unit answered");
            break;
        }
        // Process CPU over the wait divided by the 5 s deadline: 0.01 s of CPU gives 0.2% of a
        // core.
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / 5.0;
    }
}
// One iteration is enough, and each costs 5 s of real time.
BENCHMARK(BM_WaitOnSilentUnit)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReceiverFeed(benchmark::State &state)
{
    const QByteArray frame = hall::BuildCommandFrame(32, '1', 'Q', "1000/0000");
    hall::FrameReceiver receiver;
    // The same frame is fed again and again to one receiver; DoNotOptimize keeps Feed's result
    // from being dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(receiver.Feed(frame));
    // Bytes per second come from the frame size times the iteration count.
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_ReceiverFeed);

} // namespace
