// The printer's port name, caption and received bytes.
#include "tools/pimbrel/printerline.h"

#include "engine/bus/commsettings.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"

#include <limits>

namespace hall {

namespace {

constexpr char kComPrefix[] = "COM";

} // namespace

bool PrinterPortName::IsDevicePath() const
{
    return IsPortDevicePath(Device);
}

QString PrinterPortName::Text() const
{
    return PortText(Device, PortNo);
}

PrinterPortName PrinterPortOf(const QByteArray &device)
{
    PrinterPortName port;
    // A device path is kept byte for byte and gets port number 0, so Text shows the path itself.
    if (IsPortDevicePath(device)) {
        port.Device = device;
        port.PortNo = 0;
        return port;
    }
    // A number past the port variable's range names no port.
    const int number = PortNumber(device);
    // "com3" becomes port 3 and Device "COM3", which evens out the case; a number such as 70000
    // gives port 0 and "COM0".
    port.PortNo = number > std::numeric_limits<int16_t>::max() ? 0 : int16_t(number);
    port.Device = kComPrefix + QByteArray::number(port.PortNo);
    return port;
}

PrinterPortName ReadPrinterPort(const IniFile &corsys)
{
    QByteArray device;
    // With no Device value, the default-built name is returned: COM1, port 1.
    if (!corsys.ReadIni("Comm", "Device", device))
        return {};
    return PrinterPortOf(device);
}

QString PortCaption(const PrinterPortName &port, bool open)
{
    // Port 3 gives "COM3 Opened." when open and "COM3 fail." when not.
    return port.Text() + (open ? QStringLiteral(" Opened.") : QStringLiteral(" fail."));
}

QString ReceivedByteText(char byte, const QDateTime &now)
{
    if (byte == kXon)
        return QStringLiteral("XON:") + QString::fromLatin1(FormatGeneralDate(now));
    if (byte == kXoff)
        return QStringLiteral("XOFF:") + QString::fromLatin1(FormatGeneralDate(now));
    // The uint8_t cast keeps high bytes positive, so 0xFF shows as "FF" rather than a negative
    // number, and 0x0A shows as "A".
    return QString::number(uint8_t(byte), 16).toUpper();
}

} // namespace hall
