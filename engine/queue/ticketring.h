// The ticket record and the bounded ring every ticket queue is made of. Plain values of
// fixed size: a ring lives in place inside its owner and never allocates per ticket.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace hall {

// One ticket. A default item is all zero (but counted nowhere), which in a counter's
// current-ticket slot means "no ticket"; ring operations that have nothing return
// EmptyTicketItem() instead.
struct TicketItem
{
    int16_t TicketNo = 0;   // number shown and announced; -1 in the empty item
    int16_t SvcIdx = 0;     // index in QServices; in AnnounceRing the calling QObjects index
    int32_t TicketDBID = 0; // row of the ticket in rData
    int16_t ByNumber = 0;   // 0 ordinary choice, 1 taken out by its number, 2 number in no queue
    float IssueTime = 0.0f; // seconds of the day it joined its present queue
    uint8_t Passes = 0;     // times passed (customer did not come)
    QByteArray Chain;       // further services, ";NN" each; empty when none is left
    bool Emergency = false;
    // Its place in its queue as rData keeps it for a restart (QueueOrder): 0 while that is
    // its TicketDBID, the place of every ticket that joined the end with a new row.
    double QueueOrder = 0;
    // The service whose waiting counts hold it (CountingService of its row): its first call
    // is counted there. -1: none.
    int16_t CountedIn = -1;
    // The QObjects index of the counter that called it last, whose count of tickets called
    // (CountServed) holds it, as its row's DisplayId does. -1: none.
    int16_t CalledAt = -1;

    friend bool operator==(const TicketItem &, const TicketItem &) = default;
};

// What a ring operation returns when it has no ticket: TicketNo -1, the rest zero.
TicketItem EmptyTicketItem();

constexpr int16_t kRingCapacity = 512;

// A FIFO of at most kRingCapacity tickets. Enqueue advances Tail before writing, so a fresh
// ring (Head 1, Tail 0) takes its first item at index 1. Slots outside the live range keep
// whatever they last held: only Head and Count say what is live.
struct TicketRing
{
    int16_t Capacity = kRingCapacity;
    int16_t Head = 1;  // oldest item
    int16_t Tail = 0;  // newest item
    int16_t Count = 0; // 0 to Capacity
    std::array<TicketItem, kRingCapacity> Items;

    friend bool operator==(const TicketRing &, const TicketRing &) = default;
};

void RingInit(TicketRing &ring);
bool RingIsEmpty(const TicketRing &ring);
bool RingIsFull(const TicketRing &ring);
int16_t RingNextIndex(int16_t index, const TicketRing &ring);

// False, and the ring unchanged, when it is full.
bool RingEnqueue(const TicketItem &item, TicketRing &ring);
TicketItem RingPeek(const TicketRing &ring);
TicketItem RingDequeue(TicketRing &ring);

// Puts the item after the first `position` items (first for 0 or less, last when fewer
// are held). Returns the item now standing before it (all zero when it went first), or
// EmptyTicketItem() with the ring unchanged when the ring is full.
TicketItem RingInsertAt(const TicketItem &item, TicketRing &ring, int16_t position);

// Takes out the first item from the head with this TicketNo (the oldest: with series per
// service two services sharing a queue both issue the same numbers, and each customer
// must stay in line), keeping the others' order; returns it, or EmptyTicketItem() when
// none matched.
TicketItem RingRemoveTicket(int16_t ticketNo, TicketRing &ring);

// Each TicketNo as four digits (the last four of "0000" + the number), run together.
QByteArray RingTicketList(const TicketRing &ring);

// "12, 13," (or "12*, 13*," when marked) followed by CR LF; empty for an empty ring.
QByteArray RingTicketListText(const TicketRing &ring, bool marked);

// The item AnnounceRing carries for one call: the number called, the QObjects index of
// the counter that called it, and whether it is announced as an emergency.
TicketItem MakeAnnounceItem(int16_t ticketNo, int16_t objectIdx, bool emergency);

} // namespace hall
