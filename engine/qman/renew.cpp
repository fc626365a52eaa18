// The daily renew and the deletion of old archived tickets.
#include "engine/qman/renew.h"

#include "engine/bus/bus.h"
#include "engine/db/database.h"
#include "engine/db/lookups.h"
#include "engine/db/queueplaces.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingview.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/qman/newday.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"

#include <algorithm>

namespace hall {

QByteArray RenewDateText(const ProgramProfile &profile, const QDate &date)
{
    // Digits only, whatever the locale.
    return profile.renewDateDayFirst ? date.toString(QStringLiteral("dd-MM-yyyy")).toLatin1()
                                     : FormatShortDate(date);
}

QDateTime DayEnd(const SystemOptions &options, const QDate &date)
{
    int seconds = 0;
    if (!ParseHhmmss(options.ResetAt, seconds))
        seconds = 0;
    return QDateTime(date, QTime(0, 0).addSecs(seconds));
}

QDateTime DateOnlyDayEnd(const SystemOptions &options, const QDate &date, const QDate &today)
{
    // Today's renew ran at a ResetAt that may have moved since: of what is in the tables only
    // what is dated before today is surely of the day it ended.
    return date == today ? QDateTime(today, QTime(0, 0)) : DayEnd(options, date);
}

bool MadeUnderAWrongClock(const QDateTime &end, const QDateTime &now)
{
    return end.isValid() && now.addDuration(kWrongClockAhead) < end;
}

bool KeptRenewUnderAWrongClock(const QueueEngine &e, const QDateTime &end)
{
    return e.run.WrongClockSeen.isValid() || MadeUnderAWrongClock(end, e.clock.Now());
}

namespace {

// The moment a wrong clock was noticed of the renew the waiting work records last, or of the
// stored one when no renew waits: the last such verdict the work holds after its last renew.
// Invalid when none waits.
QDateTime WaitingWrongClock(const PendingWork &pending)
{
    const std::vector<TicketEvent> &events = pending.Events();
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        if (e->kind == TicketEvent::Kind::Renew)
            return {};
        if (e->kind == TicketEvent::Kind::WrongClock)
            return e->when;
    }
    return {};
}

// The database's renew date, kept for the run: read by the start until a read succeeds (a
// failed read is not known: false, said once until a read succeeds); while the hall runs
// the one kept. `iniToday`: Corsys.ini names today, which is enough to know today's renew
// ran.
bool KnownRenewDate(QueueEngine &e, bool atStart, bool iniToday)
{
    if (e.run.RenewDateKnown)
        return true;
    if (!atStart) {
        // Never read on the hall's thread (an engine no start read it for: none is kept).
        e.run.RenewDateKnown = true;
        return true;
    }
    RenewRecord record;
    if (ReadRenewRecord(e.db, record)) {
        const QDate read = record.date;
        if (e.run.RenewDateUnread)
            AddLog("Renew: the date of the last renew is read", LogStyle::Information);
        // A renew that waits for the database is the last one.
        const QDateTime waiting = WaitingRenew(e.db.Pending());
        const bool waits = waiting.isValid() && (!read.isValid() || waiting.date() > read);
        e.run.RenewDateKept = waits ? waiting.date() : read;
        e.run.RenewEndKept = waits ? waiting : record.end;
        e.run.RenewLastIdKept = waits ? -1 : record.lastId;
        // A wrong clock noticed of that renew, as recorded: the day renews at the next ResetAt.
        // A renew that waits (of the same date too: the day a wrong clock renewed early) ends
        // the stored one's.
        const QDateTime verdict = WaitingWrongClock(e.db.Pending());
        e.run.WrongClockSeen = verdict.isValid()   ? verdict
                               : waiting.isValid() ? QDateTime()
                                                   : record.wrongClockSeen;
        e.run.RenewDateKnown = true;
        e.run.RenewDateUnread = false;
        e.run.RenewDateReadAtStart = true;
        return true;
    }
    if (iniToday)
        return true;
    if (!e.run.RenewDateUnread)
        AddLog("Renew: the date of the last renew cannot be read; nothing is decided until "
               "it is read",
               LogStyle::Warning);
    e.run.RenewDateUnread = true;
    e.run.RenewDateKnown = false;
    return false;
}

// The renew of the day that ended at `dayEnd`, and what the hall keeps of it. True.
bool RenewTheDay(QueueEngine &e, const IniFile &corsys, bool atStart,
                 const InitQObjectsFn &initQObjects, const QDateTime &now, const QDateTime &dayEnd)
{
    AddLog("Try to renew on " + FormatGeneralDate(now));
    e.run.WrongClockSeen = QDateTime();
    const bool journalled = Renew(e, corsys, atStart, initQObjects, dayEnd);
    if (!journalled)
        AddLog("CheckRenew: the renew is kept in memory only; the next start renews again",
               LogStyle::Error);
    return true;
}

// The kept renew ended its day further ahead of the clock than a daylight-saving step: it was
// made under a wrong clock (hours or a day fast, put right since), and its date does not stand
// for the day the clock is in. Said once; from then on the day renews at the next ResetAt the
// clock passes.
bool WrongClockNoticed(QueueEngine &e, const QDateTime &now)
{
    if (e.run.WrongClockSeen.isValid())
        return true;
    const QDate kept = e.run.RenewDateKept;
    // A date kept without its moment ends where a start takes its day to end: today's at the
    // start of today (ResetAt may have moved later since).
    const QDateTime end = e.run.RenewEndKept.isValid() ? e.run.RenewEndKept
                          : kept.isValid()             ? DateOnlyDayEnd(e.options, kept, now.date())
                                                       : QDateTime();
    if (!e.run.RenewDateKnown || !MadeUnderAWrongClock(end, now))
        return false;
    AddLog("Renew: the last renew ended its day at " + FormatGeneralDate(end) +
               ", further ahead of the clock (" + FormatGeneralDate(now) +
               ") than a daylight-saving step: it was made under a wrong clock; the day renews "
               "at the next ResetAt",
           LogStyle::Warning);
    e.run.WrongClockSeen = now;
    // Recorded: a start before that ResetAt (after midnight, when the renew's date is today's)
    // reads it, rather than working it out again from a clock.
    if (!RecordWrongClock(e, now))
        AddLog("CheckRenew: the wrong clock is kept in memory only", LogStyle::Error);
    return true;
}

} // namespace

bool CheckRenew(QueueEngine &e, const IniFile &corsys, bool atStart,
                const InitQObjectsFn &initQObjects)
{
    // One reading of the clock decides.
    const QDateTime now = e.clock.Now();
    const QDate today = now.date();
    const bool pastResetAt =
        FormatHhmmss(now.time().msecsSinceStartOfDay() / 1000) > e.options.ResetAt;
    // The last renew was made under a wrong clock: neither its date nor Corsys.ini's stands
    // for the day; the first ResetAt the clock passes since ends it.
    if (e.run.WrongClockSeen.isValid()) {
        const QDateTime dayEnd = DayEnd(e.options, today);
        return pastResetAt && dayEnd > e.run.WrongClockSeen &&
               RenewTheDay(e, corsys, atStart, initQObjects, now, dayEnd);
    }
    // A kept renew made under a clock ahead names today too when it ran a few hours early:
    // neither its date nor Corsys.ini's stands, whatever they say.
    if (WrongClockNoticed(e, now))
        return CheckRenew(e, corsys, atStart, initQObjects);
    if (e.run.RenewedOn == today)
        return false;
    // The date is kept in Corsys.ini and in the database: either one saying today is
    // enough, so a Corsys.ini that cannot be written or read does not renew again (and
    // archive the waiting queue) at every start that day.
    QByteArray stored;
    const bool inIni = corsys.ReadIni("System", "Renew", stored);
    QDate last;
    const bool iniRead = inIni && ParseDate(stored, last);
    const bool iniToday = iniRead && last == today;
    const bool known = KnownRenewDate(e, atStart, iniToday);
    // The start read a wrong clock recorded of the last renew, or the renew it read was made
    // under one.
    if (known && (e.run.WrongClockSeen.isValid() || WrongClockNoticed(e, now)))
        return CheckRenew(e, corsys, atStart, initQObjects);
    if (!known || iniToday)
        return false;
    const QDate kept = e.run.RenewDateKept;
    const bool inDb = kept.isValid();
    if (inDb && kept == today)
        return false;
    // Yesterday's ResetAt passed without a renew (the program off since before it): that day
    // ended there, and a start before today's ResetAt serves nothing of it.
    const QDate lastRenew = std::max(kept, iniRead ? last : QDate());
    const bool dayMissed = lastRenew.isValid() && lastRenew < today.addDays(-1);
    if ((inIni || inDb) && !pastResetAt && !dayMissed)
        return false;
    // The day ends at its ResetAt, computed: what was issued since belongs to the next day
    // however late a check noticed it. With no date anywhere, the day that ended last.
    const QDateTime dayEnd = DayEnd(e.options, pastResetAt ? today : today.addDays(-1));
    if ((inDb && kept >= dayEnd.date()) || e.run.RenewedOn == dayEnd.date())
        return false;
    return RenewTheDay(e, corsys, atStart, initQObjects, now, dayEnd);
}

bool Renew(QueueEngine &e, const IniFile &corsys, bool atStart, const InitQObjectsFn &initQObjects,
           const QDateTime &dayEnd)
{
    // The archive and its date, in the order of the ticket work; the date in memory and in
    // Corsys.ini with it, before anything else of the renew (a kill in the units' set-up
    // leaves the renew known).
    // Its own moment, recorded: what was stored before it and stamped later was stamped by a
    // clock that was fast, and belongs to the day that ends.
    const QDateTime renewedAt = RenewMoment(dayEnd, e.clock.Now());
    const bool kept = RecordRenew(e, dayEnd, renewedAt);
    e.run.RenewedOn = dayEnd.date();
    e.run.RenewDateKept = dayEnd.date();
    e.run.RenewEndKept = dayEnd;
    e.run.RenewLastIdKept = -1;
    e.run.RenewDateKnown = true;
    if (kept && !corsys.WriteIni("System", "Renew", RenewDateText(e.profile, dayEnd.date())))
        AddLog("CheckRenew: the date of the renew could not be written to Corsys.ini",
               LogStyle::Error);
    if (atStart)
        return kept;
    // The new day's hall, from what the hall holds, then the units' set-up; the bus held
    // (no wait on the database in it), so a key posted meanwhile (Bus::RunWhenFree) runs on
    // the new day's tables once the units know them.
    Bus::Hold hold(e.bus);
    const std::vector<RDataRow> dayRows = RecordedDayRows(e, dayEnd, renewedAt);
    KeepTheDaysEvents(e, dayRows);
    StartNewDay(e, dayRows, true);
    e.bus.ResetSequenceTable();
    if (initQObjects) {
        e.run.CountersInMemory = true;
        initQObjects();
        e.run.CountersInMemory = false;
    }
    return kept;
}

bool ArchiveEarlierDays(QueueEngine &e)
{
    PendingWork &pending = e.db.Pending();
    // A renew of this run, or one waiting, comes after what the start took in the order of
    // the ticket work: its archive moves whatever of the day it ended.
    if (e.run.RenewedOn.isValid() || WaitingRenew(pending).isValid())
        return true;
    RenewRecord record;
    if (e.run.RenewDateReadAtStart) {
        // The start's read stands: no renew since can have written another.
        record = {e.run.RenewDateKept, e.run.RenewEndKept, e.run.RenewLastIdKept,
                  e.run.WrongClockSeen};
    } else if (!ReadRenewRecord(e.db, record)) {
        return false;
    }
    if (!record.date.isValid())
        return true;
    QDateTime before = record.end;
    int32_t above = record.lastId;
    if (!before.isValid()) {
        // A date kept with no moment (written before the moment was recorded): its ResetAt,
        // the start of today when it names today.
        before = DateOnlyDayEnd(e.options, record.date, e.clock.Today());
        above = -1;
    } else if (!pending.TookSpills() || record.wrongClockSeen.isValid() ||
               KeptRenewUnderAWrongClock(e, before)) {
        // The writer stores in order: what came after the recorded renew is the next day's,
        // whatever its time says. Only a stop's spill can bring an earlier day's work in
        // after that day's renew. A renew made under a wrong clock tells no day's work by
        // its end: what follows it stays until the next renew.
        return true;
    }
    // A start that tries again after a refusal has its move waiting already.
    for (const TicketEvent &w : pending.Events())
        if (w.kind == TicketEvent::Kind::EarlierDay && w.when == before && w.userId == above)
            return true;
    // Nearly always there is nothing to move: one read says so, where the move is a store.
    bool any = pending.Waiting();
    if (!any && !EarlierRowsStored(e.db, before, above, any))
        return false;
    return !any || RecordArchiveEarlier(e, before, above);
}

bool AutoDeleteArchive(QueueEngine &e)
{
    QDateTime before;
    return !e.options.AutoDeleteEnable ||
           (OldArchiveEnd(e.options.FromYear, e.clock.Today(), before) &&
            RecordDeleteArchive(e, before));
}

} // namespace hall
