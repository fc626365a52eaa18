// The loaders on a small hall, on both engines: 3 enabled services (one routed), displays
// with a duplicate address, a scan plan and directions.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/loaders.h"
#include "engine/db/lookups.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"
#include "tests/support/printers.h"

#include <functional>
#include <memory>

using hall::test::DbFixture;
using hall::test::Engine;

class Loaders : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // Returns early when the base setup skipped this engine or failed fatally, so no rows are
        // inserted after a skip.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The main display's info line is expected to be 4 * kInfoItemSize long, so this value
        // sets that length.
        options.InfoNumLine = 4;
        // Service 4 is switched off, so only three load. Loans has a NULL q_disablenewticket and
        // Cards is routed. The tests expect q_Limit 0 to load as 9999, and q_Next '1;12', '5' and
        // '123' to load as ";01;12", ";05" and ";23".
        Exec(QStringLiteral(
            R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_Series", "q_Limit", "q_Next",
                   "q_route", "q_On", "q_Name", "q_Button", "q_disablenewticket")
               VALUES (1, 1, 100, 0, '1;12', 0, 1, 'Savings', 65, 0),
                      (2, 2, 200, 50, '5', 0, 1, 'Loans', 66, NULL),
                      (3, 3, 300, NULL, '123', 1, 1, 'Cards', 67, 0),
                      (4, 4, 400, NULL, NULL, 0, 0, 'Closed', 68, 0))"));
        // d_Id 5 repeats the address 20 of d_Id 2 and is skipped as a duplicate, and d_Id 6 is
        // off, so four objects load in d_Id order. d_Id 1's voicer id is expected back trimmed and
        // lower-cased.
        Exec(QStringLiteral(
            R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type", "d_name",
                   "d_Number", "d_VoiceLocal", "d_VoicerId", "d_HubId")
               VALUES (1, 1, 10, 0, 'Counter 3', 3, NULL, '  Local2 ', NULL),
                      (2, 1, 20, 2, 'Main', 40, 1, NULL, 0),
                      (3, 1, 12, 6, 'Soft 12', 12, 0, 'East', 0),
                      (4, 1, 30, 1, 'Dispenser', 50, 1, NULL, 0),
                      (5, 1, 20, 0, 'Dup', 7, 1, NULL, 0),
                      (6, 0, 40, 0, 'Off', 8, 1, NULL, 0))"));
        // Counter 1 is linked to services 1 and 3 and the main display to service 1. The soft
        // counter is linked first to the disabled service 4 and then to service 1 at priority 70.
        Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                               VALUES (1, 1, 1, 1), (2, 1, 3, 2), (3, 2, 1, 1),
                                      (4, 3, 4, 0), (5, 3, 1, 70))"));
        // Only the rows for d_Id 4, 1 and 2 are expected to land, as object slots 3, 0 and 1, and
        // an error is logged for the rest.
        Exec(QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                               VALUES (4, 0, 1), (1, 0, 2), (2, 0, 3), (5, 0, 4), (3, 2, 0))"));
        // The two directions are inserted with d_Id 3 first, and the test expects them back
        // ordered by d_Id.
        Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                               VALUES (2, 3, 2), (2, 1, 1))"));
    }

    // Service 1 issued 101 to 130 today; 5 were called at counter d_Id 1, 2 of them passed.
    void IssueTickets()
    {
        // 30 tickets in service 1's series 100, so its next number becomes 131.
        for (int16_t t = 101; t <= 130; ++t) {
            const int32_t id = hall::AddTicket(m_db, t, 1, 0, 0, ";01", 0, false);
            // The first five are announced at counter d_Id 1, giving CountTicketServ and
            // CountServed of 5.
            if (t <= 105)
                hall::TicketSetAnnounced(m_db, id, 1, 0, 1, 0);
            // 101 and 102 are the two passed ones; they still count as called.
            if (t <= 102)
                hall::TicketSetFinish(m_db, id, 2);
        }
        // Counted in CountTicket (32) but not in IssuedCount (30).
        hall::AddTicket(m_db, 7, 1, 1, 0, ";01", 1, false); // transferred: not issued
    }

    // Runs the four loaders in this order, and each ASSERT ends the test on false. The checks
    // depend on the order: links are expected as slots of the services just loaded, and plan
    // entries as slots of the loaded objects.
    void LoadAll()
    {
        ASSERT_TRUE(hall::LoadServices(m_db, *tables, options, hall::ProgramProfile{},
                                       tables->ServiceCount));
        ASSERT_TRUE(hall::LoadCounters(m_db, *tables, options, hall::ProgramProfile{},
                                       tables->QObjectCount));
        ASSERT_TRUE(
            hall::LoadScanPlan(m_db, *tables, hall::ProgramProfile{}, tables->ScanPlanCount));
        ASSERT_TRUE(hall::LoadInfoDirection(m_db, *tables, tables->InfoDirectionCount));
    }

    // Runs GetMaxTicket or GetTicketCount for service 1; a failure must leave its result
    // as it was.
    bool AggregateLeavesItsResult(bool (*aggregate)(hall::Database &, int32_t, int32_t &))
    {
        // No aggregate is expected to write -5, so a value left unchanged shows that a failed call
        // did not touch its result.
        int32_t result = -5;
        const bool ok = aggregate(m_db, 1, result);
        if (!ok) {
            EXPECT_EQ(result, -5);
        }
        // On success the value is not checked here; only the bool goes back to the case table.
        return ok;
    }

    hall::SystemOptions options;
    // Passed as *tables to every loader; each test starts with a new one.
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
};

TEST_P(Loaders, ServicesLoadInNumberOrderWithTodaysCounts)
{
    IssueTickets();
    // Cards is routed to Savings: its issued ticket waits, and counts, in Savings' queue;
    // one routed on to Cards along a chain waits in Cards' own; a number called from no
    // queue counts nowhere.
    hall::AddTicket(m_db, 301, 3, 0, 0, ";03", 0, false);
    // The last argument differs from the issued ticket above; this is the ticket the comment calls
    // routed on to Cards.
    hall::AddTicket(m_db, 150, 3, 0, 0, ";03", 3, false);
    // Service 0 with an empty q_Next; it is announced at counter 1 but must raise no service's
    // counts.
    const int32_t byNumber = hall::AddTicket(m_db, 99, 0, 0, 0, "", 2, false);
    hall::TicketSetAnnounced(m_db, byNumber, 1, 0, 1, 1);
    LoadAll();
    ASSERT_EQ(tables->ServiceCount, 3);
    const hall::QService &savings = tables->QServices[0];
    EXPECT_EQ(savings.q_Id, 1);
    EXPECT_EQ(savings.q_Name, "Savings");
    EXPECT_EQ(savings.q_Button, 65);
    // The stored limit of 0 loads as 9999.
    EXPECT_EQ(savings.q_Limit, 9999);
    EXPECT_EQ(savings.q_Next, ";01;12");
    // Highest issued number 130 plus one.
    EXPECT_EQ(savings.NextTicketNo, 131);
    // Only the 30 issued; neither the transferred ticket nor the Cards ticket is counted here.
    EXPECT_EQ(savings.IssuedCount, 30);
    // Every ticket that joined its queue today: 30 issued, 1 transferred in, 1 of Cards.
    EXPECT_EQ(savings.CountTicket, 32);
    EXPECT_EQ(savings.CountTicketServ, 5); // called, passed back or not
    EXPECT_TRUE(savings.IssueEnabled);

    const hall::QService &loans = tables->QServices[1];
    EXPECT_EQ(loans.NextTicketNo, 201);
    EXPECT_EQ(loans.q_Limit, 50);
    EXPECT_EQ(loans.q_Next, ";05");
    EXPECT_FALSE(loans.IssueEnabled); // null q_disablenewticket

    const hall::QService &cards = tables->QServices[2];
    EXPECT_EQ(cards.q_route, 1);
    EXPECT_EQ(cards.q_Next, ";23");
    // One ticket 301 issued, so 302 follows; the routed-on 150 does not move the series.
    EXPECT_EQ(cards.NextTicketNo, 302);
    EXPECT_EQ(cards.IssuedCount, 1);
    EXPECT_EQ(cards.CountTicket, 1); // routed on to it
    EXPECT_EQ(cards.CountTicketServ, 0);
    // Slot 63 is kept as "Unknown" and is never given to a loaded service.
    EXPECT_EQ(tables->QServices[63].q_Name, "Unknown");
}

TEST_P(Loaders, RoutedServiceStartsAtOneWithRoutedSeries)
{
    // With RoutedSeries the routed Cards starts at 1 instead of its series 300 + 1, while unrouted
    // Savings keeps 101 (no tickets are issued in this test).
    options.RoutedSeries = true;
    LoadAll();
    EXPECT_EQ(tables->QServices[2].NextTicketNo, 1);
    EXPECT_EQ(tables->QServices[0].NextTicketNo, 101);
}

TEST_P(Loaders, CountersLoadWithLinksAndSkipDuplicateAddresses)
{
    IssueTickets();
    // Its d_Id does not fit the 16-bit counter id of the ticket routines.
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type",
                               "d_name", "d_Number") VALUES (40000, 1, 90, 0, 'Far', 90))"));
    LoadAll();
    // d_Id 1 to 4; Dup, Off and Far are left out.
    ASSERT_EQ(tables->QObjectCount, 4);
    EXPECT_TRUE(LogText().contains("Duplicate Address on display counter 'Dup'"));
    EXPECT_TRUE(LogText().contains(
        "display counter 'Far' without a usable d_Id, d_Number or d_Address is skipped."));
    // A switched-off display is passed over without a log line.
    EXPECT_FALSE(LogText().contains("'Off'"));

    const hall::QObject &counter = tables->QObjects[0];
    EXPECT_EQ(counter.d_id, 1);
    EXPECT_EQ(counter.d_Number, 3);
    EXPECT_TRUE(counter.d_VoiceLocal);
    EXPECT_EQ(counter.d_VoicerId, "local2");
    // ServiceId is the q_Id of the first link, SvcList holds service slots (q_Id 3 is slot 2), and
    // priorities are kept as stored.
    EXPECT_EQ(counter.ServiceId, 1);
    ASSERT_EQ(counter.SvcCount, 2);
    EXPECT_EQ(counter.SvcList[0], 0);
    EXPECT_EQ(counter.SvcPriority[0], 1);
    EXPECT_EQ(counter.SvcList[1], 2);
    EXPECT_EQ(counter.SvcPriority[1], 2);
    EXPECT_EQ(counter.CountServed, 5);
    // Only the main display gets an info table; counters keep null.
    EXPECT_EQ(counter.InfTbl, nullptr);
    EXPECT_FALSE(counter.Alive);
    EXPECT_TRUE(counter.Active);

    const hall::QObject &main = tables->QObjects[1];
    ASSERT_NE(main.InfTbl, nullptr);
    EXPECT_EQ(main.InfTbl->GetStrInf(0).size(), 4 * hall::kInfoItemSize);
    EXPECT_EQ(main.InfTbl->Name(), "Main");

    // First link to a disabled service: ServiceId set, link left out; priority 70 → 63.
    const hall::QObject &soft = tables->QObjects[2];
    // d_Type 6 loads as NetCounter, and a stored d_VoiceLocal of 0 gives false, while the NULL of
    // counter 1 gives true.
    EXPECT_EQ(soft.d_Type, hall::DeviceType::NetCounter);
    EXPECT_FALSE(soft.d_VoiceLocal);
    EXPECT_EQ(soft.ServiceId, 4);
    ASSERT_EQ(soft.SvcCount, 1);
    EXPECT_EQ(soft.SvcList[0], 0);
    EXPECT_EQ(soft.SvcPriority[0], 63);

    const hall::QObject &dispenser = tables->QObjects[3];
    // A device with no links gets ServiceId -1 and no list.
    EXPECT_EQ(dispenser.ServiceId, -1);
    EXPECT_EQ(dispenser.SvcCount, 0);
}

TEST_P(Loaders, TheDispenserCountTakesTheLoadedDispensersOfBothKinds)
{
    // One dispenser of each kind loaded beside the fixture's; one switched off, one whose
    // address is taken, and a network printer, which is no bus dispenser.
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type",
                               "d_name", "d_Number")
                           VALUES (7, 1, 31, 5, 'Asking', 51), (8, 0, 32, 1, 'Off', 52),
                                  (9, 1, 31, 1, 'Taken', 53), (10, 1, 33, 9, 'Kiosk', 54))"));
    // The fixture's d_Id 4 (type 1) plus Asking (type 5). Off is switched off, Taken loses address
    // 31 to Asking, and Kiosk's type 9 is not counted.
    LoadAll();
    EXPECT_EQ(tables->DispenserCount, 2);
    Exec(QStringLiteral(R"(DELETE FROM "Display" WHERE "d_Type" IN (1, 5))"));
    LoadAll();
    // Zero after the second load rather than 2, so the count is not added to the previous one.
    EXPECT_EQ(tables->DispenserCount, 0); // counted afresh by every load
}

TEST_P(Loaders, ScanPlanAndDirectionsFollowTheLoadedObjects)
{
    LoadAll();
    ASSERT_EQ(tables->ScanPlanCount, 3);
    EXPECT_EQ(tables->ScanPlan[0], 3);
    EXPECT_EQ(tables->ScanPlan[1], 0);
    EXPECT_EQ(tables->ScanPlan[2], 1);
    // Logged for the plan rows that do not map to a loaded object on hub 0.
    EXPECT_TRUE(LogText().contains("Error in Scan Plan Table"));

    ASSERT_EQ(tables->InfoDirectionCount, 2);
    EXPECT_EQ(tables->InfoDirection[0].d_Id, 1);
    EXPECT_EQ(tables->InfoDirection[0].Dir_Id, 1);
    EXPECT_EQ(tables->InfoDirection[1].d_Id, 3);
    EXPECT_EQ(tables->InfoDirection[1].Dir_Id, 2);

    // Lists the d_Number of counters 1 and 3 linked to service 1; the main display is linked too
    // but is not listed.
    EXPECT_EQ(hall::GetServiceDisplays(m_db, 1), "3, 12");
}

TEST_P(Loaders, EmptyPlanAndDirectionsAreReportedAndThePlanKept)
{
    // Loaded first so the plan has entries for the empty reload to leave in place.
    LoadAll();
    Exec(QStringLiteral(R"(DELETE FROM "ScanPlan")"));
    Exec(QStringLiteral(R"(DELETE FROM "Info-Direction")"));
    // Set to -1 so that writing 0 shows.
    int16_t plan = -1, directions = -1;
    EXPECT_TRUE(hall::LoadScanPlan(m_db, *tables, hall::ProgramProfile{}, plan));
    EXPECT_TRUE(hall::LoadInfoDirection(m_db, *tables, directions));
    EXPECT_EQ(plan, 0);
    EXPECT_EQ(directions, 0);
    EXPECT_TRUE(LogText().contains("Scan Plan not built"));
    EXPECT_TRUE(LogText().contains("Main Display direction not built."));
    // The count drops to 0 but the entries themselves are not cleared.
    EXPECT_EQ(tables->ScanPlan[0], 3);
}

TEST_P(Loaders, ASixtyFourthServiceNeverTakesTheUnknownSlot)
{
    // q_Id 10 to 70 adds 61 services.
    for (int q = 10; q < 71; ++q)
        Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_On") VALUES (?, ?, 1))"),
             {q, q});
    // 3 + 61 = 64 enabled services.
    int16_t count = 0;
    // Too many services still gives true; the extra one is logged and dropped.
    EXPECT_TRUE(hall::LoadServices(m_db, *tables, options, hall::ProgramProfile{}, count));
    EXPECT_EQ(count, 63);
    EXPECT_TRUE(LogText().contains("Load database:Invalid Service Count."));
    EXPECT_EQ(tables->QServices[63].q_Name, "Unknown");
    // The "Unknown" slot keeps q_Id 0, so none of the 64 services was written there.
    EXPECT_EQ(tables->QServices[63].q_Id, 0);
}

TEST_P(Loaders, NullsSortFirstOnEveryEngine)
{
    // Its NULL q_Number sorts first and loads as 0 in slot 0.
    Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_On") VALUES (5, NULL, 1))"));
    // The dispenser (d_Id 4) gets a link of priority 2 and a later one without priority.
    Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("ID", "d_Id", "q_Id", "q_priority")
                           VALUES (10, 4, 2, 2), (11, 4, 3, NULL))"));
    // A NULL Order, which is expected to come first in the plan.
    Exec(QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                           VALUES (3, 0, NULL))"));
    LoadAll();
    ASSERT_EQ(tables->ServiceCount, 4);
    EXPECT_EQ(tables->QServices[0].q_Id, 5);
    EXPECT_EQ(tables->QServices[0].q_Number, 0);
    EXPECT_EQ(tables->QServices[1].q_Id, 1);

    const hall::QObject &dispenser = tables->QObjects[3];
    // The link with the NULL priority sorts first, so it gives ServiceId 3, and its priority is
    // expected to load as 1.
    EXPECT_EQ(dispenser.ServiceId, 3);
    ASSERT_EQ(dispenser.SvcCount, 2);
    EXPECT_EQ(dispenser.SvcList[0], 3); // q_Id 3, after q_Id 5, 1 and 2
    EXPECT_EQ(dispenser.SvcPriority[0], 1);
    EXPECT_EQ(dispenser.SvcList[1], 2);
    EXPECT_EQ(dispenser.SvcPriority[1], 2);

    // The three earlier entries plus d_Id 3 at slot 2, placed first.
    ASSERT_EQ(tables->ScanPlanCount, 4);
    EXPECT_EQ(tables->ScanPlan[0], 2); // d_Id 3
    EXPECT_EQ(tables->ScanPlan[1], 3);
}

TEST_P(Loaders, SixtyFourObjectsFillTheTableAndStopTheLoad)
{
    // 4 objects of the fixture + 60 = 64; a later row is not read at all.
    for (int d = 100; d < 160; ++d)
        Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Number")
                               VALUES (?, 1, ?, ?))"),
             {d, d, d});
    // Address 10 is counter 1's, yet no duplicate line is logged: the load stops at 64 before this
    // row.
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_name", "d_Number")
                           VALUES (200, 1, 10, 'Late', 99))"));
    int16_t count = 0;
    EXPECT_TRUE(hall::LoadCounters(m_db, *tables, options, hall::ProgramProfile{}, count));
    // 64 objects fit, one more than the services table allows.
    EXPECT_EQ(count, 64);
    EXPECT_EQ(tables->QObjects[63].d_id, 159);
    const QByteArray log = LogText();
    EXPECT_TRUE(log.contains("Load database: Number of counter exceed maximum value."));
    EXPECT_FALSE(log.contains("'Late'"));
}

TEST_P(Loaders, RowsWithoutUsableKeysAreSkippedAndLogged)
{
    // A q_Id too large to load; the row is logged and skipped.
    Exec(
        QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_On") VALUES (40000, 9, 1))"));
    // The NULL d_Number makes the row unusable, just like Far's d_Id of 40000.
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_name", "d_Number")
                           VALUES (9, 1, 90, 'No number', NULL))"));
    LoadAll();
    EXPECT_EQ(tables->ServiceCount, 3);
    EXPECT_EQ(tables->QObjectCount, 4);
    const QByteArray log = LogText();
    EXPECT_TRUE(log.contains("a Queue row without a usable q_Id is skipped"));
    EXPECT_TRUE(log.contains("display counter 'No number' without a usable"));
}

TEST_P(Loaders, ReloadServicesRefreshesSettingsOnly)
{
    IssueTickets();
    LoadAll();
    // Cleared by hand. The reload below stores q_disablenewticket 0 and the flag stays false, so
    // issuing is not refreshed by a reload.
    tables->QServices[0].IssueEnabled = false;
    Exec(QStringLiteral(R"(UPDATE "Queue" SET "q_Name" = 'Deposits', "q_Limit" = 80,
                           "q_disablenewticket" = 0 WHERE "q_Id" = 1)"));
    // A new service is not added by a reload: the count stays 3.
    Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_On") VALUES (5, 0, 1))"));
    EXPECT_TRUE(hall::ReloadServices(m_db, *tables, options, hall::ProgramProfile{}));
    EXPECT_EQ(tables->QServices[0].q_Id, 1);
    EXPECT_EQ(tables->QServices[0].q_Name, "Deposits");
    EXPECT_EQ(tables->QServices[0].q_Limit, 80);
    EXPECT_FALSE(tables->QServices[0].IssueEnabled);
    // The ticket series survives the reload.
    EXPECT_EQ(tables->QServices[0].NextTicketNo, 131);
    EXPECT_EQ(tables->ServiceCount, 3);
}

// A read that fails must not look like an empty hall: each loader (and the aggregates the
// number series start from) reports it, and the tables and counts stay as they were.
TEST_P(Loaders, AFailedReadIsReportedAndTheTablesAreKept)
{
    IssueTickets();
    LoadAll();
    const int16_t services = tables->ServiceCount, objects = tables->QObjectCount;
    const int16_t plan = tables->ScanPlanCount, directions = tables->InfoDirectionCount;
    ASSERT_EQ(services, 3);
    ASSERT_EQ(objects, 4);
    // A value no load sets, so it shows whether any failed call rewrote the counter.
    tables->QObjects[0].CurTicket.TicketNo = 77; // a counter serving

    struct Case
    {
        const char *name;
        const char *table; // taken away for the call
        std::function<bool()> call;
    } cases[] = {
        {"LoadServices", "rData",
         [&] {
             return hall::LoadServices(m_db, *tables, options, hall::ProgramProfile{},
                                       tables->ServiceCount);
         }},
        {"ReloadServices", "Queue",
         [&] { return hall::ReloadServices(m_db, *tables, options, hall::ProgramProfile{}); }},
        {"LoadCounters", "Queue-Display",
         [&] {
             return hall::LoadCounters(m_db, *tables, options, hall::ProgramProfile{},
                                       tables->QObjectCount);
         }},
        {"LoadScanPlan", "ScanPlan",
         [&] {
             return hall::LoadScanPlan(m_db, *tables, hall::ProgramProfile{},
                                       tables->ScanPlanCount);
         }},
        {"LoadInfoDirection", "Info-Direction",
         [&] { return hall::LoadInfoDirection(m_db, *tables, tables->InfoDirectionCount); }},
        {"GetMaxTicket", "rData", [&] { return AggregateLeavesItsResult(hall::GetMaxTicket); }},
        {"GetTicketCount", "rData", [&] { return AggregateLeavesItsResult(hall::GetTicketCount); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Renaming the table away makes the loader's query fail; it is renamed back before the
        // next case, so each case has only its own failure.
        Exec(QStringLiteral(R"(ALTER TABLE "%1" RENAME TO "Away")").arg(QLatin1String(c.table)));
        EXPECT_FALSE(c.call());
        Exec(QStringLiteral(R"(ALTER TABLE "Away" RENAME TO "%1")").arg(QLatin1String(c.table)));
        // Each routine logs its own name followed by ": ".
        EXPECT_TRUE(LogText().contains(QByteArray(c.name) + ": ")) << LogText().constData();
    }
    EXPECT_EQ(tables->ServiceCount, services);
    EXPECT_EQ(tables->QObjectCount, objects);
    EXPECT_EQ(tables->ScanPlanCount, plan);
    EXPECT_EQ(tables->InfoDirectionCount, directions);
    EXPECT_EQ(tables->QServices[0].q_Name, "Savings");
    EXPECT_EQ(tables->QServices[0].NextTicketNo, 131);
    EXPECT_EQ(tables->QObjects[0].d_id, 1);
    EXPECT_EQ(tables->QObjects[0].CurTicket.TicketNo, 77);
}

// A reload that shifts the objects to other slots: nothing of a slot's earlier occupant
// (hub, current ticket, status, service) may stay with the object that takes it.
TEST_P(Loaders, AReloadStartsEverySlotFromAFreshRecord)
{
    LoadAll();
    for (int16_t i = 0; i < tables->QObjectCount; ++i) {
        hall::QObject &object = tables->QObjects[i];
        object.HubIdx = 5;
        object.HubSlot = 2;
        object.CurTicket.TicketNo = 42;
        object.Status = 3;
        object.ServiceIdx = 1;
        object.Alive = true;
        object.TDSvcIdx = 2;
        object.UserId = 7;
        hall::RingEnqueue(hall::MakeAnnounceItem(9, 0, false), object.NormalQ);
    }
    // Disabling d_Id 1 moves every other object up one slot, so each slot now holds a different
    // device.
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_On" = 0 WHERE "d_Id" = 1)"));
    int16_t count = 0;
    ASSERT_TRUE(hall::LoadCounters(m_db, *tables, options, hall::ProgramProfile{}, count));
    ASSERT_EQ(count, 3);
    // A default-constructed record gives the values every reloaded slot must match.
    const hall::QObject fresh;
    for (int16_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const hall::QObject &object = tables->QObjects[i];
        EXPECT_EQ(object.HubIdx, fresh.HubIdx);
        EXPECT_EQ(object.HubSlot, fresh.HubSlot);
        EXPECT_EQ(object.CurTicket, fresh.CurTicket);
        EXPECT_EQ(object.Status, fresh.Status);
        EXPECT_EQ(object.ServiceIdx, fresh.ServiceIdx);
        EXPECT_EQ(object.Alive, fresh.Alive);
        EXPECT_EQ(object.TDSvcIdx, fresh.TDSvcIdx);
        EXPECT_EQ(object.UserId, fresh.UserId);
        // The announce item queued above must be gone.
        EXPECT_EQ(object.NormalQ.Count, 0);
    }
    EXPECT_EQ(tables->QObjects[0].d_id, 2); // the main display moved up a slot
}

// Each TEST_P runs once on SQLite and once on PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, Loaders, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
