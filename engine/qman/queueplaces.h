// Keeping the database told where waiting tickets stand, for the moves that do not put a
// ticket with a new row at the end of a queue: a pass (back in behind the first
// PassPosition tickets) and the merge of one service's queues into another's.
//
// A ticket's place is a number that orders its queue (rData.QueueOrder, TicketItem's
// QueueOrder; 0 in memory and null in the row mean its ID). Every place stays below the
// next row's ID, so a ticket joining the end with a new row needs no place of its own: a
// place between two neighbours is their middle, one behind the last stays below the next
// whole number, and when the middle cannot be told from a neighbour (about fifty passes
// into one gap, or a neighbour whose row still waits for the database and so has no ID
// yet) the whole queue is numbered afresh from 1.
//
// The places are recorded as ticket events (engine/qman/ticketrecords.h): while the
// database cannot write they wait, journalled, with the rest of the ticket work, and a
// ticket whose row waits is named by its placeholder until its row is written.
#pragma once

#include <cstdint>

namespace hall {

struct QueueEngine;
struct TicketItem;
struct TicketRing;

// The place of a ticket in its queue: its QueueOrder, or its TicketDBID while that is 0
// (NaN while the ID is a placeholder).
double QueuePlace(const TicketItem &t);

// The ticket RingInsertAt has just put into `ring` at `position` (a passed ticket, in the
// normal queue of the service with q_Id `queueId`) gets its place between its neighbours,
// and its row the place, the service, its pass count and "waits again" (TicketSetWaiting),
// with the places of a queue numbered afresh, in one batch (inside the key's).
void StorePassedTicket(QueueEngine &e, TicketRing &ring, int16_t position, int32_t queueId);

// MoveAllTickets of service `a` into `b`, recorded as one batch (one transaction): every
// ticket then in `b`'s queues waits there after a restart too, in the merged order. False
// when the merge did not fit (nothing moved, logged); a write that fails is logged and the
// move waits, journalled, for the database like any ticket work. A passed ticket
// among them comes back after a restart as a ticket of `b`, where it waits (its row keeps
// one service for it).
bool MoveServiceTickets(QueueEngine &e, int16_t a, int16_t b);

} // namespace hall
