// The daily scheduler window's rules.
#include "setup/dailyscheduler.h"

#include "engine/qman/engine.h"
#include "engine/qman/schedule.h"
#include "engine/queue/runstate.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"

#include <cstddef>

namespace hall {

PrintSchedule ScheduleFormValues(const IniFile &corsys, const PrintSchedule &inMemory)
{
    PrintSchedule values = ReadSchedule(corsys);
    values.UseScheduler = inMemory.UseScheduler;
    values.PrintDisableOnPaused = inMemory.PrintDisableOnPaused;
    values.PrintAfterMorning = inMemory.PrintAfterMorning;
    values.AutoPower = inMemory.AutoPower;
    values.AutoShutDown = inMemory.AutoShutDown;
    return values;
}

// The lambda records the first key that cannot be written in `failedKey` as "[section] key" and
// returns false. The early return in the loop and the && chain below then stop at that key, so
// every later key stays as it was in the file.
bool SaveScheduleValue(const IniFile &corsys, const PrintSchedule &values, QByteArray &failedKey,
                       bool dailyShutdown)
{
    auto write = [&](const QByteArray &key, const QByteArray &value) {
        if (corsys.WriteIni(kScheduleSection, key, value))
            return true;
        failedKey = '[' + QByteArray(kScheduleSection) + "] " + key;
        return false;
    };
    for (int d = 0; d < kScheduleDays; ++d) {
        for (int c = 0; c < 4; ++c) {
            const int32_t seconds =
                values.ScheduleTimes[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)];
            // ScheduleKey turns the day index and the column index into the key name; the time in
            // seconds is written in the fixed 12-hour form.
            if (!write(ScheduleKey(d, static_cast<ScheduleColumn>(c)), FormatTime12(seconds)))
                return false;
        }
    }
    // The chain writes in order and stops at the first failure. Without `dailyShutdown`,
    // AutoShutDown and ShutDownTime are never touched.
    return write("UseScheduler", YesNo(values.UseScheduler)) &&
           write("PrintAfterMorning", YesNo(values.PrintAfterMorning)) &&
           write("PrintDisableOnPaused", YesNo(values.PrintDisableOnPaused)) &&
           write("AutoPower", YesNo(values.AutoPower)) &&
           write("PowerStart", FormatTime12(values.PowerStart)) &&
           write("PowerEnd", FormatTime12(values.PowerEnd)) &&
           (!dailyShutdown || (write("AutoShutDown", YesNo(values.AutoShutDown)) &&
                               write("ShutDownTime", FormatTime12(values.ShutDownTime))));
}

bool SetSchedule(QueueEngine &e, const IniFile &corsys, const PrintSchedule &form,
                 QByteArray &failedKey)
{
    // A reference: the switches change in the engine's own schedule before anything is written.
    PrintSchedule &inMemory = e.run.Schedule;
    inMemory.UseScheduler = form.UseScheduler;
    inMemory.PrintDisableOnPaused = form.PrintDisableOnPaused;
    inMemory.PrintAfterMorning = form.PrintAfterMorning;
    inMemory.AutoPower = form.AutoPower;
    // Without the daily power-off profile, AutoShutDown in memory keeps its value, just as
    // SaveScheduleValue then leaves its key unwritten.
    if (e.profile.dailyShutdown)
        inMemory.AutoShutDown = form.AutoShutDown;
    const bool written = SaveScheduleValue(corsys, form, failedKey, e.profile.dailyShutdown);
    // Runs even when `written` is false, so the engine reads back the keys written before the
    // failing one along with the older values after it.
    LoadSchedule(e, corsys);
    return written;
}

} // namespace hall
