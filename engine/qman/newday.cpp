// The new day's hall in memory.
#include "engine/qman/newday.h"

#include "engine/db/loaders.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingview.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/systemoptions.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace hall {

namespace {

using Keys = std::unordered_set<int32_t>;

// The new day's numbers of a service, as the loader reads them from rData.
struct ServiceDay
{
    int32_t issued = 0;  // IssuedCount
    int32_t highest = 0; // highest issued number, 0 for none
};

// The new day's waiting counts of the rows of one service and kind (ServiceId, Flags),
// which count in the service whose queue they joined (CountingService), as at a start.
struct RowKindDay
{
    int32_t tickets = 0; // CountTicket
    int32_t called = 0;  // CountTicketServ
};

void KeepOnly(TicketRing &ring, const Keys &keys)
{
    TicketRing kept = ring;
    RingInit(kept);
    int16_t i = ring.Head;
    for (int16_t n = 0; n < ring.Count; ++n) {
        if (keys.count(ring.Items[i].TicketDBID) > 0)
            RingEnqueue(ring.Items[i], kept);
        i = RingNextIndex(i, ring);
    }
    ring = kept;
}

// A current ticket of the old day is none in the new one.
void KeepOnly(TicketItem &current, int16_t noService, const Keys &keys)
{
    if (keys.count(current.TicketDBID) > 0)
        return;
    current = TicketItem();
    current.SvcIdx = noService;
}

} // namespace

void StartNewDay(QueueEngine &e, const std::vector<RDataRow> &dayRows)
{
    HallTables &t = e.tables;
    Keys keys;
    std::map<int32_t, ServiceDay> services;                     // by ServiceId
    std::map<std::pair<int32_t, int16_t>, RowKindDay> rowKinds; // by ServiceId, Flags
    std::map<int32_t, int32_t> served;                          // by DisplayId
    int32_t highest = 0;
    for (const RDataRow &row : dayRows) {
        keys.insert(row.ID);
        ServiceDay &day = services[row.ServiceId];
        RowKindDay &kind = rowKinds[{row.ServiceId, row.Flags}];
        ++kind.tickets;
        kind.called += row.DateTimeServ.isValid() ? 1 : 0;
        if (row.Flags == 0) {
            ++day.issued;
            day.highest = std::max<int32_t>(day.highest, row.TicketNo);
            highest = std::max(highest, day.highest);
        }
        if (row.Announced == 1 || row.Action == 2 || row.Action == 6)
            ++served[row.DisplayId];
    }
    keys.erase(0);
    for (int16_t s = 0; s < kServiceSlots; ++s) {
        QService &service = t.QServices[s];
        KeepOnly(service.NormalQ, keys);
        KeepOnly(service.EmergencyQ, keys);
        KeepOnly(service.CurTicket, s, keys);
        if (s >= t.ServiceCount)
            continue;
        const auto found = services.find(service.q_Id);
        const ServiceDay day = found == services.end() ? ServiceDay{} : found->second;
        service.IssuedCount = day.issued;
        service.CountTicket = 0;
        service.CountTicketServ = 0;
        service.IssueEnabled = true;
        service.NextTicketNo =
            day.highest != 0 ? day.highest + 1 : FirstTicketNo(service, e.options, e.profile);
    }
    for (const auto &[rowKind, day] : rowKinds) {
        const int16_t s = CountingService(t, FindServiceById(t, rowKind.first), rowKind.second);
        if (s < 0)
            continue;
        QService &service = t.QServices[s];
        service.CountTicket = static_cast<int16_t>(service.CountTicket + day.tickets);
        service.CountTicketServ = static_cast<int16_t>(service.CountTicketServ + day.called);
    }
    InitNextTicketNo(t, e.options, e.profile);
    AssignTicketSeries(t, t.ServiceCount, e.options.RoutedSeries);
    for (int16_t q = 0; q < LoadedObjectCount(t); ++q) {
        hall::QObject &object = t.QObjects[q];
        KeepOnly(object.NormalQ, keys);
        KeepOnly(object.EmergencyQ, keys);
        KeepOnly(object.CurTicket, kUnknownServiceIdx, keys);
        const auto found = served.find(object.d_id);
        object.CountServed = static_cast<int16_t>(found == served.end() ? 0 : found->second);
        if (object.InfTbl)
            object.InfTbl->Init(e.options.InfoNumLine);
    }
    RingInit(t.AnnounceRing);
    e.run.GlobalTicketNo = SeriesTicketNo(highest + 1);
    e.run.WaitingChanged = true;
    e.seams.tablesRebuilt.Fire();
}

std::vector<RDataRow> RecordedDayRows(const QueueEngine &e, const QDateTime &dayStart)
{
    const std::vector<TicketEvent> events(e.dayEvents.begin(), e.dayEvents.end());
    std::vector<RDataRow> rows;
    FoldDayRows(
        events, [&e](int32_t ticket) { return DayRowKey(e, ticket); }, dayStart, rows);
    return rows;
}

} // namespace hall
