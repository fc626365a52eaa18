// The scan walk and the per-object timers.
#include "engine/qman/scancycle.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/unitclock.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/engine.h"
#include "engine/qman/hubcommands.h"
#include "engine/qman/objectsend.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/wait.h"

#include <algorithm>
#include <cmath>

namespace hall {

namespace {

constexpr char kClockLetter = 'U';
constexpr std::chrono::milliseconds kLongestIdle{1000};

// The walk stamps the plan entry it meets: any, or only the bus units it serves.
bool Stamped(const QueueEngine &e, const hall::QObject &unit)
{
    return !e.profile.stampServedTypesOnly || IsBusUnitType(unit.d_Type);
}

bool IsDue(const hall::QObject &unit, float now)
{
    return PollSpacingPassed(unit.LastPoll, now);
}

constexpr int kMsecsPerDay = 24 * 60 * 60 * 1000;
// How far before the plain estimate the search for the first due millisecond starts: more
// than the single-precision step of the seconds near the end of a day (2^-7 s).
constexpr int kSpacingSearchMarginMs = 16;

// The hub's poll, then, answered or not, its members' status when its countdown has run
// out.
bool ServeHub(QueueEngine &e, int16_t h)
{
    const bool answered = QueryHub(e, h);
    hall::QObject &hub = e.tables.QObjects[h];
    if (hub.HubStatusDelay == 0) {
        hub.HubStatusDelay = kHubStatusSeconds;
        ReadHubStatus(e, h);
    }
    return answered;
}

// Serves one unit by its type; true when it answered.
bool ServeUnit(QueueEngine &e, int16_t q)
{
    const hall::QObject &unit = e.tables.QObjects[q];
    switch (unit.d_Type) {
    case DeviceType::BusCounter:
        // A counter behind a hub is served by its hub's poll.
        return unit.d_Hubid == 0 && PollCounter(e, q);
    case DeviceType::BusDispenser:
        return PollPrinter(e, q);
    case DeviceType::BusMainDisplay:
        return RefreshDisplay(e, q);
    case DeviceType::BusDispenserAsking:
        return IssueFromPrinter(e, q);
    case DeviceType::BusHub:
        return ServeHub(e, q);
    default:
        // Other types have no bus exchange.
        return false;
    }
}

// Plan entry `q` names a loaded object that the walk serves now.
bool InWalk(const QueueEngine &e, int16_t q)
{
    return q >= 0 && q < e.tables.QObjectCount && q < kQObjectSlots && q != e.run.UploadTarget;
}

void EndWalk(QueueEngine &e)
{
    e.run.ScanPosition = 0;
    // The broadcast reaches every unit, the one taking an upload too: it goes out at the
    // first walk's end after the upload.
    if (e.run.ClockCountdown != 0 || e.run.UploadTarget >= 0)
        return;
    e.run.ClockCountdown = kClockBroadcastTicks;
    QByteArray reply;
    // A broadcast has no reply to wait for; the clock goes out again at a later walk's end.
    (void)e.bus.SendCommand(kBroadcastAddress, kClockLetter, clock7(e.clock), reply, kPollTimeout,
                            kPollAttempts);
    DelayMs(kClockBroadcastPauseMs);
}

bool IsPlanEntry(const QueueEngine &e, int16_t position)
{
    return position < e.tables.ScanPlanCount &&
           position < static_cast<qsizetype>(e.tables.ScanPlan.size());
}

} // namespace

bool ScanStepAllowed(const QueueEngine &e)
{
    // Timers fire inside every wait: a step started there would be a wait inside a wait.
    return !e.run.EngineBusy && WaitDepth() == 0 && !e.bus.BusInUse();
}

ScanStep ScanCycle(QueueEngine &e)
{
    if (!ScanStepAllowed(e))
        return ScanStep::Skipped;
    EngineBusyScope busy(e.run);
    const float now = e.SecondsOfDay();
    while (!e.run.Terminate && e.run.QueueStarted && IsPlanEntry(e, e.run.ScanPosition)) {
        const int16_t q = e.tables.ScanPlan[e.run.ScanPosition++];
        if (!InWalk(e, q) || !IsDue(e.tables.QObjects[q], now))
            continue;
        if (!Stamped(e, e.tables.QObjects[q])) {
            // Nothing to send and no stamp: it is met again at every walk, costing an
            // announcement dispatch, but never makes the walk due by itself.
            e.DispatchAnnouncements();
            continue;
        }
        if (ServeUnit(e, q))
            e.run.SilentSeconds = 0;
        e.tables.QObjects[q].LastPoll = e.SecondsOfDay();
        e.DispatchAnnouncements();
        return ScanStep::Served;
    }
    // A whole walk since the start: every dispenser has reported what it held.
    if (e.run.QueueStarted && !e.run.Terminate)
        e.run.UnitsUnheard = false;
    EndWalk(e);
    return ScanStep::WalkEnded;
}

bool PollSpacingPassed(float lastPoll, float now)
{
    return std::fabs(now - lastPoll) > kPollSpacingSeconds;
}

std::chrono::milliseconds TimeUntilSpacingPassed(float lastPoll, const Clock &clock)
{
    const int now = clock.MSecsOfDay();
    if (PollSpacingPassed(lastPoll, Clock::SecondsOfDayAt(now)))
        return std::chrono::milliseconds{0};
    // The plain estimate is off by up to a step of the single-precision seconds: search
    // the first millisecond at which the check holds, from just before it. Midnight makes
    // every stamp due.
    const auto estimate = static_cast<int>(
        std::floor((static_cast<double>(lastPoll) + kPollSpacingSeconds) * 1000.0) - now);
    for (int wait = std::max(1, estimate - kSpacingSearchMarginMs);; ++wait) {
        if (now + wait >= kMsecsPerDay ||
            PollSpacingPassed(lastPoll, Clock::SecondsOfDayAt(now + wait)))
            return std::chrono::milliseconds{wait};
    }
}

std::chrono::milliseconds TimeUntilNextDue(const QueueEngine &e)
{
    std::chrono::milliseconds wait = kLongestIdle;
    for (int16_t i = 0; IsPlanEntry(e, i); ++i) {
        const int16_t q = e.tables.ScanPlan[i];
        if (!InWalk(e, q) || !Stamped(e, e.tables.QObjects[q]))
            continue;
        wait = std::min(wait, TimeUntilSpacingPassed(e.tables.QObjects[q].LastPoll, e.clock));
        if (wait.count() == 0)
            break;
    }
    return wait;
}

void TickQObjectTimers(QueueEngine &e)
{
    const int16_t count = std::min<int16_t>(e.tables.QObjectCount, kQObjectSlots);
    for (int16_t i = 0; i < count; ++i) {
        hall::QObject &object = e.tables.QObjects[i];
        if (object.KeyDelay > 0)
            --object.KeyDelay;
        if (object.HubStatusDelay > 0)
            --object.HubStatusDelay;
    }
    if (e.run.ClockCountdown > 0)
        --e.run.ClockCountdown;
}

} // namespace hall
