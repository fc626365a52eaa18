// The daily renew and the deletion of old archived tickets.
#include "engine/qman/renew.h"

#include "engine/bus/bus.h"
#include "engine/db/lookups.h"
#include "engine/db/queueplaces.h"
#include "engine/db/tickettables.h"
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

namespace hall {

QByteArray RenewDateText(const ProgramProfile &profile, const QDate &date)
{
    // Digits only, whatever the locale.
    return profile.renewDateDayFirst ? date.toString(QStringLiteral("dd-MM-yyyy")).toLatin1()
                                     : FormatShortDate(date);
}

bool CheckRenew(QueueEngine &e, const IniFile &corsys, bool atStart,
                const InitQObjectsFn &initQObjects)
{
    // One reading of the clock decides, and its date is the one recorded.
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
    QDate kept;
    const bool inDb = ReadRenewDate(e.db, kept) && kept.isValid();
    if (inDb && kept == today)
        return false;
    if ((inIni || inDb) &&
        FormatHhmmss(now.time().msecsSinceStartOfDay() / 1000) <= e.options.ResetAt)
        return false;
    AddLog("Try to renew on " + FormatGeneralDate(now));
    if (!Renew(e, atStart, initQObjects))
        return false;
    e.run.RenewedOn = today;
    if (!WriteRenewDate(e.db, today))
        AddLog("CheckRenew: the date of the renew could not be stored in the database",
               LogStyle::Error);
    if (!corsys.WriteIni("System", "Renew", RenewDateText(e.profile, today)))
        AddLog("CheckRenew: the date of the renew could not be written to Corsys.ini",
               LogStyle::Error);
    return true;
}

bool Renew(QueueEngine &e, bool atStart, const InitQObjectsFn &initQObjects)
{
    Bus::Hold hold(e.bus);
    // The day's ticket work still waiting for the database belongs to the day archived.
    if (!FlushTicketRecords(e)) {
        AddLog("Renew: ticket work still waits for the database; the renew is tried again",
               LogStyle::Error);
        return false;
    }
    if (!ArchiveTickets(e.db)) {
        AddLog("Renew: the day's tickets could not be archived; the renew is tried again",
               LogStyle::Error);
        return false;
    }
    if (atStart)
        return true;
    if (!InitQman(e))
        AddLog("Renew: a table could not be read again and keeps what it held", LogStyle::Error);
    // The archive has just emptied rData: a failed read means no number was issued yet.
    int32_t highest = 0;
    GetMaxTicket(e.db, 0, highest);
    e.run.GlobalTicketNo = SeriesTicketNo(highest + 1);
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
