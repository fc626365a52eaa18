// The bus port's settings and port names.
#include "engine/bus/commsettings.h"

#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>

#include <cmath>

namespace hall {

namespace {

constexpr int kListedComPorts = 8;        // COM1..COM8 in every port list
constexpr qsizetype kComPrefixLength = 3; // "COM"

} // namespace

bool LoadCommSettings(const IniFile &ini, CommSettings &settings)
{
    // The value goes through a local and is stored only when the read succeeds, so a failed read
    // leaves settings.Device untouched.
    QByteArray device = settings.Device;
    if (!ini.ReadIni("Comm", "Device", device))
        return false;
    settings.Device = device;
    // Baud is read only after Device succeeded; a missing Device returns before Baud is looked at.
    QByteArray baud = settings.Baud;
    if (!ini.ReadIni("Comm", "Baud", baud))
        return false;
    settings.Baud = baud;
    return true;
}

bool SaveCommSettings(const IniFile &ini, const CommSettings &settings)
{
    ini.WriteIni("Comm", "Device", settings.Device);
    return ini.WriteIni("Comm", "Baud", settings.Baud);
}

int PortNumber(const QByteArray &device)
{
    // The first three characters are skipped without checking that they are "COM".
    const double n = LeadingNumber(device.mid(kComPrefixLength));
    // The negated test also turns away NaN, along with negatives and values of a million or more,
    // all giving 0.
    if (!(n >= 0 && n < 1'000'000))
        return 0;
    return static_cast<int>(std::floor(n));
}

bool PortDevicePath(const QByteArray &device, QString &path)
{
    // The prefix test ignores case; a bare "COM" with nothing after it falls through to the path
    // checks and fails there.
    if (device.size() > kComPrefixLength && device.left(kComPrefixLength).toUpper() == "COM") {
        const int n = PortNumber(device);
        // "COM0" or "COMx" gives 0 and is refused rather than mapping to a ttyS number below zero.
        if (n < 1)
            return false;
        // COM1 maps to /dev/ttyS0, COM3 to /dev/ttyS2.
        path = QStringLiteral("/dev/ttyS%1").arg(n - 1);
        return true;
    }
    const QString given = QFile::decodeName(device);
    // A clean path only: no "..", "." or doubled slashes that could lead out of /dev.
    if (given != QDir::cleanPath(given))
        return false;
    // More than 8 characters means a name after "/dev/tty", and no further slash keeps it directly
    // in /dev: /dev/ttyUSB0 passes, while /dev/tty alone and /dev/tty/x fail.
    if (given.startsWith(QLatin1String("/dev/tty")) && given.size() > 8 &&
        !given.mid(8).contains(QLatin1Char('/'))) {
        path = given;
        return true;
    }
    // Under these folders any depth passes, such as a name under /dev/serial/by-id/, as long as
    // something follows the folder; the cleanPath test above has already refused "..".
    for (const QLatin1String folder : {QLatin1String("/dev/serial/"), QLatin1String("/dev/pts/")}) {
        if (given.startsWith(folder) && given.size() > folder.size()) {
            path = given;
            return true;
        }
    }
    return false;
}

bool IsPortDevicePath(const QByteArray &device)
{
    QString path;
    // The COM test ignores case here too, so "com2" counts as a COM name; a path PortDevicePath
    // refuses also gives false.
    return !device.toUpper().startsWith("COM") && PortDevicePath(device, path);
}

QString PortText(const QByteArray &device, int number)
{
    if (IsPortDevicePath(device))
        return QFile::decodeName(device);
    // The digits come from `number`, not from the device name, so a COM name is shown with
    // whatever number the caller passes.
    return QStringLiteral("COM%1").arg(number);
}

int BaudRate(const QByteArray &baud)
{
    double value = 0;
    // The floor test turns away a fractional value that WholeNumber accepted, and the upper bound
    // keeps the cast within int.
    if (!WholeNumber(baud, value) || value < 1 || value > 10'000'000 || value != std::floor(value))
        return 0;
    return static_cast<int>(value);
}

QByteArray LineSettings(const QByteArray &baud)
{
    // Blanks are trimmed first: " 9600 " gives "9600,n,8,1".
    return baud.trimmed() + ",n,8,1";
}

QStringList PortListNames()
{
    QStringList names;
    // The eight COM names are listed whether or not the machine has those ports.
    for (int n = 1; n <= kListedComPorts; ++n)
        names.append(QStringLiteral("COM%1").arg(n));
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.systemLocation());
    return names;
}

QStringList BaudRateNames()
{
    return {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
            QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
            QStringLiteral("115200")};
}

int BaudRateIndex(const QByteArray &baud)
{
    // The match is on exact text after trimming, so a speed BaudRate accepts but the list lacks,
    // such as "14400", gives -1.
    return static_cast<int>(BaudRateNames().indexOf(QString::fromLatin1(baud.trimmed())));
}

} // namespace hall
