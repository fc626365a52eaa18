// The link state display the main window gives the bus port's callers.
#pragma once

#include <QByteArray>

namespace hall {

class CommStatusView
{
public:
    virtual ~CommStatusView() = default;
    // Shows the port name and the speed (an empty one leaves its panel as it was) and the
    // link picture; connected starts the one-second timer and the connect time.
    virtual void SetCommStatus(const QByteArray &portName, const QByteArray &speed,
                               bool connected) = 0;
};

} // namespace hall
