// The line under the bus: bytes out, bytes in. BusPort (a serial port) is the program's;
// tests may put anything in its place. Decides nothing about frames.
#pragma once

#include <QByteArray>
#include <QObject>

namespace hall {

class BusLink : public ::QObject
{
    Q_OBJECT
public:
    using ::QObject::QObject;

    virtual bool IsOpen() const = 0;
    // Puts the bytes on the line; false when the link is closed or refused them.
    virtual bool Write(const QByteArray &bytes) = 0;

signals:
    // Every arrival of bytes, as they came.
    void BytesArrived(const QByteArray &bytes);
    // The link closed under the program (a line error, the far end gone).
    void LinkLost();
    // The link opened again after LinkLost.
    void LinkRestored();
};

} // namespace hall
