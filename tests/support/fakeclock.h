// A clock the test sets and steps: time of day and monotonic time move only when told.
#pragma once

#include "engine/shared/clock.h"

namespace hall::test {

class FakeClock final : public Clock
{
public:
    // Starts at 2026-12-07 09:00:00 (a Monday, the 7th of the month).
    FakeClock();
    explicit FakeClock(const QDateTime &start);

    QDateTime Now() const override { return m_now; }
    std::chrono::milliseconds Elapsed() const override { return m_elapsed; }

    // Sets the time of day; monotonic time does not move (the wall clock was set).
    void SetNow(const QDateTime &now) { m_now = now; }
    // Time passes: both clocks move on, across midnight if it comes.
    void Advance(std::chrono::milliseconds by);

private:
    QDateTime m_now;
    std::chrono::milliseconds m_elapsed{1'000'000};
};

} // namespace hall::test
