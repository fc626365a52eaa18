// What the benchmarks of the event-loop programs share: a clock moved on by hand, and the
// CPU time of the whole process.
#pragma once

#include "engine/shared/clock.h"

#include <chrono>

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

// User and system CPU seconds of the process so far.
double ProcessCpuSeconds();

} // namespace hall::bench
