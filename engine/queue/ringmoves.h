// Tickets taken out of or moved between the rings of services and counters: a ticket
// called by its number, the merge of one service's queues into another's, where a
// finished ticket's route leads, and the row IDs a rolled-back transaction takes back.
// Plain logic over the tables.
#pragma once

#include "engine/queue/ticketring.h"

#include <QByteArray>

#include <cstdint>

namespace hall {

struct HallTables;

// Takes ticket `n` out of the rings counter `q` may call it from: the normal, then the
// emergency ring of each of its services in slot order, then its own normal and emergency
// rings (tickets transferred to it). The first hit, one ticket: the oldest with that
// number in the ring searched; the empty item when none holds it.
TicketItem TakeTicketByNumber(HallTables &tables, int16_t q, int16_t n);

// Merges both rings of service `a` into those of service `b`, ordered by ticket number;
// the items keep every field and the counts are not changed. False, nothing moved and
// "Lost Ticket, no buffer!" logged, when a merged ring would not fit.
bool MoveAllTickets(HallTables &tables, int16_t a, int16_t b);

// The service number of a route chain's first hop (";NN..."), -1 when the chain does not
// start with one.
int16_t ChainHop(const QByteArray &chain);

// The service a finished ticket's route leads to: the one its first hop names; -1 when it
// goes nowhere (no chain, no ticket, or a hop no loaded service has: the ticket then
// leaves the system).
int16_t RouteService(const HallTables &tables, const TicketItem &ticket);

// The ring of service `s` a ticket with this emergency mark joins.
TicketRing &ServiceRing(HallTables &tables, int16_t s, bool emergency);

// False when the ticket's route leads to a full ring (a ticket going nowhere needs none).
bool RouteHasRoom(HallTables &tables, const TicketItem &ticket);

} // namespace hall
