// The daily renew and the deletion of old archived tickets.
#include "engine/qman/renew.h"

#include "engine/bus/bus.h"
#include "engine/db/database.h"
#include "engine/db/lookups.h"
#include "engine/db/queueplaces.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingview.h"
#include "engine/qman/engine.h"
#include "engine/qman/newday.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"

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

namespace {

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
    QDate read;
    if (ReadRenewDate(e.db, read)) {
        if (e.run.RenewDateUnread)
            AddLog("Renew: the date of the last renew is read", LogStyle::Information);
        // A renew that waits for the database is the last one.
        const QDateTime waiting = WaitingRenew(e.db.Pending());
        e.run.RenewDateKept =
            waiting.isValid() && (!read.isValid() || waiting.date() > read) ? waiting.date() : read;
        e.run.RenewDateKnown = true;
        e.run.RenewDateUnread = false;
        e.run.RenewDateRead = read;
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

} // namespace

bool CheckRenew(QueueEngine &e, const IniFile &corsys, bool atStart,
                const InitQObjectsFn &initQObjects)
{
    // One reading of the clock decides.
    const QDateTime now = e.clock.Now();
    const QDate today = now.date();
    if (e.run.RenewedOn == today)
        return false;
    // The date is kept in Corsys.ini and in the database: either one saying today is
    // enough, so a Corsys.ini that cannot be written or read does not renew again (and
    // archive the waiting queue) at every start that day.
    QByteArray stored;
    const bool inIni = corsys.ReadIni("System", "Renew", stored);
    QDate last;
    const bool iniToday = inIni && ParseDate(stored, last) && last == today;
    if (!KnownRenewDate(e, atStart, iniToday) || iniToday)
        return false;
    const QDate kept = e.run.RenewDateKept;
    const bool inDb = kept.isValid();
    if (inDb && kept == today)
        return false;
    const bool pastResetAt =
        FormatHhmmss(now.time().msecsSinceStartOfDay() / 1000) > e.options.ResetAt;
    if ((inIni || inDb) && !pastResetAt)
        return false;
    // The day ends at its ResetAt, computed: what was issued since belongs to the next day
    // however late a check noticed it. With no date anywhere, the day that ended last.
    const QDateTime dayEnd = DayEnd(e.options, pastResetAt ? today : today.addDays(-1));
    if ((inDb && kept >= dayEnd.date()) || e.run.RenewedOn == dayEnd.date())
        return false;
    AddLog("Try to renew on " + FormatGeneralDate(now));
    const bool journalled = Renew(e, atStart, initQObjects, dayEnd);
    e.run.RenewedOn = dayEnd.date();
    e.run.RenewDateKept = dayEnd.date();
    e.run.RenewDateKnown = true;
    if (!journalled)
        AddLog("CheckRenew: the renew is kept in memory only; the next start renews again",
               LogStyle::Error);
    else if (!corsys.WriteIni("System", "Renew", RenewDateText(e.profile, dayEnd.date())))
        AddLog("CheckRenew: the date of the renew could not be written to Corsys.ini",
               LogStyle::Error);
    return true;
}

bool Renew(QueueEngine &e, bool atStart, const InitQObjectsFn &initQObjects,
           const QDateTime &dayEnd)
{
    // The archive and its date, in the order of the ticket work.
    const bool kept = RecordRenew(e, dayEnd);
    if (atStart)
        return kept;
    // The new day's hall, from what the hall holds, then the units' set-up; the bus held
    // (no wait on the database in it), so a key posted meanwhile (Bus::RunWhenFree) runs on
    // the new day's tables once the units know them.
    Bus::Hold hold(e.bus);
    StartNewDay(e, RecordedDayRows(e, dayEnd));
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
    // The start's read of the date stands while nothing since can have written another: no
    // renew of this run, none waiting in the journal for the writer to store. Otherwise the
    // database says what it holds now (a read's three round trips less at a start).
    QDate renewed = e.run.RenewDateRead;
    const bool readStands = e.run.RenewDateReadAtStart && !e.run.RenewedOn.isValid() &&
                            !WaitingRenew(e.db.Pending()).isValid();
    if (!readStands && !ReadRenewDate(e.db, renewed))
        return false;
    if (!renewed.isValid())
        return true;
    int moved = 0;
    if (!ArchiveTicketsBefore(e.db, DayEnd(e.options, renewed), moved))
        return false;
    if (moved > 0)
        AddLog("Renew: " + QByteArray::number(moved) +
                   " tickets of earlier days stored after their day's renew are archived",
               LogStyle::Information);
    return true;
}

bool AutoDeleteArchive(QueueEngine &e)
{
    return !e.options.AutoDeleteEnable || DeleteOldArchive(e.db, e.options.FromYear);
}

} // namespace hall
