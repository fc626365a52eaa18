// Loading and applying the printing schedule.
#include "engine/qman/schedule.h"

#include "engine/qman/engine.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

namespace hall {

namespace {

const QByteArray kSection = kScheduleSection;

// The key words of a weekday's columns, each followed by the weekday digit; note "PMEnd".
constexpr const char *kDayKeys[4] = {"AMstart", "AMend", "PMstart", "PMEnd"};
constexpr const char *kDayDefaults[4] = {"08:00:00 AM", "10:30:00 AM", "13:30:00 PM",
                                         "15:30:00 PM"};
// 18:00 (kDefaultShutDownTime) as the loader has always written it.
constexpr char kShutDownTimeDefault[] = "06:00:00 PM";

// The time of `key`; its default when the key is missing, empty or not a time of day.
int32_t ReadTime(const IniFile &corsys, const QByteArray &key, const char *defaultText)
{
    int seconds = 0;
    ParseTimeOfDay(defaultText, seconds);
    QByteArray value;
    if (!corsys.ReadIni(kSection, key, value))
        return seconds;
    int read = 0;
    if (!ParseTimeOfDay(value, read)) {
        AddLog("Invalid value in Corsys.ini: [" + kSection + "] " + key);
        return seconds;
    }
    return read;
}

bool ReadSwitch(const IniFile &corsys, const char *key)
{
    QByteArray value;
    return corsys.ReadIni(kSection, key, value) && IsYes(value);
}

int32_t WholeSecondsOfDay(const QueueEngine &e)
{
    return e.clock.MSecsOfDay() / 1000;
}

void Report(QueueEngine &e)
{
    if (e.seams.network)
        e.seams.network->SendTDTXSchedulers();
    e.run.LastIssuingState = e.run.IssuingInhibited;
}

} // namespace

QByteArray ScheduleKey(int day, ScheduleColumn column)
{
    return kDayKeys[column] + QByteArray::number(day);
}

PrintSchedule ReadSchedule(const IniFile &corsys)
{
    PrintSchedule s;
    for (int d = 0; d < kScheduleDays; ++d)
        for (int c = 0; c < 4; ++c)
            s.ScheduleTimes[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)] =
                ReadTime(corsys, ScheduleKey(d, static_cast<ScheduleColumn>(c)), kDayDefaults[c]);
    s.UseScheduler = ReadSwitch(corsys, "UseScheduler");
    s.PrintAfterMorning = ReadSwitch(corsys, "PrintAfterMorning");
    s.PrintDisableOnPaused = ReadSwitch(corsys, "PrintDisableOnPaused");
    s.AutoPower = ReadSwitch(corsys, "AutoPower");
    s.PowerStart = ReadTime(corsys, "PowerStart", "07:00:00 AM");
    s.PowerEnd = ReadTime(corsys, "PowerEnd", "11:00:00 PM");
    s.AutoShutDown = ReadSwitch(corsys, "AutoShutDown");
    s.ShutDownTime = ReadTime(corsys, "ShutDownTime", kShutDownTimeDefault);
    return s;
}

void LoadSchedule(QueueEngine &e, const IniFile &corsys)
{
    const PrintSchedule &s = e.run.Schedule = ReadSchedule(corsys);
    e.run.IssuingInhibited = false;
    e.run.AfterMorningMark = false;
    // With the scheduler off no check will ever report again: kiosks told that issuing is
    // closed would stay closed until they register anew.
    if (!s.UseScheduler && e.run.LastIssuingState)
        Report(e);
}

void CheckSchedule(QueueEngine &e)
{
    if (e.run.Schedule.UseScheduler) {
        // One reading of the clock; whole seconds, as the stored times have.
        const QDateTime now = e.clock.Now();
        const IssuingState state =
            ScheduleAt(e.run.Schedule, Clock::WeekdayOf(now.date()),
                       now.time().msecsSinceStartOfDay() / 1000, e.run.AfterMorningMark);
        e.run.IssuingInhibited = state.inhibited;
        e.run.AfterMorningMark = state.afterMorning;
        if (state.report != e.run.LastIssuingState)
            Report(e);
    }
    if (e.profile.dailyShutdown)
        CheckDailyShutdown(e);
}

void CheckDailyShutdown(QueueEngine &e)
{
    const PrintSchedule &s = e.run.Schedule;
    if (!s.AutoShutDown)
        return;
    if (WholeSecondsOfDay(e) < s.ShutDownTime)
        e.run.ShutdownArmed = true;
    // The time read again: the one before may have been the last second before it.
    if (e.run.ShutdownArmed && WholeSecondsOfDay(e) >= s.ShutDownTime && e.seams.shutdownPC)
        e.seams.shutdownPC();
}

} // namespace hall
