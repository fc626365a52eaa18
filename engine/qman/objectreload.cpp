// The reload of the queue objects that keeps the hall's tickets.
#include "engine/qman/objectreload.h"

#include "engine/db/loaders.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/logwriter.h"

#include <algorithm>
#include <vector>

namespace hall {

namespace {

// `fresh` as the loader made it from its row, with the run-time state of `before`, the
// object that had the same d_Id. The client link is made again by the hook.
void KeepRunState(const hall::QObject &before, hall::QObject &fresh)
{
    hall::QObject kept = before;
    kept.d_id = fresh.d_id;
    kept.d_Number = fresh.d_Number;
    kept.d_name = fresh.d_name;
    kept.d_Address = fresh.d_Address;
    kept.d_Type = fresh.d_Type;
    kept.d_Hubid = fresh.d_Hubid;
    kept.ServiceId = fresh.ServiceId;
    kept.SvcList = fresh.SvcList;
    kept.SvcPriority = fresh.SvcPriority;
    kept.SvcCount = fresh.SvcCount;
    kept.d_VoiceLocal = fresh.d_VoiceLocal;
    kept.d_VoicerId = fresh.d_VoicerId;
    kept.ClientIdx = -1;
    // The loader decides who has an information table; one that stays keeps its lines.
    if (!fresh.InfTbl)
        kept.InfTbl.reset();
    else if (!kept.InfTbl)
        kept.InfTbl = fresh.InfTbl;
    else
        kept.InfTbl->SetName(fresh.d_name);
    fresh = std::move(kept);
}

// Every ticket of `ring` into the queue of its own service, behind those waiting there.
void ReturnToServices(HallTables &tables, const ProgramProfile &profile, TicketRing &ring)
{
    while (!RingIsEmpty(ring)) {
        const TicketItem item = RingDequeue(ring);
        const bool known = item.SvcIdx >= 0 && item.SvcIdx < kServiceSlots;
        QService &service = tables.QServices[known ? item.SvcIdx : profile.NoServiceSlot()];
        if (!RingEnqueue(item, item.Emergency ? service.EmergencyQ : service.NormalQ))
            AddLog("Lost Ticket, no buffer!", LogStyle::Error);
    }
}

// The calls waiting for the announcer name their counter by index: each follows its
// counter to its new index; a call of a counter that went is dropped.
void RemapAnnouncements(HallTables &tables, const std::vector<int16_t> &newIndex)
{
    TicketRing kept;
    while (!RingIsEmpty(tables.AnnounceRing)) {
        TicketItem item = RingDequeue(tables.AnnounceRing);
        const bool known = item.SvcIdx >= 0 && item.SvcIdx < static_cast<int16_t>(newIndex.size());
        if (!known || newIndex[item.SvcIdx] < 0) {
            AddLog("Announcement of ticket " + QByteArray::number(item.TicketNo) +
                       " dropped: its counter is no longer loaded.",
                   LogStyle::Warning);
            continue;
        }
        item.SvcIdx = newIndex[item.SvcIdx];
        RingEnqueue(item, kept);
    }
    tables.AnnounceRing = kept;
}

// The plan as it was, each unit at its new index; a unit that went drops out.
void RemapScanPlan(HallTables &tables, const std::vector<int16_t> &newIndex)
{
    int16_t k = 0;
    const int16_t count =
        static_cast<int16_t>(std::min<qsizetype>(tables.ScanPlanCount, tables.ScanPlan.size()));
    for (int16_t i = 0; i < count; ++i) {
        const int16_t q = tables.ScanPlan[i];
        if (q >= 0 && q < static_cast<int16_t>(newIndex.size()) && newIndex[q] >= 0)
            tables.ScanPlan[k++] = newIndex[q];
    }
    tables.ScanPlanCount = k;
}

} // namespace

bool ReloadQObjects(QueueEngine &e)
{
    HallTables &t = e.tables;
    // The objects as they are, before the loader writes over their slots.
    std::vector<hall::QObject> before(t.QObjects.begin(),
                                      t.QObjects.begin() + LoadedObjectCount(t));
    int16_t count = 0;
    if (!LoadCounters(e.db, t, e.options, e.profile, count))
        return false;
    t.QObjectCount = count;

    std::vector<int16_t> newIndex(before.size(), -1);
    for (int16_t i = 0; i < LoadedObjectCount(t); ++i) {
        hall::QObject &fresh = t.QObjects[i];
        for (size_t j = 0; j < before.size(); ++j) {
            if (before[j].d_id == fresh.d_id && newIndex[j] < 0) {
                newIndex[j] = i;
                KeepRunState(before[j], fresh);
                break;
            }
        }
    }
    // Tickets transferred to a counter that went, or that is a counter no more, wait in
    // their services again (as a restart would put them there).
    for (size_t j = 0; j < before.size(); ++j) {
        if (newIndex[j] < 0) {
            ReturnToServices(t, e.profile, before[j].NormalQ);
            ReturnToServices(t, e.profile, before[j].EmergencyQ);
            continue;
        }
        hall::QObject &now = t.QObjects[newIndex[j]];
        if (!IsCounterType(now.d_Type)) {
            ReturnToServices(t, e.profile, now.NormalQ);
            ReturnToServices(t, e.profile, now.EmergencyQ);
        }
    }
    RemapAnnouncements(t, newIndex);
    MapQObjectServices(t);
    SetupHubMembers(t, e.profile);

    bool ok = true;
    int16_t plan = 0;
    if (LoadScanPlan(e.db, t, e.profile, plan)) {
        t.ScanPlanCount = plan;
    } else {
        RemapScanPlan(t, newIndex);
        ok = false;
    }
    if (!LoadHallLookups(e.db, e.lookups))
        ok = false;
    e.run.ScanPosition = 0;
    // Counters may serve other services now, and tickets may have gone back to theirs.
    e.run.WaitingChanged = true;
    e.seams.tablesRebuilt.Fire();
    return ok;
}

} // namespace hall
