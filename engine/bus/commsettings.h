// The bus port's settings in the system INI file ([Comm] Device and Baud), the device a
// port name stands for, and the port names the windows offer. No port is opened here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hall {

class IniFile;

struct CommSettings
{
    QByteArray Device; // "COM2", or a device path such as /dev/ttyUSB0
    QByteArray Baud;   // "9600"; blanks around it are allowed
};

// Reads [Comm] Device and, when it has a value, [Comm] Baud; true only when both have one.
// What was not read stays as it was.
bool LoadCommSettings(const IniFile &ini, CommSettings &settings);
// Writes both keys; the result is that of writing Baud.
bool SaveCommSettings(const IniFile &ini, const CommSettings &settings);

// The port number of a "COMn" name: the leading number from the fourth character on
// ("COM2" gives 2, "COM12" 12, "COMx" 0).
int PortNumber(const QByteArray &device);

// The device a port name opens: "COMn" (n >= 1, any case) is /dev/ttyS(n-1); a path under
// /dev/tty*, /dev/serial/ or /dev/pts/ stands as it is. False for anything else, and for a
// path that leaves those folders ("/dev/pts/../sda").
bool PortDevicePath(const QByteArray &device, QString &path);

// A port name that is a device path ("/dev/ttyUSB0") rather than a "COMn" name, and one
// PortDevicePath opens.
bool IsPortDevicePath(const QByteArray &device);
// A port as the windows show it: a device path as it stands, else "COM" and `number`.
QString PortText(const QByteArray &device, int number);

// The speed as a number: blanks around it removed, a positive whole number; 0 when not.
int BaudRate(const QByteArray &baud);

// The line settings text the windows show: "9600,n,8,1".
QByteArray LineSettings(const QByteArray &baud);

// Port names for the windows' lists: COM1..COM8, then the serial devices of the machine.
QStringList PortListNames();
// The speeds the windows' lists offer, in order: 300 to 115200.
QStringList BaudRateNames();
// The entry of `baud` (blanks around it ignored) in BaudRateNames(); -1 when it is none.
int BaudRateIndex(const QByteArray &baud);

} // namespace hall
