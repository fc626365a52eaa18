// Texts of the bus error codes.
#include "engine/bus/buserror.h"

namespace hall {

// Every named code returns inside the switch, so the fallback below is reached only by a value
// outside the listed enumerators, such as one cast from an out-of-range integer.
QString BusErrorText(BusError error)
{
    switch (error) {
    case BusError::None:
        return QStringLiteral("No error");
    case BusError::PortClosed:
        return QStringLiteral("COM port is not open");
    case BusError::Timeout:
        return QStringLiteral("No reply from the unit");
    case BusError::Busy:
        return QStringLiteral("Bus busy with another exchange");
    case BusError::NoRoute:
        return QStringLiteral("Unit behind a hub that is not on the bus");
    case BusError::PortInUse:
        return QStringLiteral("COM port used by another program!");
    case BusError::BadSpeed:
        return QStringLiteral("Invalid baud rate");
    case BusError::LinkLost:
        return QStringLiteral("COM port line error, port closed");
    }
    return QStringLiteral("Unknown bus error");
}

bool CountsAsUnitFailure(BusError error)
{
    // Every other code, None included, gives false.
    return error == BusError::Timeout;
}

} // namespace hall
