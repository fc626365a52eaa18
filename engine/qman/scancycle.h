// The engine's heartbeat: the walk over the scan plan that serves every bus unit at most
// every 0.2 s, hands the calls to the announcer after each one, and broadcasts the date
// and time at most every 10 s; and the one-second countdown of the per-object timers.
//
// A walk is taken in steps, each serving at most one due unit, with a return to the event
// loop between steps (the main loop's pass takes one step), so window events and client
// messages are handled between units and never queue for a whole walk. A step never runs
// inside a wait (a timer fires inside every wait) nor while the bus is in use or another
// step or main-loop pass runs.
#pragma once

#include <chrono>
#include <cstdint>

namespace hall {

class Clock;
struct QueueEngine;

// A unit is served again only when more than this has passed since its last service.
inline constexpr float kPollSpacingSeconds = 0.2f;
// True when an object stamped at `lastPoll` is due again at `now` (both seconds of the day,
// as QObject::LastPoll keeps them): more than kPollSpacingSeconds apart. After midnight the
// difference is large, so the first walk of a day serves every unit.
bool PollSpacingPassed(float lastPoll, float now);

// Time from the clock's time of day until PollSpacingPassed holds for `lastPoll`, to the
// millisecond: computed on the same single-precision seconds the check reads, whose step
// near the end of a day is about 8 ms, so a timer set to it never fires before the object
// is due. 0 when it is due now.
std::chrono::milliseconds TimeUntilSpacingPassed(float lastPoll, const Clock &clock);

// One-second ticks between two date and time broadcasts, and the pause after one.
inline constexpr int16_t kClockBroadcastTicks = 10;
inline constexpr int kClockBroadcastPauseMs = 120;

enum class ScanStep {
    Skipped,   // not now: inside a wait, the bus in use, or a step or pass running
    Served,    // one unit was served (or, dead, took its turn)
    WalkEnded, // the walk reached its end (the broadcast went out when due)
};

// True when a scan step may start now.
bool ScanStepAllowed(const QueueEngine &e);

// One step of the walk from RunState::ScanPosition: serves the next due unit, or, at the
// end of the plan (or when the queue stopped or the program ends), ends the walk with the
// date and time broadcast "U" + clock7 when ClockCountdown is 0. The dispenser taking a
// form upload (RunState::UploadTarget) is passed by, and the broadcast waits for the
// upload's end.
ScanStep ScanCycle(QueueEngine &e);

// Time until the next unit of the plan is due; 0 when one is due now. At most a second,
// so a due broadcast never waits long when the plan is empty.
std::chrono::milliseconds TimeUntilNextDue(const QueueEngine &e);

// Once a second: every object's KeyDelay and HubStatusDelay, and ClockCountdown, down by 1
// while above 0.
void TickQObjectTimers(QueueEngine &e);

} // namespace hall
