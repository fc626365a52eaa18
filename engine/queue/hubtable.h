// The hub member table: which counters each hub serves, and where every unit behind a hub
// is reached. Plain logic over the hall's tables.
#pragma once

#include <cstdint>

namespace hall {

struct HallTables;

// Rebuilds HubTable and every object's HubIdx and HubSlot from the loaded objects; runs
// after every load of the queue objects. Every object starts with no hub (-1, -1), so no
// stale hub survives a reload. A hub (d_Type 3 or 10) takes the counters (d_Type 0) whose
// d_Hubid is its d_id, in table order, at most kHubMembers; a further counter is left out
// and logged. Counters, dispensers and main displays on the bus (d_Type 0, 1, 2, 5) with a
// d_Hubid get the index of the object with that d_id (none: -1, behind no usable hub);
// only counters get a slot.
void SetupHubMembers(HallTables &tables);

// `hub` := the object's HubIdx; true when the object stands in that hub's row, with `slot`
// its position (0-based). False otherwise, `slot` then -1.
bool IsCounterOnHub(const HallTables &tables, int16_t objectIdx, int16_t &hub, int16_t &slot);

} // namespace hall
