// The tests of the bus diagnostics window, one routine per button: what each sends to
// which unit through the bus control, and the message it gives. The window passes the
// texts of its boxes and shows the message; no widget here.
#pragma once

#include "engine/bus/busframe.h"

#include <QByteArray>
#include <QString>

namespace hall {

class Clock;
class QComm;

// The icon of a message box.
enum class DiagIcon { Plain, Information, Exclamation, Critical, Question };

// What a button shows afterwards; nothing when `shown` is false.
struct DiagMessage
{
    bool shown = false;
    DiagIcon icon = DiagIcon::Plain;
    QString text;

    static DiagMessage None() { return {}; }
    static DiagMessage Show(DiagIcon icon, QString text) { return {true, icon, std::move(text)}; }
};

// The numbers typed into the address, hub and sub boxes: a unit's character on the bus is
// the number + 48, so 207 is the highest a byte holds.
inline constexpr int kMaxBoxNumber = 255 - kAddressBase;
// "HUB Q" sends N pairs of bytes; the frame's length field holds 2 N + 1 only up to 255.
inline constexpr int kMaxHubQueryCount = 127;

// True for a whole decimal number 0..kMaxBoxNumber, blanks around it allowed.
bool ParseBoxNumber(const QString &text, int &value);

// The data of "HUB Q": n times the bytes 0x11 0x00, escaped; empty for n of 0 or less.
QByteArray buildHUBRQTFrame(int n);

// The five lines of "Printer Status?" from a printer's answer (STX at position 1, the
// status characters from position 7 on); a missing character reads as not "1".
QString PrinterStatusText(const QByteArray &reply);

class DiagCommands
{
public:
    // Both must outlive this object; `clock` gives the date and time sent to the units.
    DiagCommands(QComm &comm, const Clock &clock) : m_comm(comm), m_clock(clock) {}

    // `addressText` is the address box as typed: empty refuses "Test Connect" and
    // "Test Extend", and is address 0 for the buttons that send to the selected address.
    DiagMessage TestConnect(const QString &addressText);
    DiagMessage TestExtend(const QString &addressText);
    DiagMessage GetKey();
    // `number`: the "Number" option is chosen, else "Message".
    DiagMessage Display(const QString &addressText, bool number, const QString &text);
    DiagMessage PrintTest(const QString &addressText);
    DiagMessage PrinterStatus(const QString &addressText);
    DiagMessage PrinterReset(const QString &addressText);
    // `lines`: the main display's line count (3, 6 or 9).
    DiagMessage SetMainDisplay(const QString &addressText, int lines, const QString &pattern);
    DiagMessage RBroad();
    DiagMessage UBroad();

    DiagMessage TestConnectHub(const QString &hubText);
    DiagMessage DumpHub(const QString &hubText);
    DiagMessage TestConnectSub(const QString &hubText, const QString &subText);
    DiagMessage TestSubEx(const QString &hubText, const QString &subText);
    DiagMessage HubQ(const QString &hubText, const QString &countText);
    DiagMessage DisableScan(const QString &hubText);
    DiagMessage EnableScan(const QString &hubText);

private:
    bool Send(int address, char letter, const QByteArray &data, QByteArray &reply);
    bool Send(int address, char letter, const QByteArray &data);

    QComm &m_comm;
    const Clock &m_clock;
};

} // namespace hall
