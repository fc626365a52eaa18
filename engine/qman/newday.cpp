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
#include <array>
#include <map>
#include <unordered_set>

namespace hall {

namespace {

using Keys = std::unordered_set<int32_t>;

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

// The new day's series, the one place a renew sets them. Each goes on past the highest
// number issued among the new day's rows, else starts again. A series that numbered such
// rows ran on into the new day: it keeps its running value where that is further, since a
// number it gave past the rows (a print not reported yet) a customer of the new day may
// hold. The numbers units and kiosks still hold reserved are passed over when taken
// (TakeNextTicketNo), so a series started again never gives one of them. `running`: the
// series are the ones the hall ran with (a start's are the old day's tables': none ran on).
void SetNewDaySeries(QueueEngine &e, const std::map<int32_t, int32_t> &highestById, int32_t highest,
                     bool running)
{
    HallTables &t = e.tables;
    std::array<int32_t, kServiceSlots> ran{};
    for (int16_t s = 0; s < t.ServiceCount && s < kServiceSlots; ++s)
        ran[s] = t.QServices[s].NextTicketNo;
    for (int16_t s = 0; s < t.ServiceCount && s < kServiceSlots; ++s) {
        QService &service = t.QServices[s];
        const auto top = highestById.find(service.q_Id);
        service.NextTicketNo = top != highestById.end() && top->second != 0
                                   ? top->second + 1
                                   : FirstTicketNo(service, e.options, e.profile);
    }
    InitNextTicketNo(t, e.options, e.profile);
    for (int16_t s = 0; running && s < t.ServiceCount && s < kServiceSlots; ++s) {
        const auto top = highestById.find(t.QServices[s].q_Id);
        if (top == highestById.end() || top->second == 0)
            continue;
        const int16_t series = SeriesService(t, e.options, s);
        t.QServices[series].NextTicketNo = std::max(t.QServices[series].NextTicketNo, ran[series]);
    }
    const int16_t fresh = SeriesTicketNo(highest + 1);
    e.run.GlobalTicketNo =
        running && highest > 0 && e.run.GlobalTicketNo > fresh ? e.run.GlobalTicketNo : fresh;
}

} // namespace

void StartNewDay(QueueEngine &e, const std::vector<RDataRow> &dayRows, bool running)
{
    HallTables &t = e.tables;
    Keys keys;
    // The new day's counts as the loaders would read them from rData.
    WaitingCounts day;
    int32_t highest = 0;
    for (const RDataRow &row : dayRows) {
        keys.insert(row.ID);
        CountRow(row, 1, day);
        if (row.Flags == 0) {
            int32_t &top = day.highest[row.ServiceId];
            top = std::max<int32_t>(top, row.TicketNo);
            highest = std::max(highest, top);
        }
    }
    keys.erase(0);
    for (int16_t s = 0; s < kServiceSlots; ++s) {
        QService &service = t.QServices[s];
        KeepOnly(service.NormalQ, keys);
        KeepOnly(service.EmergencyQ, keys);
        KeepOnly(service.CurTicket, s, keys);
        if (s >= t.ServiceCount)
            continue;
        const auto issued = day.issued.find(service.q_Id);
        service.IssuedCount = issued == day.issued.end() ? 0 : issued->second;
        service.CountTicket = 0;
        service.CountTicketServ = 0;
        service.IssueEnabled = true;
    }
    AddRowCounts(t, day);
    SetNewDaySeries(e, day.highest, highest, running);
    AssignTicketSeries(t, t.ServiceCount, e.options.RoutedSeries);
    for (int16_t q = 0; q < LoadedObjectCount(t); ++q) {
        hall::QObject &object = t.QObjects[q];
        KeepOnly(object.NormalQ, keys);
        KeepOnly(object.EmergencyQ, keys);
        KeepOnly(object.CurTicket, kUnknownServiceIdx, keys);
        const auto found = day.served.find(object.d_id);
        object.CountServed = static_cast<int16_t>(found == day.served.end() ? 0 : found->second);
        if (object.InfTbl)
            object.InfTbl->Init(e.options.InfoNumLine);
    }
    RingInit(t.AnnounceRing);
    e.run.WaitingChanged = true;
    e.seams.tablesRebuilt.Fire();
}

std::vector<RDataRow> RecordedDayRows(const QueueEngine &e, const QDateTime &dayStart,
                                      const QDateTime &renewedAt)
{
    const std::vector<TicketEvent> events(e.dayEvents.begin(), e.dayEvents.end());
    std::vector<RDataRow> rows;
    FoldDayRows(
        events, [&e](int32_t ticket) { return DayRowKey(e, ticket); }, dayStart, rows, renewedAt);
    return rows;
}

} // namespace hall
