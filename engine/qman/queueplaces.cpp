// Queue places of passed and merged tickets.
#include "engine/qman/queueplaces.h"

#include "engine/db/dbwork.h"
#include "engine/db/queueplaces.h"
#include "engine/db/ticketprocs.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ringmoves.h"
#include "engine/shared/logwriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hall {

namespace {

TicketItem &ItemAt(TicketRing &ring, int16_t offset)
{
    int16_t i = ring.Head;
    for (int16_t k = 0; k < offset; ++k)
        i = RingNextIndex(i, ring);
    return ring.Items[i];
}

// Every ticket of the ring numbered 1, 2, ... in its order; the rows to write.
std::vector<TicketOrder> Renumber(TicketRing &ring)
{
    std::vector<TicketOrder> places;
    for (int16_t k = 0; k < ring.Count; ++k) {
        TicketItem &t = ItemAt(ring, k);
        t.QueueOrder = k + 1;
        if (t.TicketDBID != 0)
            places.push_back({t.TicketDBID, t.QueueOrder});
    }
    return places;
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
    return t.QueueOrder != 0 ? t.QueueOrder : t.TicketDBID;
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
    std::vector<TicketOrder> renumbered;
    if (std::isnan(place))
        renumbered = Renumber(ring);
    else
        t.QueueOrder = place;
    if (t.TicketDBID == 0)
        return;
    TicketSetWaiting(e.db, t.TicketDBID);
    TicketSetPlace(e.db, t.TicketDBID, t.Passes, queueId, t.QueueOrder);
    if (!renumbered.empty())
        TicketsSetOrder(e.db, -1, renumbered);
}

bool MoveServiceTickets(QueueEngine &e, int16_t a, int16_t b)
{
    if (a == b)
        return true;
    if (!MoveAllTickets(e.tables, a, b))
        return false;
    QService &into = e.tables.QServices[b];
    DbWork work(e.db, "MoveAllTickets");
    TicketsSetOrder(e.db, into.q_Id, Renumber(into.NormalQ));
    TicketsSetOrder(e.db, into.q_Id, Renumber(into.EmergencyQ));
    if (!work.Commit())
        AddLog("MoveAllTickets: the move is not stored; a restart finds the tickets in the "
               "queues they left",
               16);
    return true;
}

} // namespace hall
