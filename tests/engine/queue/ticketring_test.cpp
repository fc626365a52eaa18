// Ring operations: order, bounds, wrap-around, insert and remove by number, renderings.
#include "engine/queue/ticketring.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using hall::EmptyTicketItem;
using hall::TicketItem;
using hall::TicketRing;

namespace hall {
// Google Test calls this overload to print a TicketItem in failure messages. Passes is widened to
// int so it prints as a number, and Chain is printed through constData() inside quotes.
void PrintTo(const TicketItem &item, std::ostream *os)
{
    *os << "{TicketNo " << item.TicketNo << ", SvcIdx " << item.SvcIdx << ", TicketDBID "
        << item.TicketDBID << ", ByNumber " << item.ByNumber << ", IssueTime " << item.IssueTime
        << ", Passes " << int(item.Passes) << ", Chain \"" << item.Chain.constData()
        << "\", Emergency " << item.Emergency << "}";
}
} // namespace hall

namespace {

using TicketNos = std::vector<int16_t>;

// Only the number and the database id are set; every other field keeps its default. That is what
// lets a returned item be compared with TicketItem{} further down.
TicketItem Ticket(int16_t no, int32_t dbId = 0)
{
    TicketItem item;
    item.TicketNo = no;
    item.TicketDBID = dbId;
    return item;
}

// A ring holding these numbers, its Head moved to `head` first by passing items through,
// so a ring can be made to straddle the end of its storage.
std::unique_ptr<TicketRing> RingOf(const TicketNos &numbers, int16_t head = 1)
{
    // Each enqueue and dequeue pair moves Head on by one and leaves Count at zero, so the loop
    // ends only for a head in 0..511. For head 509 there are 508 passes from the fresh Head of 1.
    // The -7 fillers stay behind in the storage.
    auto ring = std::make_unique<TicketRing>();
    while (ring->Head != head) {
        hall::RingEnqueue(Ticket(-7), *ring);
        hall::RingDequeue(*ring);
    }
    // EXPECT rather than ASSERT: a refused enqueue is recorded, and the ring is still returned to
    // the test.
    for (int16_t no : numbers)
        EXPECT_TRUE(hall::RingEnqueue(Ticket(no), *ring));
    return ring;
}

// The numbers from Head on, read through the storage without dequeuing.
TicketNos Numbers(const TicketRing &ring)
{
    TicketNos out;
    // Stepping with RingNextIndex for exactly Count items follows the ring's own wrap rule. A ring
    // that straddles index 511 therefore reads in queue order.
    int16_t i = ring.Head;
    for (int n = 0; n < ring.Count; ++n) {
        out.push_back(ring.Items[i].TicketNo);
        i = hall::RingNextIndex(i, ring);
    }
    return out;
}

} // namespace

TEST(TicketRing, FreshRingGivesItemsBackInOrderThenTheEmptyItem)
{
    auto ring = std::make_unique<TicketRing>();
    // A fresh ring is empty with Head one past Tail, and Tail at 0 rather than at Capacity - 1.
    EXPECT_EQ(ring->Capacity, 512);
    EXPECT_EQ(ring->Head, 1);
    EXPECT_EQ(ring->Tail, 0);
    EXPECT_TRUE(hall::RingIsEmpty(*ring));
    EXPECT_EQ(hall::RingPeek(*ring), EmptyTicketItem());

    // Every field gets a non-default value, so the equality checks below compare all of them.
    TicketItem full;
    full.TicketNo = 5;
    full.SvcIdx = 3;
    full.TicketDBID = 70001;
    full.ByNumber = 1;
    full.IssueTime = 30600.5f;
    full.Passes = 2;
    full.Chain = ";04;12";
    full.Emergency = true;
    ASSERT_TRUE(hall::RingEnqueue(full, *ring));
    ASSERT_TRUE(hall::RingEnqueue(Ticket(6), *ring));
    // The first item lands at index 1, where Head already points.
    EXPECT_EQ(ring->Items[1].TicketNo, 5);
    // Tail is the index of the last item stored, not one past it: two items from Head 1 leave it
    // at 2.
    EXPECT_EQ(ring->Tail, 2);
    EXPECT_EQ(ring->Count, 2);

    EXPECT_EQ(hall::RingPeek(*ring), full);
    // Peek leaves the item in place, and Count is unchanged.
    EXPECT_EQ(ring->Count, 2);
    EXPECT_EQ(hall::RingDequeue(*ring), full);
    EXPECT_EQ(hall::RingDequeue(*ring).TicketNo, 6);

    // Dequeuing an empty ring gives the empty item rather than failing. Its number is -1, its
    // SvcIdx is 0 and its Chain is empty.
    const TicketItem none = hall::RingDequeue(*ring);
    EXPECT_EQ(none.TicketNo, -1);
    EXPECT_EQ(none, EmptyTicketItem());
    EXPECT_EQ(none.SvcIdx, 0);
    EXPECT_TRUE(none.Chain.isEmpty());
    EXPECT_EQ(ring->Count, 0);
    // Two dequeues from Head 1 leave Head at 3 and Tail at 2, which is again the empty relation
    // Head == next(Tail).
    EXPECT_EQ(ring->Head, 3);
    EXPECT_EQ(ring->Head, hall::RingNextIndex(ring->Tail, *ring));
}

TEST(TicketRing, FullRingRefusesTheNextTicketAndWrapsAfterADequeue)
{
    auto ring = std::make_unique<TicketRing>();
    // From the fresh Head of 1, these 511 tickets fill indexes 1..511.
    for (int n = 1; n <= 511; ++n)
        ASSERT_TRUE(hall::RingEnqueue(Ticket(int16_t(n)), *ring));
    EXPECT_EQ(ring->Tail, 511);
    EXPECT_FALSE(hall::RingIsFull(*ring));
    ASSERT_TRUE(hall::RingEnqueue(Ticket(512), *ring));
    EXPECT_EQ(ring->Tail, 0); // 511 wraps to 0
    EXPECT_EQ(ring->Items[0].TicketNo, 512);
    // Full means Count equals Capacity, with all 512 slots used and no slot kept spare.
    EXPECT_TRUE(hall::RingIsFull(*ring));

    const auto before = std::make_unique<TicketRing>(*ring);
    EXPECT_FALSE(hall::RingEnqueue(Ticket(513), *ring));
    // A refused enqueue leaves every field of the ring unchanged, compared against the copy taken
    // just before.
    EXPECT_TRUE(*ring == *before);

    // Dequeuing frees index 1 and moves Head to 2. Ticket 513 then goes into that freed slot, so
    // Tail becomes 1.
    EXPECT_EQ(hall::RingDequeue(*ring).TicketNo, 1);
    ASSERT_TRUE(hall::RingEnqueue(Ticket(513), *ring));
    EXPECT_EQ(ring->Tail, 1);
    EXPECT_EQ(ring->Head, 2);
    EXPECT_EQ(ring->Count, 512);
    const auto numbers = Numbers(*ring);
    EXPECT_EQ(numbers.front(), 2);
    EXPECT_EQ(numbers.back(), 513);
}

TEST(TicketRing, NextIndexWrapsAtTheCapacity)
{
    auto ring = std::make_unique<TicketRing>();
    EXPECT_EQ(hall::RingNextIndex(0, *ring), 1);
    EXPECT_EQ(hall::RingNextIndex(510, *ring), 511);
    // 511 is Capacity - 1, so the next index wraps to 0.
    EXPECT_EQ(hall::RingNextIndex(511, *ring), 0);
}

TEST(TicketRing, InitEmptiesWithoutClearingTheStorage)
{
    auto ring = RingOf({21, 22});
    hall::RingInit(*ring);
    EXPECT_EQ(ring->Count, 0);
    EXPECT_EQ(ring->Head, 1);
    EXPECT_EQ(ring->Tail, 0);
    EXPECT_EQ(hall::RingPeek(*ring).TicketNo, -1);
    // Slot 1 still holds 21, but Peek above already gave -1 because only Count, Head and Tail
    // decide what the ring holds.
    EXPECT_EQ(ring->Items[1].TicketNo, 21);
}

TEST(TicketRing, InsertAtPutsTheTicketAfterTheFirstItems)
{
    struct Case
    {
        const char *name;
        int16_t position;
        int16_t head;
        TicketNos expected;
        int16_t before; // TicketNo of the item now standing before the new one
    };
    // The position is the number of items left ahead of the new one. Zero or a negative position
    // puts it at the front, and a position at or past Count puts it at the end. A before value of
    // 0 stands for the default item returned when nothing precedes it.
    const Case cases[] = {
        {"after three", 3, 1, {1, 2, 3, 99, 4, 5}, 3},
        {"front at zero", 0, 1, {99, 1, 2, 3, 4, 5}, 0},
        {"front when negative", -2, 1, {99, 1, 2, 3, 4, 5}, 0},
        {"end when fewer held", 9, 1, {1, 2, 3, 4, 5, 99}, 5},
        {"end at exactly the count", 5, 1, {1, 2, 3, 4, 5, 99}, 5},
        {"across the end of storage", 2, 509, {1, 2, 99, 3, 4, 5}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ring = RingOf({1, 2, 3, 4, 5}, c.head);
        const TicketItem before = hall::RingInsertAt(Ticket(99), *ring, c.position);
        EXPECT_EQ(Numbers(*ring), c.expected);
        EXPECT_EQ(before.TicketNo, c.before);
        // With nothing ahead, the result is a default TicketItem with TicketNo 0. That is distinct
        // from EmptyTicketItem, whose number is -1 and which signals a refused insert.
        if (c.before == 0) {
            EXPECT_EQ(before, TicketItem{});
        }
        // Rebuilt through a fresh ring: the indexes move on by the five items it held.
        EXPECT_EQ(ring->Head, (c.head + 5) % 512);
        EXPECT_EQ(ring->Tail, (c.head + 10) % 512);
        EXPECT_EQ(ring->Count, 6);
    }
}

TEST(TicketRing, InsertIntoAnEmptyRing)
{
    auto ring = RingOf({});
    // Position 3 exceeds the empty ring's count of 0, so the ticket becomes the only item, with a
    // default item returned.
    EXPECT_EQ(hall::RingInsertAt(Ticket(8), *ring, 3), TicketItem{});
    EXPECT_EQ(Numbers(*ring), TicketNos{8});
}

TEST(TicketRing, InsertIntoAFullRingChangesNothing)
{
    auto ring = std::make_unique<TicketRing>();
    for (int n = 1; n <= 512; ++n)
        ASSERT_TRUE(hall::RingEnqueue(Ticket(int16_t(n)), *ring));
    const auto before = std::make_unique<TicketRing>(*ring);
    // A full ring answers with EmptyTicketItem and changes nothing, not even the storage.
    EXPECT_EQ(hall::RingInsertAt(Ticket(999), *ring, 3), EmptyTicketItem());
    EXPECT_TRUE(*ring == *before);
}

// Two tickets with one number in one ring (series per service): one call by number takes
// one customer, the one in front; the other keeps its place.
TEST(TicketRing, RemoveTicketTakesOutOnlyTheOldestMatch)
{
    auto ring = std::make_unique<TicketRing>();
    // The database ids tell the two tickets numbered 7 apart.
    hall::RingEnqueue(Ticket(3, 100), *ring);
    hall::RingEnqueue(Ticket(7, 101), *ring);
    hall::RingEnqueue(Ticket(9, 102), *ring);
    hall::RingEnqueue(Ticket(7, 103), *ring);

    const TicketItem removed = hall::RingRemoveTicket(7, *ring);
    EXPECT_EQ(removed.TicketNo, 7);
    EXPECT_EQ(removed.TicketDBID, 101);
    EXPECT_EQ(Numbers(*ring), (TicketNos{3, 9, 7}));
    // Removing from the middle leaves the front where it was.
    EXPECT_EQ(ring->Items[ring->Head].TicketDBID, 100);

    // A number that matches nothing gives the empty item and keeps the order.
    EXPECT_EQ(hall::RingRemoveTicket(8, *ring), EmptyTicketItem());
    EXPECT_EQ(Numbers(*ring), (TicketNos{3, 9, 7}));
    EXPECT_EQ(hall::RingRemoveTicket(7, *ring).TicketDBID, 103);
    EXPECT_EQ(Numbers(*ring), (TicketNos{3, 9}));

    auto empty = RingOf({});
    EXPECT_EQ(hall::RingRemoveTicket(7, *empty), EmptyTicketItem());
    EXPECT_TRUE(hall::RingIsEmpty(*empty));
}

TEST(TicketRing, RemoveTicketComparesOnlyTheNumber)
{
    // A counter's own ring holds tickets of several services.
    auto ring = RingOf({4, 4}, 511);
    // With head 511 the two items sit at 511 and 0, so the search crosses the end of the storage.
    // Distinct SvcIdx values show which item went first.
    ring->Items[511].SvcIdx = 2;
    ring->Items[0].SvcIdx = 5;
    // The item at Head (index 511, SvcIdx 2) is taken first, even though both tickets carry the
    // same number.
    EXPECT_EQ(hall::RingRemoveTicket(4, *ring).SvcIdx, 2);
    EXPECT_EQ(hall::RingRemoveTicket(4, *ring).SvcIdx, 5);
    EXPECT_TRUE(hall::RingIsEmpty(*ring));
}

TEST(TicketRing, TicketListRunsFourDigitNumbersTogether)
{
    struct Case
    {
        const char *name;
        TicketNos numbers;
        int16_t head;
        QByteArray expected;
    };
    // Each number becomes its last four decimal digits, zero-padded, with no separators: 12 gives
    // "0012", 305 gives "0305" and 10234 gives "0234". The padding is applied to the text "-1",
    // which gives "00-1".
    const Case cases[] = {
        {"three numbers", {12, 305, 10234}, 1, "001203050234"},
        {"empty ring", {}, 1, ""},
        {"across the end of storage", {1, 2, 3}, 511, "000100020003"},
        {"the empty item's number", {-1}, 1, "00-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::RingTicketList(*RingOf(c.numbers, c.head)), c.expected);
    }
}

TEST(TicketRing, TicketListTextEndsWithACommaAndCrLf)
{
    struct Case
    {
        const char *name;
        TicketNos numbers;
        bool marked;
        QByteArray expected;
    };
    // Each full number is followed by an optional "*" and a comma, with ", " between items, then
    // CRLF after the last one. An empty ring gives no text at all, not even CRLF.
    const Case cases[] = {
        {"marked", {12, 13}, true, "12*, 13*,\r\n"},
        {"unmarked", {12, 13}, false, "12, 13,\r\n"},
        {"one ticket", {10234}, false, "10234,\r\n"},
        {"empty ring", {}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::RingTicketListText(*RingOf(c.numbers), c.marked), c.expected);
    }
}
