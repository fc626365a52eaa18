// The daily renew: the day's tickets go to the archive and the hall starts a fresh day;
// and the start's deletion of old archived tickets. The renew rebuilds the tables, so it
// runs only from the main loop's own pass (or the start routine): never inside a wait,
// as posted work or from a timer slot. It never waits for the database: the archive is
// ticket work, and the new day's hall is built from what the hall holds.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <functional>

class QDate;

namespace hall {

class IniFile;
struct ProgramProfile;
struct QueueEngine;
struct SystemOptions;

// The initialisation of the units (InitQObjects of the start routine), which a renew
// during the run calls after the rebuild; tests pass a fake.
using InitQObjectsFn = std::function<void()>;

// The moment the day of `date` ends: that date at [AutoReset] ResetAt (midnight when it is no
// time). A renew of that date archives what was issued before it.
QDateTime DayEnd(const SystemOptions &options, const QDate &date);

// The moment a renew date kept without its moment (written before the moment was recorded)
// ends its day: its ResetAt (DayEnd); when it names `today`, the start of today (ResetAt may
// have moved since that renew ran: only what is dated before today is surely its day's).
QDateTime DateOnlyDayEnd(const SystemOptions &options, const QDate &date, const QDate &today);

// How far ahead of the clock a recorded renew's end may lie before the renew is taken as made
// under a wrong clock (MadeUnderAWrongClock). A renew runs after its day's end, so its end lies
// ahead only of a clock set back since: by a daylight-saving step (an hour) the renew stands,
// with a minute more for a time server's correction on top; a clock that ran further ahead
// and was put right (an hour and a half, half a day, a day) renewed early.
inline constexpr std::chrono::hours kDaylightSavingStep{1};
inline constexpr std::chrono::minutes kWrongClockAhead =
    kDaylightSavingStep + std::chrono::minutes(1);

// A renew whose day ended at `end`, seen at `now`, was made under a wrong clock.
bool MadeUnderAWrongClock(const QDateTime &end, const QDateTime &now);
// The renew the hall keeps (its day ended at `end`) was made under a wrong clock: noticed
// (RunState::WrongClockSeen, recorded or of this run), or its end that far ahead of the clock.
bool KeptRenewUnderAWrongClock(const QueueEngine &e, const QDateTime &end);

// Runs the renew when it is due: when neither [System] Renew of `corsys` nor the date the
// database keeps is there (then at once), or neither names today (the key in whatever date
// form it was written) and the time of day, as "hhmmss", is past [AutoReset] ResetAt. The
// database's date is read at the start (`atStart`: ReadRenewRecord); while the hall runs it
// is the one the start read or the renew recorded (RunState::RenewDateKept), never read on
// its thread. A read that fails is not known: nothing is decided (RunState::RenewDateKnown
// stays false, logged once) and the next check reads again; only a Corsys.ini that names
// today decides without it.
//
// The old day ends at its ResetAt (DayEnd), whenever a check notices it: today's once the
// time is past it, else (no date anywhere, or the last renew's date before yesterday: the
// program was off when yesterday's ResetAt passed) yesterday's, and today's renew follows at
// today's ResetAt. The renew logs "Try to renew on "
// and the date and time, then Renew; its date is the date of that end, kept in memory and
// written to [System] Renew in the profile's form (RenewDateText). True when a renew ran.
//
// A kept renew whose end lies more than kWrongClockAhead ahead of the clock was made under a
// wrong clock (hours or a day fast, put right since): it is logged once and recorded with the
// renew's record (RecordWrongClock), which every start reads, and the day renews at the first
// ResetAt the clock passes after that (RunState::WrongClockSeen), whatever the dates kept say;
// what was stored after that renew stays in the day until then, and that renew takes what was
// stored before the verdict as the day it ends (RenewTicketRows, RecordedDayRows).
bool CheckRenew(QueueEngine &e, const IniFile &corsys, bool atStart,
                const InitQObjectsFn &initQObjects);

// The date as [System] Renew holds it: "14-12-2026" with the profile's renewDateDayFirst,
// else the fixed short date "2026-12-14".
QByteArray RenewDateText(const ProgramProfile &profile, const QDate &date);

// Renews the day that ended at `dayEnd`. Its archive (the rows issued before `dayEnd`, or
// stamped after the renew's own moment by a clock that was fast, with the renew's record,
// RenewTicketRows) is ticket work (RecordRenew): the writer stores it after
// the old day's work and before the new day's, and a database that refuses it delays only
// its storing. A renew run again stores nothing twice: the rows issued at or after `dayEnd`
// stay, and so do their series. With `atStart` false it also builds the new day's hall in
// memory at once (StartNewDay: what was issued since `dayEnd`, up to the renew, waits in its
// queues, and the series go on past it), resets the bus sequence digits and runs
// `initQObjects`, which shows the counters their tickets from memory
// (RunState::CountersInMemory); at start the
// start routine loads the hall next (LoadHall, which leaves out what a waiting renew
// archives). False when the renew could not be kept (the journal refuses it: it is in
// memory only), so its date is not written to Corsys.ini. The date is kept in memory
// (RunState) and written to [System] Renew of `corsys` with the renew's record, before the
// new day's hall and the units' set-up.
bool Renew(QueueEngine &e, const IniFile &corsys, bool atStart, const InitQObjectsFn &initQObjects,
           const QDateTime &dayEnd);

// At a start after the last renew (the record the database keeps, as the start read it):
// rows of an earlier day stored after the renew that ended it (a stop's spill of an earlier
// day that this start took) go to the archive, as ticket work after what the start took
// (RecordArchiveEarlier), so they enter neither today's queues nor today's series. With a
// recorded renew only rows stored after it (above its highest row) and issued before its
// end, and only when the start took spills: the writer stores a journal in order, so its
// work after the renew is the next day's whatever its time; nothing after a renew made under
// a wrong clock (MadeUnderAWrongClock). A date kept without its moment ends at
// DateOnlyDayEnd. Nothing when a renew of this run or one waiting archives after it.
// False when the record could not be read, or the move is kept in memory only.
bool ArchiveEarlierDays(QueueEngine &e);

// With [AutoDelete] Enable on, deletes the archived tickets older than FromYear years
// (OldArchiveEnd), as ticket work in its order (RecordDeleteArchive). False when FromYear
// is no whole number of years (logged) or the delete is kept in memory only.
bool AutoDeleteArchive(QueueEngine &e);

} // namespace hall
