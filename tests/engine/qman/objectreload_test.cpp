// The reload of the queue objects into the running engine after a configuration edit: the
// tickets stay with the objects that stay, the object indexes held by the scan plan, the
// hub table and the announcer's queue follow the objects, and a failed read keeps a hall
// that holds together.
#include "engine/qman/objectreload.h"

#include "engine/db/setupedits.h"
#include "engine/qman/hubcommands.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/scancycle.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/infotable.h"
#include "engine/queue/tablelookups.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hall::test::Describe;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

class ObjectReload : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ::QObject::connect(&engine.seams.tablesRebuilt, &hall::TablesRebuiltHook::Rebuilt,
                           [this] { ++rebuilt; });
    }

    // A ticket of service `s` transferred to object `q`, in its own ring.
    hall::TicketItem Transfer(int16_t q, int16_t s, int16_t number, bool emergency = false)
    {
        hall::TicketItem t;
        t.TicketNo = number;
        t.SvcIdx = s;
        t.TicketDBID = 1000 + number;
        t.Emergency = emergency;
        hall::QObject &object = Object(q);
        EXPECT_TRUE(hall::RingEnqueue(t, emergency ? object.EmergencyQ : object.NormalQ));
        return t;
    }

    // The object with this d_Id now; fails the test when it is not loaded.
    hall::QObject &ById(int32_t dId)
    {
        const int16_t q = hall::FindQObjectById(*tables, dId);
        EXPECT_GE(q, 0) << "d_Id " << dId;
        return Object(q < 0 ? 0 : q);
    }

    // The d_Id of every unit of the scan plan, in its order.
    std::vector<int32_t> PlanIds()
    {
        std::vector<int32_t> ids;
        for (int16_t i = 0; i < tables->ScanPlanCount; ++i)
            ids.push_back(Object(tables->ScanPlan[i]).d_id);
        return ids;
    }

    void SwitchOff(int32_t dId)
    {
        Exec(QStringLiteral(R"(UPDATE "Display" SET "d_On" = 0 WHERE "d_Id" = ?)"), {dId});
    }

    int rebuilt = 0;
};

} // namespace

TEST_P(ObjectReload, ObjectsThatStayKeepTheirTicketsWhileTheirIndexesMove)
{
    // A ticket waits transferred to the hub's counter (d_Id 7); counter 1 serves one, waits
    // out a key delay and has a call for the announcer.
    const hall::TicketItem waiting = Transfer(seeded::HubCounter, seeded::C, 301);
    Object(seeded::Counter1).CurTicket.TicketNo = 105;
    Object(seeded::Counter1).KeyDelay = 2;
    Object(seeded::Counter1).CountServed = 9;
    Object(seeded::HubDisplay).InfTbl->AddItem(1, 105, 2);
    const QByteArray shown = Object(seeded::HubDisplay).InfTbl->GetStrInf(0);
    ASSERT_TRUE(hall::RingEnqueue(hall::MakeAnnounceItem(301, seeded::HubCounter, false),
                                  tables->AnnounceRing));
    // Counter 2 is switched off, so every object after it moves up one slot; counter 1 is
    // renamed and moves behind the hub.
    SwitchOff(2);
    Exec(QStringLiteral(
        R"(UPDATE "Display" SET "d_name" = 'Counter One', "d_HubId" = 6 WHERE "d_Id" = 1)"));

    ASSERT_TRUE(hall::ReloadQObjects(engine)) << LogText().toStdString();
    EXPECT_EQ(rebuilt, 1);
    ASSERT_EQ(tables->QObjectCount, seeded::kObjects - 1);

    const hall::QObject &hubCounter = ById(7);
    EXPECT_EQ(Describe(hubCounter.NormalQ), std::vector<std::string>{Describe(waiting)});
    const int16_t hub = hall::FindQObjectById(*tables, 6);
    EXPECT_EQ(hub, seeded::Hub - 1);
    EXPECT_EQ(hubCounter.HubIdx, hub);
    // The hub's members in table order: counter 1 (d_Id 1) in slot 0, then d_Id 7.
    EXPECT_EQ(hubCounter.HubSlot, 1);
    const hall::QObject &counter1 = ById(1);
    EXPECT_EQ(counter1.d_name, "Counter One");
    EXPECT_EQ(counter1.HubSlot, 0);
    EXPECT_EQ(counter1.CurTicket.TicketNo, 105);
    EXPECT_EQ(counter1.KeyDelay, 2);
    EXPECT_EQ(counter1.CountServed, 9);
    EXPECT_EQ(counter1.ServiceIdx, seeded::A);
    EXPECT_EQ(ById(8).HubIdx, hub); // the hub's dispenser
    ASSERT_TRUE(ById(10).InfTbl);
    EXPECT_EQ(ById(10).InfTbl->GetStrInf(0), shown);
    // The announcer's call names the counter at its new index.
    ASSERT_EQ(tables->AnnounceRing.Count, 1);
    EXPECT_EQ(hall::RingPeek(tables->AnnounceRing).SvcIdx, hall::FindQObjectById(*tables, 7));
    // The plan names the same units as the database, at their new indexes.
    EXPECT_EQ(PlanIds(), (std::vector<int32_t>{1, 3, 4, 5, 6, 8, 9, 10}));

    // The next walk takes every unit of the plan in turn; the ones that answer are polled.
    AddUnit(1, UnitKind::CounterKeypad);
    AddUnit(5, UnitKind::Hub);
    KeepOnly({hall::FindQObjectById(*tables, 3), hub});
    AddUnit(32, UnitKind::TicketDispenser);
    int served = 0;
    while (hall::ScanCycle(engine) == hall::ScanStep::Served)
        ++served;
    EXPECT_EQ(served, tables->ScanPlanCount);
    EXPECT_EQ(Received(5, 'Q').size(), 1);
    EXPECT_EQ(Received(32, 'Q').size(), 1);
    EXPECT_TRUE(Received(1, 'Q').isEmpty()); // behind the hub now, reached through it
}

TEST_P(ObjectReload, TicketsOfAnObjectThatWentOrStoppedBeingACounterWaitInTheirServices)
{
    Issue(seeded::B, 201, 100);
    Transfer(seeded::Counter2, seeded::B, 202);
    const hall::TicketItem urgent = Transfer(seeded::SoftCounter, seeded::A, 7, true);
    ASSERT_TRUE(hall::RingEnqueue(hall::MakeAnnounceItem(202, seeded::Counter2, false),
                                  tables->AnnounceRing));
    SwitchOff(2);
    // The software counter becomes a main-display PC.
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_Type" = 4 WHERE "d_Id" = 9)"));

    ASSERT_TRUE(hall::ReloadQObjects(engine));
    EXPECT_EQ(Service(seeded::B).NormalQ.Count, 2);
    EXPECT_EQ(hall::RingTicketList(Service(seeded::B).NormalQ), "02010202");
    EXPECT_EQ(Describe(Service(seeded::A).EmergencyQ), std::vector<std::string>{Describe(urgent)});
    const hall::QObject &display = ById(9);
    EXPECT_EQ(display.NormalQ.Count + display.EmergencyQ.Count, 0);
    ASSERT_TRUE(display.InfTbl);
    // Counter 2's call has no counter to be announced for.
    EXPECT_EQ(tables->AnnounceRing.Count, 0);
    EXPECT_TRUE(LogText().contains("Announcement of ticket 202 dropped"))
        << LogText().toStdString();
}

TEST_P(ObjectReload, AFailedReadLeavesAHallThatHoldsTogether)
{
    Transfer(seeded::HubCounter, seeded::C, 301);
    SwitchOff(2);

    // The objects cannot be read: nothing changes and nobody is told of a rebuild.
    Exec(QStringLiteral(R"(ALTER TABLE "Display" RENAME TO "DisplayAway")"));
    EXPECT_FALSE(hall::ReloadQObjects(engine));
    Exec(QStringLiteral(R"(ALTER TABLE "DisplayAway" RENAME TO "Display")"));
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(tables->QObjectCount, seeded::kObjects);
    EXPECT_EQ(Object(seeded::HubCounter).NormalQ.Count, 1);
    EXPECT_EQ(Object(seeded::HubCounter).HubIdx, seeded::Hub);

    // Only the plan cannot be read: it keeps its units, each at its new index.
    Exec(QStringLiteral(R"(ALTER TABLE "ScanPlan" RENAME TO "ScanPlanAway")"));
    EXPECT_FALSE(hall::ReloadQObjects(engine));
    Exec(QStringLiteral(R"(ALTER TABLE "ScanPlanAway" RENAME TO "ScanPlan")"));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(ById(7).NormalQ.Count, 1);
    EXPECT_EQ(PlanIds(), (std::vector<int32_t>{1, 3, 4, 5, 6, 8, 9, 10}));
}

TEST_P(ObjectReload, ACounterPutBehindTheHubHasItsSlotAndTheHubItsListAfterTheNextBuild)
{
    auto &hub = AddUnit(5, UnitKind::Hub);
    ASSERT_EQ(hall::PutBehindHub(m_db, 6, 2), hall::HubAddResult::Added);
    ASSERT_TRUE(hall::InitQman(engine));
    // Members in table order: counter 2 (address 2) before the hub's counter (address 9).
    const hall::HubRow &row = tables->HubTable[seeded::Hub];
    ASSERT_EQ(row[0], 2);
    EXPECT_EQ(row[1], seeded::Counter2);
    EXPECT_EQ(row[2], seeded::HubCounter);
    EXPECT_EQ(Object(seeded::Counter2).HubIdx, seeded::Hub);
    EXPECT_EQ(Object(seeded::Counter2).HubSlot, 0);
    ASSERT_TRUE(hall::LoadHubConfig(engine, seeded::Hub));
    ASSERT_EQ(Received(5, 'L').size(), 1);
    // The count, then type and address of each member, each as value + 48.
    EXPECT_EQ(Received(5, 'L')[0].data, "20209");
    EXPECT_EQ(hub.HubConfig(), "20209");
}

INSTANTIATE_TEST_SUITE_P(Engines, ObjectReload,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
