// What the benchmarks of the event-loop programs share: a clock moved on by hand, and the
// CPU time of the whole process.
#pragma once

#include "engine/shared/clock.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <chrono>
#include <cstdint>

namespace hall {
struct HallTables;
struct RunState;
namespace test {
class BusEmulator;
}
} // namespace hall

namespace hall::bench {

// A clock the benchmark moves on by hand, so every unit (and client) is due at each walk.
class SteppedClock final : public Clock
{
public:
    QDateTime Now() const override { return m_now; }
    std::chrono::milliseconds Elapsed() const override { return m_elapsed; }
    void Advance(std::chrono::milliseconds by);

private:
    QDateTime m_now{QDate(2026, 4, 5), QTime(9, 0)};
    std::chrono::milliseconds m_elapsed{0};
};

// The hall the main-loop benchmarks run on: one service and `units` bus counter keypads at
// addresses 1..units, each in the scan plan and emulated on `emulator`; the queue started and
// the date broadcast kept out of the measurement.
void AddKeypadHall(HallTables &tables, RunState &run, test::BusEmulator &emulator, int16_t units);

// The longest gap between two frames the units on `emulator` heard, on a monotonic clock,
// over a phase that Start begins: a gap counts in the phase it ends in, and the one still
// open when Longest is asked counts too.
class BusGaps
{
public:
    explicit BusGaps(test::BusEmulator &emulator);
    ~BusGaps();
    BusGaps(const BusGaps &) = delete;
    BusGaps &operator=(const BusGaps &) = delete;

    void Start();
    // Milliseconds.
    qint64 Longest() const;

private:
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
    bool m_measuring = false;
    QMetaObject::Connection m_frames;
};

// User and system CPU seconds of the process so far.
double ProcessCpuSeconds();

} // namespace hall::bench
