// The daily renew and the deletion of old archived tickets.
#include "engine/qman/renew.h"

#include "engine/bus/bus.h"
#include "engine/db/lookups.h"
#include "engine/db/queueplaces.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/wait.h"

#include <QDeadlineTimer>

namespace hall {

QByteArray RenewDateText(const ProgramProfile &profile, const QDate &date)
{
    // Digits only, whatever the locale.
    return profile.renewDateDayFirst ? date.toString(QStringLiteral("dd-MM-yyyy")).toLatin1()
                                     : FormatShortDate(date);
}

namespace {

// How long the renew waits for the writer's word on the day's last ticket work (a key
// pressed a moment before the check): its round trip, with room for a database far away.
constexpr std::chrono::milliseconds kWriterWordWait{3000};
// How soon the renew reads the new day's tables again after the database refused them.
constexpr std::chrono::milliseconds kReloadRetry{250};

// The day's ticket work is stored: written now, or, with the writer, reported stored within
// its round trip. False when work still waits.
bool DayWorkStored(QueueEngine &e)
{
    if (FlushTicketRecords(e))
        return true;
    const PendingWork &pending = e.db.Pending();
    if (!pending.HasWriter() || pending.Stalled())
        return false;
    WaitUntil([&pending] { return !pending.Waiting() || pending.Stalled(); },
              QDeadlineTimer(kWriterWordWait), &pending.Notices(), &PendingNotices::ReportTaken);
    return !pending.Waiting();
}

// The renew waits (for the database, or for its archive): said once, when it begins.
void RenewWaits(QueueEngine &e, const QByteArray &what, LogStyle style)
{
    if (e.run.RenewWaiting)
        return;
    e.run.RenewWaiting = true;
    AddLog("Renew: " + what + "; the renew of " + FormatGeneralDate(e.run.RenewDue) +
               " is tried again until it runs",
           style);
}

} // namespace

bool CheckRenew(QueueEngine &e, const IniFile &corsys, bool atStart,
                const InitQObjectsFn &initQObjects)
{
    if (!e.run.RenewDue.isValid()) {
        // One reading of the clock decides, and it is the moment the renew fell due.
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
        if (inIni && ParseDate(stored, last) && last == today)
            return false;
        // Read at the start; while the hall runs, the date the start read or the renew wrote.
        if (atStart) {
            QDate read;
            e.run.RenewDateKept = ReadRenewDate(e.db, read) ? read : QDate();
        }
        const QDate kept = e.run.RenewDateKept;
        const bool inDb = kept.isValid();
        if (inDb && kept == today)
            return false;
        if ((inIni || inDb) &&
            FormatHhmmss(now.time().msecsSinceStartOfDay() / 1000) <= e.options.ResetAt)
            return false;
        AddLog("Try to renew on " + FormatGeneralDate(now));
        e.run.RenewDue = now;
    }
    // Due once, the renew runs when the database lets it, whatever the time is by then.
    const QDateTime due = e.run.RenewDue;
    if (!Renew(e, atStart, initQObjects, due))
        return false;
    if (e.run.RenewWaiting)
        AddLog("Renew: the renew of " + FormatGeneralDate(due) + " ran at " +
                   FormatGeneralDate(e.clock.Now()) + "; what was issued since stays in its queues",
               LogStyle::Information);
    e.run.RenewDue = QDateTime();
    e.run.RenewWaiting = false;
    e.run.RenewedOn = due.date();
    if (WriteRenewDate(e.db, due.date()))
        e.run.RenewDateKept = due.date();
    else
        AddLog("CheckRenew: the date of the renew could not be stored in the database",
               LogStyle::Error);
    if (!corsys.WriteIni("System", "Renew", RenewDateText(e.profile, due.date())))
        AddLog("CheckRenew: the date of the renew could not be written to Corsys.ini",
               LogStyle::Error);
    return true;
}

bool Renew(QueueEngine &e, bool atStart, const InitQObjectsFn &initQObjects, const QDateTime &due)
{
    Bus::Hold hold(e.bus);
    // The day's ticket work still waiting for the database belongs to the day archived.
    if (!DayWorkStored(e)) {
        if (e.db.Pending().Stalled())
            RenewWaits(e, "ticket work still waits for the database", LogStyle::Error);
        else
            RenewWaits(e, "ticket work is still on its way to the database", LogStyle::Information);
        return false;
    }
    if (!ArchiveTickets(e.db, due)) {
        RenewWaits(e, "the day's tickets could not be archived", LogStyle::Error);
        return false;
    }
    if (atStart)
        return true;
    // The hall of the new day, as a start would build it: what was issued after the
    // renew fell due waits in its queues, and the series goes on past it.
    // A database that refuses the reads for the moment is waited for, the bus held: the
    // hall is not served on tables half read.
    int16_t next = 0;
    QByteArray why;
    QByteArray waited;
    HallLoad load = HallLoad::Refused;
    while ((load = LoadHall(e, next, why)) == HallLoad::Refused && !e.run.Terminate) {
        if (waited.isEmpty()) {
            waited = why.simplified();
            AddLog("Renew: the new day's tables wait for the database (" + waited + ")",
                   LogStyle::Warning);
        }
        WaitFor(QDeadlineTimer(kReloadRetry));
    }
    if (load == HallLoad::Loaded) {
        e.run.GlobalTicketNo = next;
        if (!waited.isEmpty())
            AddLog("Renew: the new day's tables are read", LogStyle::Information);
    } else {
        AddLog("Renew: the tables could not be read again" +
                   (why.isEmpty() ? QByteArray() : ": " + why),
               LogStyle::Error);
    }
    e.bus.ResetSequenceTable();
    if (initQObjects)
        initQObjects();
    return true;
}

bool ArchiveEarlierDays(QueueEngine &e)
{
    QDate renewed;
    const QDate today = e.clock.Today();
    if (!ReadRenewDate(e.db, renewed))
        return false;
    if (renewed != today)
        return true;
    int moved = 0;
    if (!ArchiveTicketsBefore(e.db, today, moved))
        return false;
    if (moved > 0)
        AddLog("Renew: " + QByteArray::number(moved) +
                   " tickets of earlier days stored after today's renew are archived",
               LogStyle::Information);
    return true;
}

bool AutoDeleteArchive(QueueEngine &e)
{
    return !e.options.AutoDeleteEnable || DeleteOldArchive(e.db, e.options.FromYear);
}

} // namespace hall
