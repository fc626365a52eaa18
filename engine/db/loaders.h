// The loaders that fill the hall's tables from the configuration tables and today's
// tickets. Each reads everything it needs in one transaction before it touches a table.
// It then gives the new count in `count`, which the caller stores (ServiceCount,
// QObjectCount, ScanPlanCount, InfoDirectionCount), and returns true. A failed read is
// logged and returns false with the tables and `count` as they were, so the caller keeps
// the hall it has (and may try again) instead of emptying it. Rows without their key
// columns are skipped with a log line.
#pragma once

#include <cstdint>

namespace hall {

class Database;
struct HallTables;
struct SystemOptions;

// Fills QServices 0.. with the enabled Queue rows in q_Number order, with today's counts
// and next numbers and empty rings. Stops at 63 services, so slot 63 keeps the
// pseudo-service ("Load database:Invalid Service Count." when more are enabled).
bool LoadServices(Database &db, HallTables &tables, const SystemOptions &options, int16_t &count);

// Refreshes names and settings of the loaded services in place (rings, counts, next
// numbers and IssueEnabled untouched), then renumbers the series. False (logged, nothing
// changed) when the services cannot be read.
bool ReloadServices(Database &db, HallTables &tables, const SystemOptions &options);

// Fills QObjects 0.. with the enabled Display rows in d_Id order: service links in
// q_priority order (against the loaded services, so after LoadServices and with
// ServiceCount stored), today's served count, empty rings, an information table of
// InfoNumLine lines for main displays. Each slot starts from a fresh record, so nothing of
// the object that held it before stays (hub, current ticket, status). A row whose bus
// address is taken is skipped, and so is one whose d_Id does not fit 16 bits (the ticket
// routines take a counter's id as a 16-bit value). The 64th object fills the table: "Load database:
// Number of counter exceed maximum value." and no further row is read.
bool LoadCounters(Database &db, HallTables &tables, const SystemOptions &options, int16_t &count);

// The service-counter links of every loaded object read again in place (services in
// q_priority order with their priorities, its own service), then each object's service
// index found again; everything else of the objects stays. False (logged, nothing
// changed) when the links cannot be read.
bool LoadServiceCounterLinks(Database &db, HallTables &tables);

// The polling order from ScanPlan rows of units not behind a hub, in Order. Rows naming
// an object that is not loaded are dropped ("Error in Scan Plan Table"); so it runs after
// LoadCounters with QObjectCount stored. No rows: "Scan Plan not built", count 0, table
// kept.
bool LoadScanPlan(Database &db, HallTables &tables, int16_t &count);

// The Info-Direction rows in inf_Id order. No rows: "Main Display direction not built.",
// count 0.
bool LoadInfoDirection(Database &db, HallTables &tables, int16_t &count);

} // namespace hall
