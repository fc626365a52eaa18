// Waiting counts and the status texts of counters, printers and hubs.
#include "engine/queue/waitingcounts.h"

#include "engine/queue/halltables.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tickets are numbered 1..count. The enqueue result is not checked, which holds only while count
// stays within the capacity of 512.
void Fill(hall::TicketRing &ring, int count)
{
    for (int i = 0; i < count; ++i) {
        hall::TicketItem t;
        t.TicketNo = static_cast<int16_t>(i + 1);
        hall::RingEnqueue(t, ring);
    }
}

class WaitingCounts : public ::testing::Test
{
protected:
    // Services 0 (id 0x1A: 3 normal, 1 emergency, 0x123 served) and 1 (id 0x2B0: 2 normal).
    // Counter 0 serves 0 and 1 and lists 0 again; it holds 2 transferred tickets. Counter
    // 1 serves nothing. Hub 2 has counters 1 and 0, in that order.
    void SetUp() override
    {
        tables->QServices[0].q_Id = 0x1A;
        tables->QServices[0].CountTicketServ = 0x123;
        Fill(tables->QServices[0].NormalQ, 3);
        Fill(tables->QServices[0].EmergencyQ, 1);
        tables->QServices[1].q_Id = 0x2B0;
        Fill(tables->QServices[1].NormalQ, 2);
        tables->ServiceCount = 2;
        hall::QObject &counter = tables->QObjects[0];
        counter.SvcList = {0, 1, 0};
        counter.SvcCount = 3;
        Fill(counter.EmergencyQ, 2);
        tables->QObjectCount = 3;
        tables->HubTable[2] = {2, 1, 0};
    }

    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
};

} // namespace

TEST_F(WaitingCounts, AServiceListedTwiceCountsTwice)
{
    // Service 0 is listed twice, so its 3 normal and 1 emergency tickets count twice, and service
    // 1 adds its 2 normal tickets: 4 + 2 + 4 = 10. The own count is only the counter's 2
    // transferred tickets.
    EXPECT_EQ(hall::ServicesWaitingCount(*tables, 0), 4 + 2 + 4);
    EXPECT_EQ(hall::OwnWaitingCount(*tables, 0), 2);
    // The text is services plus own, 10 + 2 = 12, as four digits. Counter 1 serves nothing and
    // holds nothing, so it gives "0000".
    EXPECT_EQ(hall::WaitingCountText(*tables, 0), "0012");
    EXPECT_EQ(hall::WaitingCountText(*tables, 1), "0000");
}

TEST_F(WaitingCounts, StatusTextsOfPrintersAndHubs)
{
    // Cutting SvcCount to 2 drops the repeated third entry, so only services 0 and 1 are rendered.
    tables->QObjects[0].SvcCount = 2;
    // The layout is the service count in three digits, then per service: the last two hex digits
    // of the id (0x2B0 gives "B0"), the served count in four hex digits, then normal and emergency
    // counts in four digits each.
    EXPECT_EQ(hall::PrinterServicesText(*tables, 0), "002"
                                                     "1A012300030001"
                                                     "B0000000020000");
    EXPECT_EQ(hall::PrinterServicesText(*tables, 1), "000");
    // Counters appear in the hub's order, 1 then 0. Counter 0 now gives 4 + 2 + 2 own = 8.
    EXPECT_EQ(hall::HubWaitingText(*tables, 2), "0000"
                                                "0008");
}

TEST(DisplayDigits, LastDigitsArePaddedAndCut)
{
    EXPECT_EQ(hall::LastDigits(12, 4), "0012");
    // The leading digits are cut, not the trailing ones, and hex digits are uppercase.
    EXPECT_EQ(hall::LastDigits(123456, 4), "3456");
    EXPECT_EQ(hall::LastHexDigits(0x2B0, 2), "B0");
    EXPECT_EQ(hall::LastHexDigits(26, 4), "001A");
}
