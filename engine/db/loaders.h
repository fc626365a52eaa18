// The loaders that fill the hall's tables from the configuration tables and today's
// tickets. Each returns the new count, which the caller stores (ServiceCount,
// QObjectCount, ScanPlanCount, InfoDirectionCount). Rows without their key columns are
// skipped with a log line; a failed query loads nothing more and is logged.
#pragma once

#include <cstdint>

namespace hall {

class Database;
struct HallTables;
struct SystemOptions;

// Fills QServices 0.. with the enabled Queue rows in q_Number order, with today's counts
// and next numbers and empty rings. Stops at 63 services, so slot 63 keeps the
// pseudo-service ("Load database:Invalid Service Count." when more are enabled).
int16_t LoadServices(Database &db, HallTables &tables, const SystemOptions &options);

// Refreshes names and settings of the loaded services in place (rings, counts, next
// numbers and IssueEnabled untouched), then renumbers the series.
void ReloadServices(Database &db, HallTables &tables, const SystemOptions &options);

// Fills QObjects 0.. with the enabled Display rows in d_Id order: service links in
// q_priority order (against the loaded services, so after LoadServices and with
// ServiceCount stored), today's served count, empty rings, an information table of
// InfoNumLine lines for main displays. A row whose bus address is taken is skipped. The
// 64th object fills the table: "Load database: Number of counter exceed maximum value."
// and no further row is read.
int16_t LoadCounters(Database &db, HallTables &tables, const SystemOptions &options);

// The polling order from ScanPlan rows of units not behind a hub, in Order. Rows naming
// an object that is not loaded are dropped ("Error in Scan Plan Table"); so it runs after
// LoadCounters with QObjectCount stored. No rows: "Scan Plan not built", 0, table kept.
int16_t LoadScanPlan(Database &db, HallTables &tables);

// The Info-Direction rows in inf_Id order. No rows: "Main Display direction not built.", 0.
int16_t LoadInfoDirection(Database &db, HallTables &tables);

} // namespace hall
