// Building the engine from the database, and the restore after a restart.
#include "engine/qman/qmaninit.h"

#include "engine/db/dbwork.h"
#include "engine/db/lastinfo.h"
#include "engine/db/loaders.h"
#include "engine/db/tickettables.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/infotable.h"
#include "engine/queue/ringmoves.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/convert.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"

#include <algorithm>
#include <vector>

namespace hall {

namespace {

constexpr int kChainItem = 1 + 2; // ";NN"
constexpr int16_t kFlagsIssued = 0;
constexpr int16_t kFlagsTransferred = 1;
constexpr int16_t kFlagsNumberInNoQueue = 2;
constexpr int16_t kCalledByNumber = 1;

bool HasInfoTable(const hall::QObject &object)
{
    return (object.d_Type == DeviceType::BusMainDisplay ||
            object.d_Type == DeviceType::NetMainDisplay) &&
           object.InfTbl;
}

TicketRing &Ring(TicketRing &normal, TicketRing &emergency, bool isEmergency)
{
    return isEmergency ? emergency : normal;
}

// The configuration program's restore: the row's own ServiceId (its first slot when no
// loaded service has it), the counter the row names, else the service's queues or its route
// target's; no route chain is kept.
void RestoreRowByService(HallTables &tables, const ProgramProfile &profile, const RDataRow &row)
{
    TicketItem item;
    item.TicketNo = row.TicketNo;
    item.TicketDBID = row.ID;
    item.IssueTime = TimeToSeconds(row.DateTime);
    item.Emergency = row.ticketFlag;
    const int16_t found = FindServiceById(tables, row.ServiceId);
    item.SvcIdx = found == -1 ? profile.NoServiceSlot() : found;
    const int16_t counter = row.DisplayId != 0 ? FindQObjectById(tables, row.DisplayId) : -1;
    if (counter >= 0 && counter < tables.QObjectCount) {
        hall::QObject &object = tables.QObjects[counter];
        if (RingEnqueue(item, Ring(object.NormalQ, object.EmergencyQ, item.Emergency)))
            return;
        AddLog("Lost Ticket, no buffer!", 16);
    }
    int16_t s = item.SvcIdx;
    if (tables.QServices[s].q_route != 0)
        s = ServiceIndexByNumber(tables, tables.QServices[s].q_route, profile.NoServiceSlot());
    QService &queue = tables.QServices[s];
    if (!RingEnqueue(item, Ring(queue.NormalQ, queue.EmergencyQ, item.Emergency)))
        AddLog("Lost Ticket, no buffer!", 16);
}

void RestoreRow(HallTables &tables, const RDataRow &row)
{
    TicketItem item;
    item.TicketNo = row.TicketNo;
    item.TicketDBID = row.ID;
    item.IssueTime = TimeToSeconds(row.DateTime);
    item.Chain = row.ticketChain.mid(kChainItem);
    item.Emergency = row.ticketFlag;
    // The chain's first item is the service the row was recorded for (a number of no
    // service gives the pseudo-service), except on a transfer to a counter, where it is the
    // counter's number: that row's service is its ServiceId.
    const int16_t counter = row.DisplayId != 0 ? FindQObjectById(tables, row.DisplayId) : -1;
    int16_t s = row.DisplayId != 0 ? ServiceIndexById(tables, row.ServiceId)
                                   : ServiceIndexByNumber(tables, ChainHop(row.ticketChain));
    item.SvcIdx = s;
    if (counter >= 0 && counter < tables.QObjectCount) {
        hall::QObject &object = tables.QObjects[counter];
        if (RingEnqueue(item, Ring(object.NormalQ, object.EmergencyQ, item.Emergency)))
            return;
        AddLog("Lost Ticket, no buffer!", 16);
    }
    // Issued and transferred tickets of a routed service waited in the route target's
    // queues; a transferred one carried the target as its service. A ticket routed on
    // (Flags 3) waited in the queues of the service it names.
    const QService &service = tables.QServices[s];
    if ((row.Flags == kFlagsIssued || row.Flags == kFlagsTransferred) && service.q_route != 0) {
        s = ServiceIndexByNumber(tables, service.q_route);
        if (row.Flags == kFlagsTransferred)
            item.SvcIdx = s;
    }
    QService &queue = tables.QServices[s];
    if (!RingEnqueue(item, Ring(queue.NormalQ, queue.EmergencyQ, item.Emergency)))
        AddLog("Lost Ticket, no buffer!", 16);
}

bool IsPassed(const RDataRow &row)
{
    return row.Action == kPassed || row.Action == kPassed + kByNumberAction;
}

// A ticket passed back into its queue goes back as the pass put it: into the normal ring
// of its row's service, behind the first PassPosition tickets, once passed, waiting since
// its pass.
void RestorePassedRow(HallTables &tables, const ProgramProfile &profile,
                      const SystemOptions &options, const RDataRow &row)
{
    TicketItem item;
    item.TicketNo = row.TicketNo;
    item.TicketDBID = row.ID;
    const int16_t found = FindServiceById(tables, row.ServiceId);
    item.SvcIdx = found == -1 ? profile.NoServiceSlot() : found;
    item.IssueTime = TimeToSeconds(row.DateTimeFinish);
    item.Chain = row.ticketChain.mid(kChainItem);
    item.Emergency = row.ticketFlag;
    item.Passes = 1;
    if (RingInsertAt(item, tables.QServices[item.SvcIdx].NormalQ, options.PassPosition).TicketNo ==
        -1)
        AddLog("Lost Ticket, no buffer!", 16);
}

} // namespace

bool InitQman(QueueEngine &e)
{
    HallTables &t = e.tables;
    const ProgramProfile &profile = e.profile;
    e.run.WaitingChanged = true;
    e.run.SilentSeconds = 0;
    if (profile.unknownService)
        InitUnknownService(t);
    bool ok = true;
    int16_t count = 0;
    if (LoadServices(e.db, t, e.options, profile, count)) {
        t.ServiceCount = count;
        InitNextTicketNo(t, e.options, profile);
        AssignTicketSeries(t, t.ServiceCount, e.options.RoutedSeries);
    } else {
        ok = false;
    }
    // Each loader needs the count of the one before it stored.
    if (LoadCounters(e.db, t, e.options, profile, count))
        t.QObjectCount = count;
    else
        ok = false;
    if (LoadInfoDirection(e.db, t, count))
        t.InfoDirectionCount = count;
    else
        ok = false;
    if (LoadScanPlan(e.db, t, profile, count))
        t.ScanPlanCount = count;
    else
        ok = false;
    MapQObjectServices(t);
    SetupHubMembers(t, profile);
    RingInit(t.AnnounceRing);
    RestoreDisplayInfo(e);
    e.seams.tablesRebuilt.Fire();
    return ok && (!profile.scanPlanRequired || t.ScanPlanCount > 0);
}

void InitNextTicketNo(HallTables &tables, const SystemOptions &options,
                      const ProgramProfile &profile)
{
    if (!options.RoutedSeries)
        return;
    for (int16_t i = 0; i < tables.ServiceCount && i < profile.ServiceSlots(); ++i) {
        const QService &service = tables.QServices[i];
        if (service.q_route == 0)
            continue;
        QService &target =
            tables
                .QServices[ServiceIndexByNumber(tables, service.q_route, profile.NoServiceSlot())];
        target.NextTicketNo = std::max(service.NextTicketNo, target.NextTicketNo);
    }
}

void RestoreDisplayInfo(QueueEngine &e)
{
    for (int16_t q = 0; q < e.tables.QObjectCount && q < kQObjectSlots; ++q) {
        hall::QObject &object = e.tables.QObjects[q];
        if (!HasInfoTable(object))
            continue;
        QByteArray text;
        if (GetDisplayLastInfo(e.db, object.d_id, text))
            object.InfTbl->AddStringItems(text);
    }
}

bool RestoreTickets(QueueEngine &e, int16_t &nextTicketNo)
{
    std::vector<RDataRow> rows;
    int32_t highest = 0;
    {
        // One transaction: the rows and the highest number of the same moment.
        DbWork work(e.db, "RestoreTickets");
        if (!OpenUnannouncedTickets(e.db, -1, rows) || !GetMaxTicket(e.db, 0, highest) ||
            !work.Commit())
            return false;
    }
    std::vector<const RDataRow *> passed;
    for (const RDataRow &row : rows) {
        if (!e.profile.restoreByServiceId && row.ticketChain.isEmpty())
            continue;
        if (IsPassed(row))
            passed.push_back(&row);
        else if (e.profile.restoreByServiceId)
            RestoreRowByService(e.tables, e.profile, row);
        else
            RestoreRow(e.tables, row);
    }
    // The passed ones last, in the order they were passed, each as its pass placed it.
    std::stable_sort(passed.begin(), passed.end(), [](const RDataRow *a, const RDataRow *b) {
        return a->DateTimeFinish < b->DateTimeFinish;
    });
    for (const RDataRow *row : passed)
        RestorePassedRow(e.tables, e.profile, e.options, *row);
    nextTicketNo = SeriesTicketNo(highest + 1);
    return true;
}

TicketItem RestoreCounterTicket(QueueEngine &e, int32_t dId)
{
    TicketItem item;
    item.SvcIdx = kUnknownServiceIdx;
    QByteArray text;
    if (!GetDisplayLastInfo(e.db, dId, text))
        return item;
    bool ok = false;
    const int32_t id = text.trimmed().toInt(&ok);
    RDataRow row;
    if (!ok || id <= 0 || !ReadTicketRow(e.db, id, row) || row.ID == 0)
        return item;
    item.TicketNo = row.TicketNo;
    item.TicketDBID = row.ID;
    item.SvcIdx = ServiceIndexById(e.tables, row.ServiceId);
    item.IssueTime = TimeToSeconds(row.DateTime);
    item.Chain = row.ticketChain.mid(kChainItem);
    item.Emergency = row.ticketFlag;
    // How it came to the counter, so its finish is recorded as a call by number again.
    item.ByNumber = row.Flags == kFlagsNumberInNoQueue ? 2 : row.Call == kCalledByNumber ? 1 : 0;
    return item;
}

} // namespace hall
