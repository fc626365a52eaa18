// The seeded hall of the engine tests.
#include "tests/engine/db/seededhall.h"

#include "engine/db/loaders.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/programprofile.h"

namespace hall::test {

void SeedHall(const std::function<void(const QString &, const QVariantList &)> &exec)
{
    exec(QStringLiteral(
             R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_Series", "q_Limit", "q_Next",
                    "q_route", "q_On", "q_Name", "q_Button", "q_disablenewticket")
                VALUES (1, 1, 100, 0, NULL, 0, 1, 'Savings', 65, 0),
                       (2, 2, 200, 0, '3', 0, 1, 'Loans', 66, 0),
                       (3, 3, 300, 0, NULL, 0, 1, 'Cards', 67, 0),
                       (4, 4, 400, 0, NULL, 1, 1, 'Express', 68, 0))"),
         {});
    exec(QStringLiteral(
             R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type", "d_name",
                    "d_Number", "d_VoiceLocal", "d_HubId")
                VALUES (1, 1, 1, 0, 'Counter 1', 1, 1, 0),
                       (2, 1, 2, 0, 'Counter 2', 2, 1, 0),
                       (3, 1, 32, 1, 'Dispenser', 50, 1, 0),
                       (4, 1, 33, 5, 'Asking dispenser', 51, 1, 0),
                       (5, 1, 40, 2, 'Main display', 1, 1, 0),
                       (6, 1, 5, 3, 'Hub', 60, 1, 0),
                       (7, 1, 9, 0, 'Hub counter', 3, 1, 6),
                       (8, 1, 34, 1, 'Hub dispenser', 52, 1, 6),
                       (9, 1, 100, 6, 'Soft counter', 12, 1, 0),
                       (10, 1, 41, 2, 'Hub display', 61, 1, 6))"),
         {});
    exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                           VALUES (1, 1, 1, 1), (2, 1, 2, 2), (3, 2, 2, 1), (4, 2, 3, 1),
                                  (5, 7, 3, 1), (6, 9, 1, 1))"),
         {});
    // d_Id 7, the hub's counter, has no row, so the plan covers nine of the ten objects.
    exec(QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                           VALUES (1, 0, 1), (2, 0, 2), (3, 0, 3), (4, 0, 4), (5, 0, 5),
                                  (6, 0, 6), (8, 0, 7), (9, 0, 8), (10, 0, 9))"),
         {});
    exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                           VALUES (5, 1, 2), (10, 2, 1))"),
         {});
    // This row's ID is fixed at 4, so tests that insert messages choose other IDs.
    exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (4, 'Back soon'))"), {});
}

bool LoadHall(Database &db, HallTables &tables, const SystemOptions &options)
{
    // The first loader that fails stops the load, and later loaders do not run.
    if (!LoadServices(db, tables, options, hall::ProgramProfile{}, tables.ServiceCount) ||
        !LoadCounters(db, tables, options, hall::ProgramProfile{}, tables.QObjectCount) ||
        !LoadInfoDirection(db, tables, tables.InfoDirectionCount) ||
        !LoadScanPlan(db, tables, hall::ProgramProfile{}, tables.ScanPlanCount))
        return false;
    // Both calls work on the objects loaded above, so they must come after the loaders; hub
    // members are set up before each object's service is mapped.
    SetupHubMembers(tables, hall::ProgramProfile{});
    MapQObjectServices(tables);
    // A load can succeed and still take a different number of rows than were seeded. Comparing
    // with 4 services and 10 objects turns that into a failure, so the indexes in seededhall.h
    // hold.
    return tables.ServiceCount == seeded::kServices && tables.QObjectCount == seeded::kObjects;
}

} // namespace hall::test
