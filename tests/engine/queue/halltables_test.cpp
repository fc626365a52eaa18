// The hall's tables as the start routine gets them, and the pseudo-service of slot 63.
#include "engine/queue/halltables.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

using hall::HallTables;
using hall::kUnknownServiceIdx;
using hall::QService;
using hall::TicketItem;

namespace {

// Checks every field the pseudo-service in slot 63 must hold, so the fresh-table test and the
// rebuild test compare against the same list.
void ExpectUnknownService(const QService &s)
{
    EXPECT_EQ(s.q_Name, "Unknown");
    EXPECT_EQ(s.q_Description, "To deal ticket have no service");
    EXPECT_EQ(s.q_Id, 0);
    EXPECT_EQ(s.q_Number, 0);
    EXPECT_EQ(s.CurTicket.TicketNo, 0);
    // The pseudo-service's current ticket points back at its own slot, 63, even though its number
    // is 0.
    EXPECT_EQ(s.CurTicket.SvcIdx, 63);
    EXPECT_TRUE(hall::RingIsEmpty(s.NormalQ));
    EXPECT_TRUE(hall::RingIsEmpty(s.EmergencyQ));
    // An empty ring keeps Head one past Tail, so both the emptiness test and the raw indexes are
    // checked.
    EXPECT_EQ(s.NormalQ.Head, 1);
    EXPECT_EQ(s.NormalQ.Tail, 0);
    EXPECT_EQ(s.IssuedCount, 0);
    EXPECT_EQ(s.CountTicket, 0);
    EXPECT_EQ(s.CountTicketServ, 0);
    EXPECT_EQ(s.NextTicketNo, 0);
    EXPECT_EQ(s.q_route, 0);
    EXPECT_TRUE(s.q_Next.isEmpty());
    EXPECT_FALSE(s.IssueEnabled);
}

} // namespace

TEST(HallTables, FreshTablesHoldTheUnknownServiceInSlot63)
{
    const auto tables = std::make_unique<HallTables>();
    ExpectUnknownService(tables->QServices[kUnknownServiceIdx]);
}

TEST(HallTables, InitUnknownServiceRebuildsAUsedSlot63)
{
    const auto tables = std::make_unique<HallTables>();
    // Slot 63 can be filled like any other service, so InitUnknownService has to restore every
    // field, not just the name.
    QService &s = tables->QServices[63];
    // As a 64th enabled service and a day of tickets would leave it.
    s.q_Name = "Service 64";
    s.q_Id = 812;
    s.q_Number = 64;
    s.q_Next = ";02";
    s.IssueEnabled = true;
    s.CurTicket.TicketNo = 17;
    s.CurTicket.SvcIdx = 63;
    s.IssuedCount = 40;
    s.CountTicket = 40;
    s.CountTicketServ = 17;
    s.NextTicketNo = 41;
    TicketItem waiting;
    waiting.TicketNo = 18;
    // The same waiting ticket goes into both rings so that the rebuild has to empty each of them.
    hall::RingEnqueue(waiting, s.NormalQ);
    hall::RingEnqueue(waiting, s.EmergencyQ);

    // The rebuild works in place: s still refers to slot 63 of the same tables, so the check reads
    // the rebuilt values.
    hall::InitUnknownService(*tables);
    ExpectUnknownService(s);
}

TEST(HallTables, FreshTablesHaveTheLoadDefaults)
{
    const auto tables = std::make_unique<HallTables>();
    EXPECT_EQ(tables->ServiceCount, 0);
    EXPECT_EQ(tables->QObjectCount, 0);
    EXPECT_TRUE(hall::RingIsEmpty(tables->AnnounceRing));
    // The announcement ring holds 512 entries and starts empty with Head at 1, as the service
    // rings do.
    EXPECT_EQ(tables->AnnounceRing.Capacity, 512);
    EXPECT_EQ(tables->AnnounceRing.Head, 1);

    // The loop stops before kUnknownServiceIdx because slot 63 carries the pseudo-service's own
    // values, checked in the first test.
    for (int i = 0; i < kUnknownServiceIdx; ++i) {
        SCOPED_TRACE(i);
        const QService &s = tables->QServices[i];
        EXPECT_EQ(s.q_Limit, 9999);
        EXPECT_EQ(s.q_Series, 1);
        EXPECT_FALSE(s.IssueEnabled);
        EXPECT_EQ(s.CurTicket.TicketNo, 0);
        EXPECT_TRUE(hall::RingIsEmpty(s.NormalQ));
        EXPECT_TRUE(hall::RingIsEmpty(s.EmergencyQ));
    }
    for (int i = 0; i < hall::kQObjectSlots; ++i) {
        SCOPED_TRACE(i);
        const hall::QObject &q = tables->QObjects[i];
        EXPECT_FALSE(q.Alive);
        // A fresh object is not alive but is active, shows its status and voices locally; every
        // index and id is -1, so none of them refers to slot 0.
        EXPECT_TRUE(q.Active);
        EXPECT_TRUE(q.StatusShown);
        EXPECT_TRUE(q.d_VoiceLocal);
        EXPECT_EQ(q.FailCount, 0);
        EXPECT_EQ(q.ServiceId, -1);
        EXPECT_EQ(q.ServiceIdx, -1);
        EXPECT_EQ(q.HubIdx, -1);
        EXPECT_EQ(q.ClientIdx, -1);
        EXPECT_EQ(q.UserId, -1);
        EXPECT_EQ(q.UserDbId, -1);
        EXPECT_EQ(q.SvcCount, 0);
        EXPECT_EQ(q.CurTicket.TicketNo, 0);
        EXPECT_FALSE(q.InfTbl);
        EXPECT_TRUE(hall::RingIsEmpty(q.NormalQ));
        EXPECT_TRUE(hall::RingIsEmpty(q.EmergencyQ));
    }
}
