// The hall's global tables: services, queue objects and the announcement ring. The start
// routine creates one HallTables on the heap (it is several MB) and passes it by reference;
// each test makes its own. Later layers add their tables here as members.
#pragma once

#include "engine/queue/clienttable.h"
#include "engine/queue/qservice.h"
#include "engine/queue/queueobject.h"
#include "engine/queue/ticketring.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hall {

constexpr int kServiceSlots = 64;
constexpr int kQObjectSlots = 64;
// The pseudo-service "Unknown": takes tickets called by number without being issued, and
// is the answer of the service lookups that do not answer -1.
constexpr int16_t kUnknownServiceIdx = 63;

// The counters of one hub: column 0 their number (0 to kHubMembers), columns 1 to count
// their QObjects indexes in table order. A counter's slot behind its hub is its column - 1.
inline constexpr int kHubMembers = 16;
using HubRow = std::array<int16_t, 1 + kHubMembers>;

// One Info-Direction row: the direction (1 left, 2 right, 3 up, 4 down; 0 not shown) in
// which main display inf_Id shows the calls of counter d_Id.
struct InfoDirectionRow
{
    int16_t inf_Id = 0;
    int16_t d_Id = 0;
    int16_t Dir_Id = 0;
};

struct HallTables
{
    // Starts with the pseudo-service in slot 63 and every other slot at its load defaults.
    HallTables();
    HallTables(const HallTables &) = delete;
    HallTables &operator=(const HallTables &) = delete;

    // Slots at and above the counts are stale: loops run over 0 to count - 1 only.
    std::array<QService, kServiceSlots> QServices;
    int16_t ServiceCount = 0;
    std::array<hall::QObject, kQObjectSlots> QObjects;
    int16_t QObjectCount = 0;
    // Loaded objects of types 1 and 5 (the bus ticket dispensers), counted by LoadCounters:
    // with more than one, the send of the tables to the dispensers asks which.
    int16_t DispenserCount = 0;

    // Calls waiting for the announcer, oldest first. Each item: TicketNo the number called,
    // SvcIdx the QObjects index of the calling counter, Emergency how it is announced
    // (MakeAnnounceItem); the other fields stay zero.
    TicketRing AnnounceRing;

    // Polling order: QObjects indexes. Entries at and above ScanPlanCount are stale; a reload
    // that finds no rows keeps the old entries.
    std::vector<int16_t> ScanPlan;
    int16_t ScanPlanCount = 0;
    // Main-display directions in inf_Id order; rows at and above InfoDirectionCount are stale.
    std::vector<InfoDirectionRow> InfoDirection;
    int16_t InfoDirectionCount = 0;

    // The member rows of the hubs, one row per QObjects index (only hubs' rows hold
    // members); rebuilt with every object's HubIdx and HubSlot by SetupHubMembers.
    std::array<HubRow, kQObjectSlots> HubTable{};

    // The client server's registered network clients, slots 1 to kClientSlots.
    std::array<ClientSlot, kClientSlots + 1> ClientTable{};
};

// Objects 0 to LoadedObjectCount - 1 are loaded (never past the slots).
inline int16_t LoadedObjectCount(const HallTables &tables)
{
    return tables.QObjectCount < kQObjectSlots ? tables.QObjectCount : int16_t{kQObjectSlots};
}
inline bool IsLoadedObject(const HallTables &tables, int16_t q)
{
    return q >= 0 && q < LoadedObjectCount(tables);
}

// Writes the pseudo-service "Unknown" into slot 63; every engine build runs it before the
// services are loaded; the loader stops at 63 services so it stays in place.
void InitUnknownService(HallTables &tables);

} // namespace hall
