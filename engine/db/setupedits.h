// The statements of the queue configuration window besides its grids' own row edits:
// deleting a service or a device with the rows that name it, emptying the database,
// service-counter links and their priorities, the scan plan, the main-display directions
// and the hub membership; and the new row of the counter messages. Each routine is one transaction
// with bound values; false means nothing changed (the reason is logged).
#pragma once

#include <cstdint>
#include <vector>

namespace hall {

class Database;

// Deletes service `qId` and its links (Queue-Display rows).
bool DeleteService(Database &db, int32_t qId);

// Deletes device `dId` with its links, its scan plan rows and the Info-Direction rows that
// name it as main display or as counter.
bool DeleteDevice(Database &db, int32_t dId);

// Empties every configuration table, today's tickets and the archive, all or nothing.
bool EmptyDatabase(Database &db);

// Adds a counter message numbered one past the highest number (1 in an empty table), its
// text empty, and gives its number in `id`.
bool AddCounterMessage(Database &db, int32_t &id);

enum class LinkAddResult { Added, AlreadyAssigned, Failed };

// Links counter `dId` to service `qId` unless the service already has that counter. The
// new link takes the table's default priority.
LinkAddResult AddServiceCounterLink(Database &db, int32_t qId, int32_t dId);
// Removes the link with ID `linkId` / every link of service `qId`.
bool RemoveServiceCounterLink(Database &db, int32_t linkId);
bool RemoveServiceLinks(Database &db, int32_t qId);
// Sets the q_priority of the link with ID `linkId`.
bool SetLinkPriority(Database &db, int32_t linkId, int32_t priority);

// One polled slot of the scan plan.
struct ScanPlanEntry
{
    int32_t d_Id = 0;
    int32_t Order = 0;
};

// A plan row for unit `dId` at `order`, not behind a hub.
bool AddScanPlanRow(Database &db, int32_t dId, int32_t order);
bool RemoveScanPlanRow(Database &db, int32_t id);
bool SetScanPlanOrder(Database &db, int32_t id, int32_t order);
// Deletes every ScanPlan row.
bool ClearScanPlan(Database &db);
// Deletes every ScanPlan row and writes `entries` in their place (not behind a hub).
bool ReplaceScanPlan(Database &db, const std::vector<ScanPlanEntry> &entries);

// One cell of the main-display direction matrix.
struct InfoDirectionEntry
{
    int32_t inf_Id = 0; // d_Id of the main display
    int32_t d_Id = 0;   // d_Id of the counter
    int32_t Dir_Id = 0; // 0 none, 1 left, 2 right, 3 up, 4 down
};

// Deletes every Info-Direction row and writes `entries` in their place, one row each
// (UpdateDir), all or nothing.
bool ReplaceInfoDirection(Database &db, const std::vector<InfoDirectionEntry> &entries);

enum class HubAddResult { Added, HubFull, Failed };

// Puts object `dId` behind hub `hubId` (its d_HubId). A counter unit (d_Type 0) is refused
// (HubFull, nothing written) when kHubMembers counter units already sit behind that hub,
// since the hub has no further slot; other kinds take no slot and are not counted.
HubAddResult PutBehindHub(Database &db, int32_t hubId, int32_t dId);
// Object `dId` / every object behind hub `hubId` behind no hub (d_HubId 0, never NULL).
bool RemoveFromHub(Database &db, int32_t dId);
bool RemoveAllFromHub(Database &db, int32_t hubId);

} // namespace hall
