// The rules of the daily scheduler window: what it shows of section SCHEDULE of Corsys.ini
// and of the schedule in memory, and what "Set" writes and reloads. No window here.
#pragma once

#include "engine/queue/printschedule.h"

#include <QByteArray>

namespace hall {

class IniFile;
struct QueueEngine;

// What the window opens with: the weekdays' times, the power times and the power-off time
// from `corsys` (a missing, empty or unreadable key gives its default), the four switches
// and AutoShutDown from the schedule in memory, not from the file.
PrintSchedule ScheduleFormValues(const IniFile &corsys, const PrintSchedule &inMemory);

// Writes the 34 keys of `values`: for each weekday in turn its four times, then
// "UseScheduler", "PrintAfterMorning", "PrintDisableOnPaused", "AutoPower", "PowerStart"
// and "PowerEnd"; with `dailyShutdown` then "AutoShutDown" and "ShutDownTime". Times in one
// fixed form, "08:00:00 AM", whatever the locale; switches "yes"/"no". False at the first
// key that cannot be written (the writing stops there), named in `failedKey` as
// "[SCHEDULE] key".
bool SaveScheduleValue(const IniFile &corsys, const PrintSchedule &values, QByteArray &failedKey,
                       bool dailyShutdown = false);

// "Set": the switches of the schedule in memory take those of `form` (AutoShutDown too
// where the engine's profile has the daily power-off), the section is written
// (SaveScheduleValue), and the engine reloads it whatever the writing gave
// (LoadSchedule; issuing is recomputed at its next check). False when a key could not be
// written.
bool SetSchedule(QueueEngine &e, const IniFile &corsys, const PrintSchedule &form,
                 QByteArray &failedKey);

} // namespace hall
