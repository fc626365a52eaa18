// The grouping of a store's changes to existing rows: every event but a new row's, folded
// into what it leaves in its row or display, written a few statements a store. Runs inside
// the store's work (engine/journal/ticketstore.h); no transaction of its own.
#pragma once

#include "engine/journal/workjournal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hall {

class DbWork;

// Each statement's values stay well inside either engine's limit of bound values.
inline constexpr size_t kMostRowsAStatement = 300;

// Applies `changes` (events other than new rows, in order) with a bounded number of
// statements: each row's and each display's events folded into what they leave (a unit's
// status and offered number as its last), the rows grouped by the columns written. `rowOf`
// gives a ticket's row ID (0: the ticket has no row). A row or display that is not there is
// the event's own fault, not the database's: it is logged and passed over, so it never
// holds up the work behind it. `typed`: PostgreSQL, whose lists of values need their types.
void ApplyChanges(DbWork &work, bool typed, const std::vector<const TicketEvent *> &changes,
                  const std::function<int32_t(int32_t)> &rowOf);

} // namespace hall
