// The engine's tables built by the configuration program's rules (its profile), on both
// engines: stored order and all 64 service slots, one-byte object numbers, links without
// priorities, information tables for bus main displays only, every object naming a hub
// its member, the scan plan required, waiting tickets back by their ServiceId.
#include "engine/db/loaders.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/memorylink.h"
#include "tests/support/printers.h"

#include "engine/bus/bus.h"

#include <gtest/gtest.h>

#include <memory>

using hall::DeviceType;
using hall::Program;
using hall::test::DbFixture;
using hall::test::Engine;

namespace {

class ConfigHall : public DbFixture
{
protected:
    void AddService(int number, bool on = true, int route = 0)
    {
        Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_Series", "q_route", "q_On",
                                   "q_Name") VALUES (?, ?, ?, ?, ?))"),
             {number, number * 100, route, on ? 1 : 0, QStringLiteral("S%1").arg(number)});
    }
    void AddDisplay(int number, int address, int type, int hubId = 0, bool on = true)
    {
        Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_On", "d_Address", "d_Type", "d_name",
                                   "d_Number", "d_HubId") VALUES (?, ?, ?, ?, ?, ?))"),
             {on ? 1 : 0, address, type, QStringLiteral("D%1").arg(number), number, hubId});
    }
    void Link(int dId, int qId, int priority = 1)
    {
        Exec(QStringLiteral(
                 R"(INSERT INTO "Queue-Display" ("d_Id", "q_Id", "q_priority") VALUES (?, ?, ?))"),
             {dId, qId, priority});
    }
    void Plan(int dId, int order, int hubId = 0)
    {
        Exec(QStringLiteral(
                 R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order") VALUES (?, ?, ?))"),
             {dId, hubId, order});
    }
    // `action` kPassed: passed back into its queue at counter `displayId`, waiting again.
    void AddTicket(int ticketNo, int serviceId, int displayId, bool emergency = false,
                   int action = 0)
    {
        Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DisplayId",
                                   "DateTime", "Announced", "Flags", "ticketFlag", "Action",
                                   "DateTimeFinish") VALUES (?, ?, ?, ?, 0, 0, ?, ?, ?))"),
             {ticketNo, serviceId, displayId, m_clock.Now(), emergency ? 1 : 0, action,
              action != 0 ? QVariant(m_clock.Now()) : QVariant()});
    }
    qsizetype LogCount(const QByteArray &line) const { return LogText().count(line); }

    hall::QObject &Object(int16_t q) { return tables->QObjects[q]; }
    hall::QService &Service(int16_t s) { return tables->QServices[s]; }

    hall::test::MemoryLink link;
    hall::Bus bus{link};
    hall::RunState run;
    hall::SystemOptions options;
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::QueueEngine engine{*tables, run,  options,
                             bus,     m_db, m_clock,
                             nullptr, {},   hall::MakeProgramProfile(Program::Orvincfg)};
};

} // namespace

TEST_P(ConfigHall, ServicesLoadInStoredOrder)
{
    AddService(7);
    AddService(2);
    AddService(5, false);
    AddService(4);
    int16_t count = 0;
    ASSERT_TRUE(hall::LoadServices(m_db, *tables, options, engine.profile, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(Service(0).q_Number, 7);
    EXPECT_EQ(Service(1).q_Number, 2);
    EXPECT_EQ(Service(2).q_Number, 4);
    EXPECT_EQ(Service(0).NextTicketNo, 701);

    // The main program's rule on the same rows: by number.
    auto mainTables = std::make_unique<hall::HallTables>();
    ASSERT_TRUE(hall::LoadServices(m_db, *mainTables, options, hall::ProgramProfile{}, count));
    EXPECT_EQ(mainTables->QServices[0].q_Number, 2);
}

TEST_P(ConfigHall, SixtyFourServicesFillEverySlotAndSayTheCountIsFull)
{
    for (int number = 1; number <= 64; ++number)
        AddService(number);
    int16_t count = 0;
    ASSERT_TRUE(hall::LoadServices(m_db, *tables, options, engine.profile, count));
    EXPECT_EQ(count, 64);
    EXPECT_EQ(Service(63).q_Number, 64); // no pseudo-service in the last slot
    EXPECT_EQ(LogCount("Load database:Invalid Service Count."), 1);

    // A 65th enabled row changes nothing and is not read.
    AddService(65);
    ASSERT_TRUE(hall::LoadServices(m_db, *tables, options, engine.profile, count));
    EXPECT_EQ(count, 64);
    EXPECT_EQ(LogCount("Load database:Invalid Service Count."), 2);
}

TEST_P(ConfigHall, ObjectsKeepTheirStoredLinksByteNumbersAndBusDisplayTables)
{
    AddService(1);                  // q_Id 1
    AddService(2);                  // q_Id 2
    AddDisplay(3, 10, 0);           // d_Id 1: a counter linked to 2, then 1
    AddDisplay(300, 11, 0);         // d_Id 2: number does not fit a byte
    AddDisplay(40, 12, 2);          // d_Id 3: bus main display
    AddDisplay(41, 13, 4);          // d_Id 4: main-display PC
    AddDisplay(5, 10, 0);           // d_Id 5: the address of d_Id 1
    AddDisplay(6, 14, 0, 0, false); // d_Id 6: off
    Link(1, 2, 9);
    Link(1, 1, 1);
    Link(1, 77, 1); // a service that is not there
    options.InfoNumLine = 4;
    int16_t count = 0;
    ASSERT_TRUE(hall::LoadServices(m_db, *tables, options, engine.profile, tables->ServiceCount));
    ASSERT_TRUE(hall::LoadCounters(m_db, *tables, options, engine.profile, count));
    ASSERT_EQ(count, 3);

    const hall::QObject &counter = Object(0);
    EXPECT_EQ(counter.d_Number, 3);
    EXPECT_EQ(counter.ServiceId, 2); // the first stored link, whatever its priority
    ASSERT_EQ(counter.SvcCount, 2);
    EXPECT_EQ(counter.SvcList[0], 1);
    EXPECT_EQ(counter.SvcList[1], 0);
    EXPECT_TRUE(LogText().contains("'D300' has d_Number 300, outside 0..255, and is skipped."));
    EXPECT_EQ(LogCount("Duplicate Address on display counter 'D5'"), 1);

    EXPECT_EQ(Object(1).d_Type, DeviceType::BusMainDisplay);
    ASSERT_TRUE(Object(1).InfTbl);
    EXPECT_EQ(Object(1).InfTbl->Name(), "D40");
    EXPECT_EQ(Object(2).d_Type, DeviceType::NetMainDisplay);
    EXPECT_FALSE(Object(2).InfTbl);
}

TEST_P(ConfigHall, ASixtyFifthLinkIsLeftOutAndLogged)
{
    for (int number = 1; number <= 64; ++number)
        AddService(number);
    AddDisplay(1, 10, 0);
    for (int qId = 1; qId <= 64; ++qId)
        Link(1, qId);
    Link(1, 5); // the same service linked twice: a 65th link
    int16_t count = 0;
    ASSERT_TRUE(hall::LoadServices(m_db, *tables, options, engine.profile, tables->ServiceCount));
    ASSERT_TRUE(hall::LoadCounters(m_db, *tables, options, engine.profile, count));
    EXPECT_EQ(Object(0).SvcCount, 64);
    EXPECT_EQ(Object(0).SvcList[63], 63);
    EXPECT_TRUE(LogText().contains("'D1' has more than 64 service links; service 5 is left out."));
}

TEST_P(ConfigHall, EveryObjectNamingAHubIsItsMemberAndStaysInThePlan)
{
    AddDisplay(1, 1, 3);    // d_Id 1: the hub
    AddDisplay(2, 2, 0, 1); // d_Id 2: a counter behind it
    AddDisplay(3, 3, 1, 1); // d_Id 3: a dispenser behind it
    AddDisplay(4, 4, 6, 1); // d_Id 4: a software counter naming it
    AddDisplay(5, 5, 0);    // d_Id 5: on the bus
    for (int dId = 1; dId <= 5; ++dId)
        Plan(dId, dId, dId >= 2 && dId <= 4 ? 1 : 0);
    ASSERT_TRUE(hall::InitQman(engine));
    EXPECT_EQ(tables->HubTable[0][0], 3);
    EXPECT_EQ(tables->HubTable[0][1], 1);
    EXPECT_EQ(tables->HubTable[0][2], 2);
    EXPECT_EQ(tables->HubTable[0][3], 3);
    for (int16_t q : {1, 2, 3})
        EXPECT_EQ(Object(q).HubIdx, 0) << q;
    EXPECT_EQ(Object(4).HubIdx, -1);
    // No queue is polled: the units behind the hub keep their places in the plan.
    EXPECT_EQ(tables->ScanPlanCount, 5);

    // The main program's rule: counter units only, and its plan leaves them to the hub.
    auto mainTables = std::make_unique<hall::HallTables>();
    hall::QueueEngine mainEngine{*mainTables, run, options, bus, m_db, m_clock, nullptr, {}};
    hall::InitQman(mainEngine);
    EXPECT_EQ(mainTables->HubTable[0][0], 1);
    EXPECT_EQ(mainTables->ScanPlanCount, 2);
}

TEST_P(ConfigHall, ASeventeenthHubMemberIsLeftOutAndLogged)
{
    AddDisplay(1, 1, 3);
    for (int n = 2; n <= 18; ++n)
        AddDisplay(n, n, n % 2, 1);
    Plan(1, 1);
    ASSERT_TRUE(hall::InitQman(engine));
    EXPECT_EQ(tables->HubTable[0][0], 16);
    EXPECT_EQ(Object(17).HubSlot, -1);
    EXPECT_EQ(LogCount("Hub 'D1' serves 16 counters already; counter 'D18' is not added."), 1);
}

TEST_P(ConfigHall, WithoutAScanPlanTheBuildFailsAndEverythingElseIsLoaded)
{
    AddService(1);
    AddDisplay(1, 10, 0);
    AddDisplay(2, 11, 2);
    Link(1, 1);
    EXPECT_FALSE(hall::InitQman(engine));
    EXPECT_EQ(tables->ServiceCount, 1);
    EXPECT_EQ(tables->QObjectCount, 2);
    EXPECT_EQ(Object(0).ServiceIdx, 0);
    EXPECT_EQ(LogCount("Scan Plan not built"), 1);

    // A plan row of a device that is not loaded: logged, and the good row makes the plan.
    AddDisplay(3, 12, 0, 0, false);
    Plan(3, 1);
    Plan(1, 2);
    EXPECT_TRUE(hall::InitQman(engine));
    EXPECT_EQ(tables->ScanPlanCount, 1);
    EXPECT_EQ(LogCount("Error in Scan Plan Table"), 1);
}

TEST_P(ConfigHall, ReloadServicesCountsTheServicesAddedSinceTheStart)
{
    AddService(1);
    AddService(2);
    AddDisplay(1, 10, 0);
    Plan(1, 1);
    ASSERT_TRUE(hall::InitQman(engine));
    Exec(QStringLiteral(R"(UPDATE "Queue" SET "q_Name" = 'Renamed' WHERE "q_Number" = 1)"));
    AddService(3);
    AddService(4);
    int16_t unknown = -1;
    ASSERT_TRUE(hall::ReloadServices(m_db, *tables, options, engine.profile, &unknown));
    EXPECT_EQ(unknown, 2);
    EXPECT_EQ(tables->ServiceCount, 2);
    EXPECT_EQ(Service(0).q_Name, "Renamed"); // slot 0 is refreshed too
}

TEST_P(ConfigHall, WaitingTicketsGoBackByTheirServiceId)
{
    AddService(1);                  // q_Id 1, slot 0
    AddService(2, true, 1);         // q_Id 2, slot 1: routed to service number 1
    AddService(3);                  // q_Id 3, slot 2
    AddDisplay(7, 10, 0);           // d_Id 1
    AddDisplay(8, 11, 0, 0, false); // d_Id 2: not loaded
    Plan(1, 1);
    ASSERT_TRUE(hall::InitQman(engine));
    AddTicket(301, 3, 0);
    AddTicket(999, 42, 0);      // no such service: the first service's queue
    AddTicket(302, 3, 1, true); // at counter d_Id 1, emergency
    AddTicket(303, 3, 2);       // a counter that is not loaded: its service's queue
    AddTicket(201, 2, 0);       // routed: the target's queue
    // Passed back into their service's queue, behind the first PassPosition tickets; one
    // of no loaded service into the first service's.
    options.PassPosition = 1;
    AddTicket(304, 3, 1, false, hall::kPassed);
    AddTicket(998, 42, 1, false, hall::kPassed);
    int16_t next = 0;
    ASSERT_TRUE(hall::RestoreTickets(engine, next));
    EXPECT_EQ(next, 1000);

    const auto numbers = [](const hall::TicketRing &ring) {
        std::vector<int16_t> list;
        for (const std::string &item : hall::test::Describe(ring))
            list.push_back(static_cast<int16_t>(std::stoi(item.substr(1))));
        return list;
    };
    EXPECT_EQ(numbers(Service(0).NormalQ), (std::vector<int16_t>{999, 998, 201}));
    EXPECT_EQ(numbers(Service(2).NormalQ), (std::vector<int16_t>{301, 304, 303}));
    EXPECT_EQ(numbers(Object(0).EmergencyQ), (std::vector<int16_t>{302}));
    EXPECT_TRUE(hall::RingIsEmpty(Service(1).NormalQ));
    EXPECT_TRUE(hall::RingIsEmpty(Service(63).NormalQ));
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigHall, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
