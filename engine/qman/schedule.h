// The printing schedule at work: loading [SCHEDULE] of Corsys.ini into the run state, and
// the check of every main-loop pass that opens and closes issuing and tells the kiosks.
#pragma once

namespace hall {

class IniFile;
struct QueueEngine;

// (Re)loads the schedule from section SCHEDULE of `corsys`: each weekday's four times
// ("AMstart0" .. "PMEnd6"), the switches and the power times. A missing or empty key keeps
// its default; a time that cannot be read keeps it too, logged "Invalid value in
// Corsys.ini: [SCHEDULE] <key>". Issuing opens at once (both flags cleared) until the next
// check. When the scheduler is now off and the kiosks were last told that issuing is
// closed, they are told it is open.
void LoadSchedule(QueueEngine &e, const IniFile &corsys);

// With the scheduler on: sets IssuingInhibited and AfterMorningMark for the present
// weekday and second of the day, and sends the kiosks the state (SendTDTXSchedulers) when
// it differs from the one last sent. Does nothing while the scheduler is off.
void CheckSchedule(QueueEngine &e);

} // namespace hall
