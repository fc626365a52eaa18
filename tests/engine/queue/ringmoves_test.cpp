// Tickets taken by number, queues merged, route hops.
#include "engine/queue/ringmoves.h"

#include "engine/queue/halltables.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a ticket with only its number and its emergency flag set.
hall::TicketItem Ticket(int16_t number, bool emergency = false)
{
    hall::TicketItem t;
    t.TicketNo = number;
    t.Emergency = emergency;
    return t;
}

// Enqueues the numbers in the order given, so the ring's head is the first of them.
void Fill(hall::TicketRing &ring, std::initializer_list<int16_t> numbers)
{
    for (int16_t n : numbers)
        hall::RingEnqueue(Ticket(n), ring);
}

} // namespace

TEST(RingMoves, ATicketIsTakenByNumberFromTheServicesThenFromTheCountersOwnRings)
{
    auto tables = std::make_unique<hall::HallTables>();
    tables->ServiceCount = 3;
    tables->QObjectCount = 1;
    hall::QObject &counter = tables->QObjects[0];
    // The counter's slots name service 1 first and service 0 second; service 2 is left out.
    counter.SvcList = {1, 0};
    counter.SvcCount = 2;
    Fill(tables->QServices[0].NormalQ, {4, 5});
    hall::RingEnqueue(Ticket(5, true), tables->QServices[1].EmergencyQ);
    Fill(tables->QServices[2].NormalQ, {9}); // not served here
    hall::RingEnqueue(Ticket(8, true), counter.EmergencyQ);

    // Number 5 waits both in service 0's normal ring and in service 1's emergency ring; the search
    // follows slot order, so service 1's copy is taken and service 0's ring keeps both its
    // tickets.
    const hall::TicketItem five = hall::TakeTicketByNumber(*tables, 0, 5);
    EXPECT_TRUE(five.Emergency); // slot 0 is service 1
    EXPECT_EQ(tables->QServices[0].NormalQ.Count, 2);
    // Number 8 is only in the counter's own emergency ring, which the search reaches after the
    // services.
    EXPECT_EQ(hall::TakeTicketByNumber(*tables, 0, 8).TicketNo, 8);
    EXPECT_EQ(counter.EmergencyQ.Count, 0);
    // Number 9 waits only in a service the counter does not serve, so the result is -1 and that
    // ring is left alone.
    EXPECT_EQ(hall::TakeTicketByNumber(*tables, 0, 9).TicketNo, -1);
    EXPECT_EQ(tables->QServices[2].NormalQ.Count, 1);
}

TEST(RingMoves, MergingTwoServicesOrdersByNumber)
{
    auto tables = std::make_unique<hall::HallTables>();
    Fill(tables->QServices[0].NormalQ, {3, 8, 12});
    Fill(tables->QServices[1].NormalQ, {5, 9});
    hall::RingEnqueue(Ticket(7, true), tables->QServices[0].EmergencyQ);
    EXPECT_TRUE(hall::MoveAllTickets(*tables, 0, 1));
    // The normal rings merge by ticket number, giving 3, 5, 8, 9, 12 listed as four-digit numbers;
    // the emergency ticket goes to the target's emergency ring.
    EXPECT_EQ(hall::RingTicketList(tables->QServices[1].NormalQ), "00030005000800090012");
    EXPECT_EQ(hall::RingTicketList(tables->QServices[1].EmergencyQ), "0007");
    EXPECT_TRUE(hall::RingIsEmpty(tables->QServices[0].NormalQ));
}

TEST(RingMoves, AMergeThatDoesNotFitMovesNothing)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    auto tables = std::make_unique<hall::HallTables>();
    // The target's normal ring is filled to kRingCapacity, so one more ticket cannot fit.
    for (int16_t n = 1; n <= hall::kRingCapacity; ++n)
        hall::RingEnqueue(Ticket(n), tables->QServices[1].NormalQ);
    Fill(tables->QServices[0].NormalQ, {600});
    // The merge is all or nothing: it fails, both rings keep their counts, and one loss line is
    // logged.
    EXPECT_FALSE(hall::MoveAllTickets(*tables, 0, 1));
    EXPECT_EQ(tables->QServices[0].NormalQ.Count, 1);
    EXPECT_EQ(tables->QServices[1].NormalQ.Count, hall::kRingCapacity);
    EXPECT_EQ(log.Count("Lost Ticket, no buffer!"), 1);
}

TEST(RingMoves, RoutesFollowTheFirstHop)
{
    auto tables = std::make_unique<hall::HallTables>();
    tables->QServices[0].q_Number = 5;
    tables->QServices[1].q_Number = 7;
    tables->ServiceCount = 2;
    struct Case
    {
        QByteArray chain;
        int16_t ticket;
        int16_t service;
    };
    // Only the chain's first hop counts: ";07;05" gives number 7, which is index 1; an unknown
    // number, an empty chain, ticket 0 or a non-digit hop each give -1, and a one-digit hop is
    // read like a two-digit one.
    const Case cases[] = {
        {";07;05", 12, 1}, {";05", 12, 0},  {";09", 12, -1}, {"", 12, -1},
        {";07", 0, -1},    {";x7", 12, -1}, {";7", 12, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chain.constData());
        hall::TicketItem t = Ticket(c.ticket);
        t.Chain = c.chain;
        EXPECT_EQ(hall::RouteService(*tables, t), c.service);
    }
    hall::TicketItem t = Ticket(12, true);
    t.Chain = ";07";
    for (int16_t n = 1; n <= hall::kRingCapacity; ++n)
        hall::RingEnqueue(Ticket(n), tables->QServices[1].EmergencyQ);
    // Room is checked in the ring the ticket would join: service 1's emergency ring is full, while
    // its normal ring is empty.
    EXPECT_FALSE(hall::RouteHasRoom(*tables, t));
    t.Emergency = false;
    EXPECT_TRUE(hall::RouteHasRoom(*tables, t));
}
