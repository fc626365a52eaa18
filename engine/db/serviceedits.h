// The statements of the windows of the running hall on the Queue table: the delay and the
// weight of every service at once, and a service's new-ticket switch. Each routine is one
// transaction with bound values; false means nothing changed (the reason is logged).
#pragma once

#include <cstdint>

namespace hall {

class Database;

// Every service gets delay `delay` / weight `weight` (nothing in the hall reads them).
bool SetAllServiceDelays(Database &db, int16_t delay);
bool SetAllServiceWeights(Database &db, int16_t weight);

// Writes service `qId`'s new-ticket switch: q_disablenewticket 0 when it accepts new
// tickets, 1 when it refuses them. A service no longer in the table is no failure (the
// running engine holds the switch; the row only keeps it for the next load).
bool SetServiceIssueEnabled(Database &db, int32_t qId, bool enabled);

} // namespace hall
