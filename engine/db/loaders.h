// The loaders that fill the hall's tables from the configuration tables and today's
// tickets. Each reads everything it needs in one transaction before it touches a table.
// It then gives the new count in `count`, which the caller stores (ServiceCount,
// QObjectCount, ScanPlanCount, InfoDirectionCount), and returns true. A failed read is
// logged and returns false with the tables and `count` as they were, so the caller keeps
// the hall it has (and may try again) instead of emptying it. Rows without their key
// columns are skipped with a log line.
//
// The program's profile selects its rules where the programs differ (programprofile.h):
// the main programs load services by q_Number into slots 0..62 (slot 63 is the
// pseudo-service), objects by d_Id with links by q_priority; the configuration program
// loads every table in the order its rows were stored (by their IDs, which are SQLite's
// row ids) into all 64 slots.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>

namespace hall {

class Database;
struct HallTables;
struct ProgramProfile;
struct QService;
struct SystemOptions;

// The first number of a day that issued none yet for `service`: q_Series + 1, or 1 for a
// routed service where the program's series of routed services start at 1.
int32_t FirstTicketNo(const QService &service, const SystemOptions &options,
                      const ProgramProfile &profile);

// Fills QServices 0.. with the enabled Queue rows, with today's counts and next numbers
// (the highest number issued today + 1, or q_Series + 1) and empty rings; each row counts
// in the service whose queue it joined (CountingService), so ServiceCount is stored. The main
// programs stop at 63 services, so slot 63 keeps the pseudo-service, and write "Load
// database:Invalid Service Count." when more are enabled; the configuration program
// writes it once its 64 slots are full, whether more rows follow or not.
[[nodiscard]] bool LoadServices(Database &db, HallTables &tables, const SystemOptions &options,
                                const ProgramProfile &profile, int16_t &count);

// Refreshes names and settings of the loaded services in place (rings, counts, next
// numbers and IssueEnabled untouched), then renumbers the series. An enabled row whose
// q_Id no loaded service has is counted in `unknownRows` when given (the configuration
// program warns once per such row: the hall changed under it). False (logged, nothing
// changed) when the services cannot be read.
[[nodiscard]] bool ReloadServices(Database &db, HallTables &tables, const SystemOptions &options,
                                  const ProgramProfile &profile, int16_t *unknownRows = nullptr);

// Fills QObjects 0.. with the enabled Display rows in d_Id order: service links (against
// the loaded services, so after LoadServices and with ServiceCount stored), today's served
// count, empty rings, an information table of InfoNumLine lines for main displays (bus
// ones; the main programs' main-display PCs too). The first link names the object's own
// service (ServiceId) even when its service is not loaded; links in q_priority order, or
// in stored order for the configuration program; a 65th link is dropped and logged. Each
// slot starts from a fresh record, so nothing of the object that held it before stays
// (hub, current ticket, status). A row whose bus address is taken is skipped, and so is
// one whose d_Id does not fit 16 bits for the main programs (the ticket routines take a
// counter's id as a 16-bit value), or whose d_Number is outside 0..255 for the
// configuration program (it holds the number in one byte); each is logged. The 64th
// object fills the table: "Load database: Number of counter exceed maximum value." and no
// further row is read. `lastInfos`, when given, gets every Display row's LastInfo by its
// d_Id (as GetDisplayLastInfos reads them) from the same read.
[[nodiscard]] bool LoadCounters(Database &db, HallTables &tables, const SystemOptions &options,
                                const ProgramProfile &profile, int16_t &count,
                                std::map<int32_t, QByteArray> *lastInfos = nullptr);

// The service-counter links of every loaded object read again in place (its services in
// LoadCounters' order with their priorities, its own service), then each object's service
// index found again; everything else of the objects stays. False (logged, nothing
// changed) when the links cannot be read.
[[nodiscard]] bool LoadServiceCounterLinks(Database &db, HallTables &tables,
                                           const ProgramProfile &profile);

// The polling order from ScanPlan rows, in Order: the main programs leave out the units
// behind a hub (their hub polls them), the configuration program keeps every row. Rows
// naming an object that is not loaded are dropped ("Error in Scan Plan Table"); so it runs
// after LoadCounters with QObjectCount stored. No rows: "Scan Plan not built", count 0,
// table kept.
[[nodiscard]] bool LoadScanPlan(Database &db, HallTables &tables, const ProgramProfile &profile,
                                int16_t &count);

// The Info-Direction rows in inf_Id order. No rows: "Main Display direction not built.",
// count 0.
[[nodiscard]] bool LoadInfoDirection(Database &db, HallTables &tables, int16_t &count);

} // namespace hall
