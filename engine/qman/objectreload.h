// The reload of the queue objects into a running engine after their configuration was
// edited: the hall goes on with the tickets it holds. The start and the daily renew build
// the objects afresh instead (InitQman).
#pragma once

namespace hall {

struct QueueEngine;

// Reads the switched-on Display rows with their service links into QObjects (d_Id order,
// as LoadCounters does) and keeps, for every object that stays (same d_Id), what it holds
// at run time: its rings, current ticket, poll and key state, status, operator, main
// display information. Its settings (number, name, address, type, hub, voice, services)
// come from the row. The tickets waiting in the rings of an object that went, or that is no
// counter any more, go back to their services' queues; the calls of such an object still
// waiting for the announcer are dropped (logged). Then every object's own service, the hub
// members and the scan plan are found again (all three hold object indexes), the lookups
// the running hall answers from are read again (LoadHallLookups), the scan starts a new walk, every
// client link is left to the "tables rebuilt" hook, which fires.
//
// False (logged) when the objects could not be read: nothing changed and the hook does not
// fire. When only the scan plan could not be read, the plan keeps its units at their new
// indexes (a unit that went drops out) and the result is false.
//
// Runs from a window's handler or the main loop, never inside a wait: no exchange may be
// under way with the objects it moves.
bool ReloadQObjects(QueueEngine &e);

} // namespace hall
