// The event loop's longest turn, measured by a 1 ms timer's ticks.
#include "bench/turnwatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace hall::bench {

qint64 ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

TurnWatch::TurnWatch(std::function<void()> onTick)
{
    clock.start();
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [this, onTick = std::move(onTick)] {
        const qint64 now = clock.nsecsElapsed();
        // The gap since the previous tick, less the timer's 1 ms period; the first tick, with no
        // earlier one, counts 0. Ticks at 5.0 ms and 7.3 ms give a 1.3 ms turn.
        lastTurn = lastTick != 0 ? now - lastTick - 1'000'000 : 0;
        longestTurn = std::max(longestTurn, lastTurn);
        lastTick = now;
        const qint64 cpu = ThreadCpuNs();
        // As with the wall-clock gap, CPU time is compared only from the second tick on.
        if (lastTickCpu != 0)
            longestTurnCpu = std::max(longestTurnCpu, cpu - lastTickCpu);
        lastTickCpu = cpu;
        if (onTick)
            onTick();
    });
    tick.start(1);
}

void TurnWatch::Report(benchmark::State &state)
{
    tick.stop();
    // Nanoseconds become milliseconds: 1,300,000 ns reports as 1.3.
    state.counters["longest_turn_ms"] = static_cast<double>(longestTurn) / 1e6;
    state.counters["longest_turn_cpu_ms"] = static_cast<double>(longestTurnCpu) / 1e6;
}

} // namespace hall::bench
