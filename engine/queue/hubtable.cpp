// The hub member table.
#include "engine/queue/hubtable.h"

#include "engine/queue/halltables.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"

#include <algorithm>

namespace hall {

namespace {

bool IsHub(DeviceType type, const ProgramProfile &profile)
{
    // A network hub counts as a hub only while anyHubMember is off, so under anyHubMember only bus
    // hubs get member rows.
    return type == DeviceType::BusHub || (!profile.anyHubMember && type == DeviceType::NetHub);
}

// The units a hub keeps in its member row.
bool IsMember(DeviceType type, const ProgramProfile &profile)
{
    return profile.anyHubMember || type == DeviceType::BusCounter;
}

// The units that may sit behind a hub.
bool MayBeBehindHub(DeviceType type, const ProgramProfile &profile)
{
    if (profile.anyHubMember)
        return type != DeviceType::BusHub;
    return type == DeviceType::BusCounter || type == DeviceType::BusDispenser ||
           type == DeviceType::BusMainDisplay || type == DeviceType::BusDispenserAsking;
}

bool IsValidObject(const HallTables &tables, int16_t index)
{
    // The check is bounded by both the count and the slot array, so a QObjectCount above 64 cannot
    // index past QObjects, and a HubIdx of -1 fails here.
    return index >= 0 && index < tables.QObjectCount && index < kQObjectSlots;
}

} // namespace

void SetupHubMembers(HallTables &tables, const ProgramProfile &profile)
{
    const int16_t count = std::min<int16_t>(tables.QObjectCount, kQObjectSlots);
    // Rows are cleared first, so an object that is no longer a hub reads as having zero members.
    tables.HubTable.fill(HubRow{});
    for (int16_t i = 0; i < count; ++i) {
        tables.QObjects[i].HubIdx = -1;
        tables.QObjects[i].HubSlot = -1;
    }
    for (int16_t i = 0; i < count; ++i) {
        const hall::QObject &hub = tables.QObjects[i];
        if (!IsHub(hub.d_Type, profile))
            continue;
        HubRow &row = tables.HubTable[i];
        int16_t n = 0;
        for (int16_t j = 0; j < count; ++j) {
            const hall::QObject &unit = tables.QObjects[j];
            if (!IsMember(unit.d_Type, profile) || unit.d_Hubid != hub.d_id)
                continue;
            // `n` counts the members so far and `row[++n]` fills columns 1 to 16. With 16 already
            // taken, n stays 16, and this unit is logged and left out.
            if (n == kHubMembers) {
                AddLog("Hub '" + hub.d_name + "' serves " + QByteArray::number(kHubMembers) +
                           " counters already; counter '" + unit.d_name + "' is not added.",
                       LogStyle::Warning);
                continue;
            }
            row[++n] = j;
        }
        row[0] = n;
    }
    for (int16_t i = 0; i < count; ++i) {
        hall::QObject &unit = tables.QObjects[i];
        // A d_Hubid of 0 is skipped, leaving the unit at (-1, -1).
        if (unit.d_Hubid == 0 || !MayBeBehindHub(unit.d_Type, profile))
            continue;
        // The last object with that d_id, as the table was always read.
        for (int16_t j = 0; j < count; ++j) {
            // There is no break, so with duplicate d_id values the last matching index wins.
            if (tables.QObjects[j].d_id == unit.d_Hubid)
                unit.HubIdx = j;
        }
        if (unit.HubIdx == -1)
            continue;
        const HubRow &row = tables.HubTable[unit.HubIdx];
        // HubSlot stays -1 when the unit reaches the hub but is not in its row, for example a
        // dispenser, or a 17th counter.
        for (int16_t k = 0; k < row[0]; ++k) {
            if (row[k + 1] == i)
                unit.HubSlot = k;
        }
    }
}

bool IsCounterOnHub(const HallTables &tables, int16_t objectIdx, int16_t &hub, int16_t &slot)
{
    hub = -1;
    slot = -1;
    if (!IsValidObject(tables, objectIdx))
        return false;
    hub = tables.QObjects[objectIdx].HubIdx;
    if (!IsValidObject(tables, hub))
        return false;
    const HubRow &row = tables.HubTable[hub];
    // `k < kHubMembers` keeps the scan inside the row even if column 0 holds a larger count.
    for (int16_t k = 0; k < row[0] && k < kHubMembers; ++k) {
        if (row[k + 1] == objectIdx) {
            slot = k;
            return true;
        }
    }
    // On this path `hub` still holds the valid HubIdx, so a caller can tell a unit that is behind
    // a hub but outside its row.
    return false;
}

} // namespace hall
