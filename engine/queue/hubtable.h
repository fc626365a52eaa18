// The hub member table: which counters each hub serves, and where every unit behind a hub
// is reached. Plain logic over the hall's tables.
#pragma once

#include <cstdint>

namespace hall {

struct HallTables;
struct ProgramProfile;

// Rebuilds HubTable and every object's HubIdx and HubSlot from the loaded objects; runs
// after every load of the queue objects. Every object starts with no hub (-1, -1), so no
// stale hub survives a reload. A hub takes the units whose d_Hubid is its d_id, in table
// order, at most kHubMembers; a further one is left out and logged. The units that name a
// hub get the index of the last object with that d_id (none: -1, behind no usable hub) and
// their slot among its members. The main programs: hubs are d_Type 3 and 10, their members
// the counters (d_Type 0), and the units reaching a hub counters, dispensers and main
// displays on the bus (d_Type 0, 1, 2, 5). The configuration program (anyHubMember): hubs
// are d_Type 3, every object naming one is its member and reaches it.
void SetupHubMembers(HallTables &tables, const ProgramProfile &profile);

// `hub` := the object's HubIdx; true when the object stands in that hub's row, with `slot`
// its position (0-based). False otherwise, `slot` then -1.
bool IsCounterOnHub(const HallTables &tables, int16_t objectIdx, int16_t &hub, int16_t &slot);

} // namespace hall
