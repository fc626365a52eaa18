// The ticket printing schedule: each weekday's morning and afternoon issuing windows and
// the switches of [SCHEDULE], and what they say at a moment. Plain logic, no clock or file.
#pragma once

#include <array>
#include <cstdint>

namespace hall {

// The columns of a weekday's row, in the order of its keys.
enum ScheduleColumn : int { kAMstart = 0, kAMend = 1, kPMstart = 2, kPMEnd = 3 };
inline constexpr int kScheduleDays = 7;                    // weekday 0 = Sunday .. 6 = Saturday
inline constexpr int32_t kDefaultShutDownTime = 18 * 3600; // 18:00:00

struct PrintSchedule
{
    // Seconds of the day, per weekday: AMstart, AMend, PMstart, PMEnd. Midnight until the
    // schedule is loaded.
    std::array<std::array<int32_t, 4>, kScheduleDays> ScheduleTimes{};
    bool UseScheduler = false;
    bool PrintAfterMorning = false;
    // Loaded and kept for the windows; the hall does nothing with them.
    bool PrintDisableOnPaused = false;
    bool AutoPower = false;
    int32_t PowerStart = 0;
    int32_t PowerEnd = 0;
    // The daily power-off of the later build: on, and its time (seconds of the day).
    bool AutoShutDown = false;
    int32_t ShutDownTime = kDefaultShutDownTime;
};

// Issuing at one moment.
struct IssuingState
{
    bool inhibited = false;    // IssuingInhibited
    bool afterMorning = false; // AfterMorningMark
    bool report = false;       // the state the kiosks are to know: issuing closed
};

// The state at second `seconds` of weekday `weekday` (0 Sunday), the scheduler being on.
// Inside a window (both ends included; the morning first) issuing is open and the mark
// cleared. Between AMend and PMstart with PrintAfterMorning it is open with the mark.
// Otherwise it is closed, and the mark keeps `afterMorning`, its value until now.
IssuingState ScheduleAt(const PrintSchedule &schedule, int weekday, int32_t seconds,
                        bool afterMorning);

} // namespace hall
