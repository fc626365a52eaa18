// The event loop's longest turn while a benchmark runs: the longest gap between two ticks
// of a 1 ms timer, less the 1 ms, and the most CPU time of the calling thread between two
// ticks (which other load on the machine does not inflate).
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace benchmark {
class State;
}

namespace hall::bench {

// CPU time of the calling thread: a turn's own work, whatever else the machine runs.
qint64 ThreadCpuNs();

// Ticks from its making until Report. `onTick` runs at each tick besides, after the turn
// that ended is counted (LastTurn).
struct TurnWatch
{
    explicit TurnWatch(std::function<void()> onTick = {});
    // Sets longest_turn_ms and longest_turn_cpu_ms; the ticks stop.
    void Report(benchmark::State &state);

    QElapsedTimer clock;
    QTimer tick;
    qint64 lastTick = 0;
    qint64 lastTurn = 0; // ns, the turn that ended at this tick
    qint64 longestTurn = 0;
    qint64 lastTickCpu = 0;
    qint64 longestTurnCpu = 0;
};

} // namespace hall::bench
