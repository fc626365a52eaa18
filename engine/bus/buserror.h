// Why a bus routine failed, for callers that need more than its bool, with fixed texts.
#pragma once

#include <QString>

namespace hall {

enum class BusError {
    None,
    PortClosed, // the bus port is not open: nothing was sent
    Timeout,    // no reply with a good checksum from the unit before the time-out, in any attempt
    Busy,       // started inside a wait: refused, nothing sent (post it with Bus::RunWhenFree)
    NoRoute,    // the unit sits behind a hub that is not on the bus
    PortInUse,  // the port name is refused, or the port cannot be opened
    BadSpeed,   // the speed is not a positive whole number
    LinkLost,   // the port reported a line error and was closed
};

// The fixed English text of each code; PortInUse is the message the windows show.
QString BusErrorText(BusError error);

// True only for a failure that says the unit itself did not answer (Timeout). The pollers
// count these, and only these, towards a unit's failures (FailCount, MaxTxFail): a send
// refused, a closed port or a lost link says nothing about the unit, and counting it would
// mark live units dead.
bool CountsAsUnitFailure(BusError error);

} // namespace hall
