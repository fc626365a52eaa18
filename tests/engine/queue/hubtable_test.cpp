// The hub member table: rows, slots, reloads, hubs that are not loaded, full hubs.
#include "engine/queue/hubtable.h"

#include "engine/queue/halltables.h"
#include "engine/shared/programprofile.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <memory>

using hall::DeviceType;
using hall::HallTables;

namespace {

// Ten objects with d_id 1..10: a hub at index 3, counters elsewhere.
std::unique_ptr<HallTables> TenObjects()
{
    // Indexes 0..9 get d_id 1..10, so a d_Hubid of 4 names the hub at index 3.
    auto tables = std::make_unique<HallTables>();
    for (int16_t i = 0; i < 10; ++i) {
        tables->QObjects[i].d_id = i + 1;
        tables->QObjects[i].d_Type = DeviceType::BusCounter;
        tables->QObjects[i].d_name = "unit " + QByteArray::number(i);
    }
    tables->QObjects[3].d_Type = DeviceType::BusHub;
    tables->QObjectCount = 10;
    return tables;
}

} // namespace

TEST(HubTable, CountersBehindAHubFillItsRowInTableOrder)
{
    auto tables = TenObjects();
    for (int16_t i : {4, 7, 9})
        tables->QObjects[i].d_Hubid = 4; // d_id of the hub at index 3
    tables->QObjects[5].d_Type = DeviceType::BusDispenser;
    tables->QObjects[5].d_Hubid = 4;
    hall::SetupHubMembers(*tables, hall::ProgramProfile{});

    // Element 0 of a hub row is the member count; the rest are member indexes in table order, here
    // 4, 7 and 9.
    const hall::HubRow &row = tables->HubTable[3];
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[1], 4);
    EXPECT_EQ(row[2], 7);
    EXPECT_EQ(row[3], 9);
    EXPECT_EQ(tables->QObjects[7].HubIdx, 3);
    // HubSlot is the zero-based position after the count, so index 7, stored in row[2], has slot
    // 1.
    EXPECT_EQ(tables->QObjects[7].HubSlot, 1);
    // A dispenser behind the hub is reached through it but holds no slot.
    EXPECT_EQ(tables->QObjects[5].HubIdx, 3);
    EXPECT_EQ(tables->QObjects[5].HubSlot, -1);
    // Index 0 has d_Hubid 0 and so belongs to no hub.
    EXPECT_EQ(tables->QObjects[0].HubIdx, -1);

    int16_t hub = 0;
    int16_t slot = 0;
    // On success the hub index and the slot come back through the two reference arguments.
    EXPECT_TRUE(hall::IsCounterOnHub(*tables, 7, hub, slot));
    EXPECT_EQ(hub, 3);
    EXPECT_EQ(slot, 1);
    // The dispenser has a HubIdx but no slot, so it does not count as a counter on the hub.
    EXPECT_FALSE(hall::IsCounterOnHub(*tables, 5, hub, slot));
    EXPECT_FALSE(hall::IsCounterOnHub(*tables, 0, hub, slot));
    // A failed lookup sets hub to -1, replacing the 3 left by the earlier call.
    EXPECT_EQ(hub, -1);
}

TEST(HubTable, AReloadLeavesNoStaleHub)
{
    auto tables = TenObjects();
    for (int16_t i : {4, 7, 9})
        tables->QObjects[i].d_Hubid = 4;
    hall::SetupHubMembers(*tables, hall::ProgramProfile{});

    // Counter 7 is taken off the hub; counter 9 now names a hub that is not loaded.
    tables->QObjects[7].d_Hubid = 0;
    tables->QObjects[9].d_Hubid = 77;
    // The second call rebuilds from scratch: rows are refilled and the links of objects that no
    // longer match a loaded hub are reset to -1.
    hall::SetupHubMembers(*tables, hall::ProgramProfile{});
    // Only index 4 is left on the hub.
    EXPECT_EQ(tables->HubTable[3][0], 1);
    EXPECT_EQ(tables->QObjects[7].HubIdx, -1);
    EXPECT_EQ(tables->QObjects[7].HubSlot, -1);
    EXPECT_EQ(tables->QObjects[9].HubIdx, -1);
    EXPECT_EQ(tables->QObjects[9].HubSlot, -1);
    int16_t hub = 0;
    int16_t slot = 0;
    EXPECT_FALSE(hall::IsCounterOnHub(*tables, 9, hub, slot));
}

TEST(HubTable, ASeventeenthCounterIsLeftOutAndLogged)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    auto tables = std::make_unique<HallTables>();
    tables->QObjects[0].d_id = 1;
    tables->QObjects[0].d_Type = DeviceType::NetHub;
    tables->QObjects[0].d_name = "Hall hub";
    // Indexes 1..17 all name the hub with d_id 1, their d_Type left at its default: one more
    // member than a row can take.
    for (int16_t i = 1; i <= 17; ++i) {
        tables->QObjects[i].d_id = i + 1;
        tables->QObjects[i].d_Hubid = 1;
        tables->QObjects[i].d_name = "C" + QByteArray::number(i);
    }
    tables->QObjectCount = 18;
    hall::SetupHubMembers(*tables, hall::ProgramProfile{});
    // A row takes at most 16 members: the count is 16 and row[16] holds index 16, in slot 15.
    EXPECT_EQ(tables->HubTable[0][0], 16);
    EXPECT_EQ(tables->HubTable[0][16], 16);
    EXPECT_EQ(tables->QObjects[16].HubSlot, 15);
    // The seventeenth, index 17, gets no slot, and one log line names both the hub and the counter
    // left out.
    EXPECT_EQ(tables->QObjects[17].HubSlot, -1);
    EXPECT_EQ(log.Count("Hub 'Hall hub' serves 16 counters already; counter 'C17' is not added."),
              1);
}
