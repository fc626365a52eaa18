// Ring operations over TicketRing. No I/O and no event pumping: each operation runs to its
// end, so a handler that runs nested inside a wait never sees a ring half rebuilt.
#include "engine/queue/ticketring.h"

#include <utility>

namespace hall {

TicketItem EmptyTicketItem()
{
    TicketItem item;
    item.TicketNo = -1;
    return item;
}

void RingInit(TicketRing &ring)
{
    ring.Capacity = kRingCapacity;
    ring.Count = 0;
    ring.Head = 1;
    ring.Tail = 0;
}

bool RingIsEmpty(const TicketRing &ring)
{
    return ring.Count == 0;
}

bool RingIsFull(const TicketRing &ring)
{
    return ring.Count == ring.Capacity;
}

int16_t RingNextIndex(int16_t index, const TicketRing &ring)
{
    const int next = index + 1;
    return next == ring.Capacity ? int16_t(0) : static_cast<int16_t>(next);
}

bool RingEnqueue(const TicketItem &item, TicketRing &ring)
{
    if (RingIsFull(ring))
        return false;
    ++ring.Count;
    ring.Tail = RingNextIndex(ring.Tail, ring);
    ring.Items[ring.Tail] = item;
    return true;
}

TicketItem RingPeek(const TicketRing &ring)
{
    if (RingIsEmpty(ring))
        return EmptyTicketItem();
    return ring.Items[ring.Head];
}

TicketItem RingDequeue(TicketRing &ring)
{
    if (RingIsEmpty(ring))
        return EmptyTicketItem();
    --ring.Count;
    TicketItem item = ring.Items[ring.Head];
    ring.Head = RingNextIndex(ring.Head, ring);
    return item;
}

// Insert and remove rebuild the ring through a fresh one and move everything back, so the
// ring ends with its indexes advanced by the number of items it held before.
TicketItem RingInsertAt(const TicketItem &item, TicketRing &ring, int16_t position)
{
    if (RingIsFull(ring))
        return EmptyTicketItem();
    TicketRing temp;
    for (int moved = 0; moved < position && !RingIsEmpty(ring); ++moved)
        RingEnqueue(RingDequeue(ring), temp);
    // A fresh ring's slot 0 is all zero, which is the answer when nothing went before.
    const TicketItem before = temp.Items[temp.Tail];
    RingEnqueue(item, temp);
    while (!RingIsEmpty(ring))
        RingEnqueue(RingDequeue(ring), temp);
    while (!RingIsEmpty(temp))
        RingEnqueue(RingDequeue(temp), ring);
    return before;
}

TicketItem RingRemoveTicket(int16_t ticketNo, TicketRing &ring)
{
    TicketItem removed = EmptyTicketItem();
    TicketRing temp;
    while (!RingIsEmpty(ring)) {
        TicketItem item = RingDequeue(ring);
        if (item.TicketNo == ticketNo && removed.TicketNo == -1)
            removed = std::move(item);
        else
            RingEnqueue(item, temp);
    }
    while (!RingIsEmpty(temp))
        RingEnqueue(RingDequeue(temp), ring);
    return removed;
}

QByteArray RingTicketList(const TicketRing &ring)
{
    QByteArray list;
    list.reserve(ring.Count * 4);
    int16_t i = ring.Head;
    for (int n = 0; n < ring.Count; ++n) {
        list.append(("0000" + QByteArray::number(ring.Items[i].TicketNo)).right(4));
        i = RingNextIndex(i, ring);
    }
    return list;
}

QByteArray RingTicketListText(const TicketRing &ring, bool marked)
{
    if (RingIsEmpty(ring))
        return {};
    QByteArray text;
    int16_t i = ring.Head;
    for (int n = 0; n < ring.Count; ++n) {
        text.append(QByteArray::number(ring.Items[i].TicketNo));
        if (marked)
            text.append('*');
        text.append(", ");
        i = RingNextIndex(i, ring);
    }
    text.chop(1);
    text.append("\r\n");
    return text;
}

TicketItem MakeAnnounceItem(int16_t ticketNo, int16_t objectIdx, bool emergency)
{
    TicketItem item;
    item.TicketNo = ticketNo;
    item.SvcIdx = objectIdx;
    item.Emergency = emergency;
    return item;
}

} // namespace hall
