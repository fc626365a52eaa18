// Why a bus routine failed, for callers that need more than its bool, with fixed texts.
#pragma once

#include <QString>

namespace hall {

enum class BusError {
    None,
    PortClosed, // the bus port is not open: nothing was sent
    NoReply,    // no reply with a good checksum before the time-out, in any attempt
    Busy,       // an exchange is waiting: a nested send is refused (use Bus::RunWhenFree)
    NoRoute,    // the unit sits behind a hub that is not on the bus
    PortInUse,  // the port name is refused, or the port cannot be opened
    BadSpeed,   // the speed is not a positive whole number
    LinkLost,   // the port reported a line error and was closed
};

// The fixed English text of each code; PortInUse is the message the windows show.
QString BusErrorText(BusError error);

} // namespace hall
