// Which ticket a counter calls next. The counter's services form priority levels in
// q_priority order: the first service with a waiting ticket fixes the level; within it the
// oldest emergency head wins, else the oldest normal head; the counter's own rings (tickets
// transferred to it) are weighed against the chosen service's. Plain logic.
#pragma once

#include "engine/queue/ticketring.h"

#include <cstdint>

namespace hall {

struct HallTables;

// The service counter `q` serves next, -1 when none of its services has a waiting ticket.
// Ties of issue time go to the earlier service slot.
int16_t ChooseService(const HallTables &tables, int16_t q);

// Takes the ticket counter `q` calls next out of its ring: emergency tickets of the chosen
// service or of the counter itself first, the older head winning (the service's on a tie),
// then the normal ones the same way. The empty item (TicketNo -1, SvcIdx 63) when nothing
// waits.
TicketItem GetNextTicket(HallTables &tables, int16_t q);

} // namespace hall
