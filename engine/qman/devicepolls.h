// One poll of one bus unit: a counter keypad (its key), a ticket dispenser (its number data
// out, a pressed key or a printed ticket back), a dispenser that asks for each number, a
// main display (its information table when it changed). Each keeps the unit's Alive,
// Active and FailCount by its rule; only a unit that stayed silent counts as failed (a send
// the bus refused is no failure of the unit).
#pragma once

#include <cstdint>

namespace hall {

struct QueueEngine;

// Each returns true when the unit answered (RefreshDisplay: when its table went out).
bool PollCounter(QueueEngine &e, int16_t q);
bool PollPrinter(QueueEngine &e, int16_t q);
bool IssueFromPrinter(QueueEngine &e, int16_t q);
bool RefreshDisplay(QueueEngine &e, int16_t q);

} // namespace hall
