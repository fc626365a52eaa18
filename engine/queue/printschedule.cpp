// The issuing windows of the printing schedule.
#include "engine/queue/printschedule.h"

#include <cstddef>

namespace hall {

namespace {

// Both ends count as inside, so a moment equal to AMend or PMstart is still in a window.
bool Within(int32_t t, int32_t from, int32_t to)
{
    return from <= t && t <= to;
}

} // namespace

IssuingState ScheduleAt(const PrintSchedule &schedule, int weekday, int32_t seconds,
                        bool afterMorning)
{
    // The weekday is folded into 0..6 even when negative or large: -1 gives (-1 % 7 + 7) % 7 = 6,
    // Saturday; 8 gives 1.
    const auto &day = schedule.ScheduleTimes[static_cast<std::size_t>(
        (weekday % kScheduleDays + kScheduleDays) % kScheduleDays)];
    if (Within(seconds, day[kAMstart], day[kAMend]) || Within(seconds, day[kPMstart], day[kPMEnd]))
        return {false, false, false};
    if (schedule.PrintAfterMorning && Within(seconds, day[kAMend], day[kPMstart]))
        return {false, true, false};
    // Closed: the caller's mark passes through unchanged.
    return {true, afterMorning, true};
}

} // namespace hall
