// The printing schedule at work: loading [SCHEDULE] of Corsys.ini into the run state, and
// the check of every main-loop pass that opens and closes issuing and tells the kiosks.
#pragma once

#include "engine/queue/printschedule.h"

#include <QByteArray>

namespace hall {

class IniFile;
struct QueueEngine;

inline constexpr char kScheduleSection[] = "SCHEDULE";

// The key of column `column` of weekday `day` (0 Sunday): "AMstart0" .. "PMEnd6".
QByteArray ScheduleKey(int day, ScheduleColumn column);

// Section SCHEDULE of `corsys` as it stands: each weekday's four times, the switches, the
// power times and the daily power-off. A missing or empty key gives its default (08:00,
// 10:30, 13:30 and 15:30; switches off; power 07:00 and 23:00; power-off at 18:00); a time that
// cannot be read gives its default too, logged "Invalid value in Corsys.ini: [SCHEDULE] <key>".
PrintSchedule ReadSchedule(const IniFile &corsys);

// (Re)loads the schedule of the run from `corsys` (ReadSchedule). Issuing opens at once
// (both flags cleared) until the next check. When the scheduler is now off and the kiosks were last
// told that issuing is closed, they are told it is open.
void LoadSchedule(QueueEngine &e, const IniFile &corsys);

// With the scheduler on: sets IssuingInhibited and AfterMorningMark for the present
// weekday and second of the day, and sends the kiosks the state (SendTDTXSchedulers) when
// it differs from the one last sent. Then, whether the scheduler is on or not, the daily
// power-off of a profile that has it (CheckDailyShutdown). The main loop runs it on each
// pass while the queue is started and the day flag is set.
void CheckSchedule(QueueEngine &e);

// With AutoShutDown on: a time of day before ShutDownTime arms the power-off
// (ShutdownArmed); once armed, a time at or after it calls the shutdownPC seam. A program
// that first checks after the day's time waits for the next day's (midnight arms it); a
// time moved into the past while armed fires at the next check. 00:00:00 never fires.
void CheckDailyShutdown(QueueEngine &e);

} // namespace hall
