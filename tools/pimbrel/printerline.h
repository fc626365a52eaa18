// The uploader's line to the printer without the port: which port [Comm] Device names, the
// caption that tells whether it opened, and what the printer's bytes mean (XON, XOFF) and
// how the receive log shows them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace hall {

class IniFile;

// The printer's pacing characters.
inline constexpr char kXon = '\x11';
inline constexpr char kXoff = '\x13';
// The line the printer takes: 38400 baud, 8N1, no flow control in the driver (the program
// itself obeys XON and XOFF).
inline constexpr int kPrinterBaud = 38400;

struct PrinterPortName
{
    // What the port opens: "COM<PortNo>", or a device path as it stands.
    QByteArray Device = "COM1";
    int16_t PortNo = 1; // 0 for a device path or a name without a number

    bool IsDevicePath() const;
    // The port as the caption and the port list show it: "COM3", or the device path.
    QString Text() const;
};

// The port of a [Comm] Device value: "COM3" (any case) is port 3, the number read from the
// fourth character on; a device path under /dev stands as it is.
PrinterPortName PrinterPortOf(const QByteArray &device);
// [Comm] Device of Corsys.ini; port 1 when it has no value.
PrinterPortName ReadPrinterPort(const IniFile &corsys);

// The main window's caption: "COM3 Opened." or "COM3 fail.".
QString PortCaption(const PrinterPortName &port, bool open);

// The receive log's line for one byte from the printer: "XON:" or "XOFF:" with the date and
// time, any other byte its code in upper-case hexadecimal without a leading zero ("1B",
// "A").
QString ReceivedByteText(char byte, const QDateTime &now);

} // namespace hall
