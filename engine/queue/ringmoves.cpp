// Taking and moving tickets between rings.
#include "engine/queue/ringmoves.h"

#include "engine/queue/halltables.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/logwriter.h"

#include <utility>

namespace hall {

namespace {

// Hop digits sit after the first character, which is skipped without checking it is a ";".
constexpr qsizetype kHopStart = 1; // after the ";"
constexpr qsizetype kHopDigits = 2;

// A miss shows as TicketNo -1 and leaves `found` untouched, so callers can chain tries with ||.
bool TakeFrom(TicketRing &ring, int16_t n, TicketItem &found)
{
    TicketItem item = RingRemoveTicket(n, ring);
    if (item.TicketNo == -1)
        return false;
    found = std::move(item);
    return true;
}

// An empty ring reads as -1, below every real head.
int16_t HeadNumber(const TicketRing &ring)
{
    return RingIsEmpty(ring) ? int16_t{-1} : RingPeek(ring).TicketNo;
}

// One merge of the Part's rule: the smaller head first, a head below 1 of `from` last.
void Merge(TicketRing &from, TicketRing &into)
{
    TicketRing merged;
    for (;;) {
        const int16_t x = HeadNumber(from);
        const int16_t y = HeadNumber(into);
        // Ends only when both heads are negative, normally both rings empty.
        if (x < 0 && y < 0)
            break;
        // Heads 5 in `from` and 3 in `into` take 3 first. A `from` head below 1 yields to `into`
        // until `into` is empty (y -1), then is taken.
        if ((x >= y || x < 1) && y >= 0)
            RingEnqueue(RingDequeue(into), merged);
        else
            RingEnqueue(RingDequeue(from), merged);
    }
    // Copied back so the result lives in `into`, with `from` left drained.
    while (!RingIsEmpty(merged))
        RingEnqueue(RingDequeue(merged), into);
}

} // namespace

TicketItem TakeTicketByNumber(HallTables &tables, int16_t q, int16_t n)
{
    hall::QObject &counter = tables.QObjects[q];
    TicketItem found;
    for (int16_t i = 0; i < counter.SvcCount && i < kMaxServiceLinks; ++i) {
        QService &service = tables.QServices[counter.SvcList[i]];
        if (TakeFrom(service.NormalQ, n, found) || TakeFrom(service.EmergencyQ, n, found))
            return found;
    }
    // Tickets transferred to this counter: called by number they must leave its own rings,
    // or they would be booked twice and called again later.
    if (TakeFrom(counter.NormalQ, n, found) || TakeFrom(counter.EmergencyQ, n, found))
        return found;
    return EmptyTicketItem();
}

bool MoveAllTickets(HallTables &tables, int16_t a, int16_t b)
{
    QService &from = tables.QServices[a];
    QService &into = tables.QServices[b];
    // The same service is success with nothing to merge.
    if (a == b)
        return true;
    // Both sums are checked before any dequeue, so a refusal moves nothing.
    if (from.NormalQ.Count + into.NormalQ.Count > kRingCapacity ||
        from.EmergencyQ.Count + into.EmergencyQ.Count > kRingCapacity) {
        AddLog("Lost Ticket, no buffer!", LogStyle::Error);
        return false;
    }
    Merge(from.NormalQ, into.NormalQ);
    Merge(from.EmergencyQ, into.EmergencyQ);
    return true;
}

int16_t ChainHop(const QByteArray &chain)
{
    const QByteArray hop = chain.mid(kHopStart, kHopDigits);
    // A chain of one character gives an empty hop; ";7" gives "7", read as 7.
    if (hop.isEmpty())
        return -1;
    for (char c : hop)
        if (c < '0' || c > '9')
            return -1;
    // ";07;12" gives "07", so 7; a non-digit such as ";A1" gave -1 above.
    return static_cast<int16_t>(hop.toInt());
}

int16_t RouteService(const HallTables &tables, const TicketItem &ticket)
{
    // No route when the chain is empty or the ticket number is below 1.
    if (ticket.Chain.isEmpty() || ticket.TicketNo < 1)
        return -1;
    const int16_t hop = ChainHop(ticket.Chain);
    return hop < 0 ? int16_t{-1} : FindServiceByNumber(tables, hop);
}

TicketRing &ServiceRing(HallTables &tables, int16_t s, bool emergency)
{
    QService &service = tables.QServices[s];
    return emergency ? service.EmergencyQ : service.NormalQ;
}

bool RouteHasRoom(HallTables &tables, const TicketItem &ticket)
{
    const int16_t s = RouteService(tables, ticket);
    // A ticket going nowhere (-1) always has room.
    return s == -1 || !RingIsFull(ServiceRing(tables, s, ticket.Emergency));
}

} // namespace hall
