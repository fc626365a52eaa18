// Queue places of passed and merged tickets.
#include "engine/qman/queueplaces.h"

#include "engine/qman/engine.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ringmoves.h"
#include "engine/shared/logwriter.h"

#include <algorithm>
#include <cmath>

namespace hall {

namespace {

TicketItem &ItemAt(TicketRing &ring, int16_t offset)
{
    int16_t i = ring.Head;
    for (int16_t k = 0; k < offset; ++k)
        i = RingNextIndex(i, ring);
    return ring.Items[i];
}

// Every ticket of the ring numbered 1, 2, ... in its order, except `skip`; each place is
// recorded (with `queueId`, see RecordPlace).
void Renumber(QueueEngine &e, TicketRing &ring, int32_t queueId, const TicketItem *skip = nullptr)
{
    for (int16_t k = 0; k < ring.Count; ++k) {
        TicketItem &t = ItemAt(ring, k);
        t.QueueOrder = k + 1;
        if (t.TicketDBID != 0 && &t != skip)
            RecordPlace(e, t.TicketDBID, t.QueueOrder, queueId);
    }
}

// A place strictly between `before` and `after`; NaN when the two are too close (or out of
// order) for one.
double Between(double before, double after)
{
    const double middle = before + (after - before) / 2;
    return before < middle && middle < after ? middle : std::nan("");
}

} // namespace

double QueuePlace(const TicketItem &t)
{
    if (t.QueueOrder != 0)
        return t.QueueOrder;
    // A row that waits for the database gets its ID, above every stored one, when it is
    // written: its place cannot be told yet.
    return t.TicketDBID >= 0 ? double(t.TicketDBID) : std::nan("");
}

void StorePassedTicket(QueueEngine &e, TicketRing &ring, int16_t position, int32_t queueId)
{
    if (RingIsEmpty(ring))
        return;
    // Where RingInsertAt put it: behind the first `position` tickets, or first, or last.
    const int16_t at = position <= 0 ? 0 : std::min<int16_t>(position, ring.Count - 1);
    TicketItem &t = ItemAt(ring, at);
    double place = QueuePlace(t);
    if (at > 0 && at + 1 < ring.Count) {
        place = Between(QueuePlace(ItemAt(ring, at - 1)), QueuePlace(ItemAt(ring, at + 1)));
    } else if (at > 0) {
        // Last: behind its neighbour, below the next whole number (the next row's ID).
        const double before = QueuePlace(ItemAt(ring, at - 1));
        place = Between(before, std::floor(before) + 1);
    } else if (ring.Count > 1) {
        place = Between(0, QueuePlace(ItemAt(ring, 1)));
    }
    TicketRecordBatch batch(e);
    const bool renumber = std::isnan(place);
    if (renumber)
        t.QueueOrder = at + 1;
    else
        t.QueueOrder = place;
    if (t.TicketDBID != 0)
        RecordWaiting(e, t.TicketDBID, t.Passes, queueId, t.QueueOrder);
    if (renumber)
        Renumber(e, ring, -1, &t);
}

bool MoveServiceTickets(QueueEngine &e, int16_t a, int16_t b)
{
    if (a == b)
        return true;
    if (!MoveAllTickets(e.tables, a, b))
        return false;
    QService &into = e.tables.QServices[b];
    TicketRecordBatch batch(e);
    Renumber(e, into.NormalQ, into.q_Id);
    Renumber(e, into.EmergencyQ, into.q_Id);
    if (!batch.Commit())
        AddLog("MoveAllTickets: the move waits for the database with the other ticket work",
               LogStyle::Information);
    return true;
}

} // namespace hall
