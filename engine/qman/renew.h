// The daily renew: the day's tickets go to the archive and the hall starts a fresh day;
// and the start's deletion of old archived tickets. The renew rebuilds the tables, so it
// runs only from the main loop's own pass (or the start routine): never inside a wait,
// as posted work or from a timer slot.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <functional>

class QDate;

namespace hall {

class IniFile;
struct ProgramProfile;
struct QueueEngine;

// The initialisation of the units (InitQObjects of the start routine), which a renew
// during the run calls after the rebuild; tests pass a fake.
using InitQObjectsFn = std::function<void()>;

// Runs the renew when it is due: when neither [System] Renew of `corsys` nor the date the
// database keeps is there, or neither names today (the key in whatever date form it was
// written) and the time of day, as "hhmmss", is past [AutoReset] ResetAt. The database's
// date is read at the start (`atStart`: ReadRenewDate); while the hall runs it is the one
// the start read or the renew wrote (RunState::RenewDateKept), never read on its thread.
// The first check that finds it due logs "Try to renew on " and the date and time, and keeps
// that moment (RunState::RenewDue): from then on every check runs Renew until it succeeds,
// whatever the time of day, and the renew ends the day at that moment, not at the one the
// database let it run. Once it succeeded the date of the moment is written to the database
// and to [System] Renew in the profile's form (RenewDateText) (so a renew ending after
// midnight does not skip the next day's). True when a renew ran; a failed one is tried
// again at the next check, said once when it begins to wait and once when it ran.
bool CheckRenew(QueueEngine &e, const IniFile &corsys, bool atStart,
                const InitQObjectsFn &initQObjects);

// The date as [System] Renew holds it: "14-12-2026" with the profile's renewDateDayFirst,
// else the fixed short date "2026-12-14".
QByteArray RenewDateText(const ProgramProfile &profile, const QDate &date);

// Archives the day ended at `due` (ArchiveTickets through that moment, or everything when it
// is invalid: rData into qData, the LastInfo of the old day emptied, issuing let on again)
// once the day's ticket work is stored (with the writer: its report waited for within its
// round trip). With `atStart` false it also builds the new day's hall as a start does
// (LoadHall: the tickets issued since `due` wait in their queues again, in order, and
// GlobalTicketNo and each service's next number go on past them; read again every 250 ms,
// the bus held, while the database refuses them for the moment), resets the bus sequence
// digits and runs `initQObjects`; at start the start routine does these next. The bus is
// held for the whole renew, so a key or request posted meanwhile (Bus::RunWhenFree) runs
// after the rebuild. False when the work still waits or the archive failed (logged once
// per wait, RunState::RenewWaiting): both tables and the engine are as they were.
bool Renew(QueueEngine &e, bool atStart, const InitQObjectsFn &initQObjects,
           const QDateTime &due = {});

// After today's renew (the date the database keeps is today), moves rows of earlier days
// that came into rData since (a stop's spill of an earlier day that this start stored) to
// the archive, so they enter neither today's queues nor today's series (logged with the
// count). False when the renew's date could not be read or the move failed (logged).
bool ArchiveEarlierDays(QueueEngine &e);

// With [AutoDelete] Enable on, deletes the archived tickets older than FromYear years
// (DeleteOldArchive). False when that delete failed (logged).
bool AutoDeleteArchive(QueueEngine &e);

} // namespace hall
