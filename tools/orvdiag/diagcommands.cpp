// The tests of the bus diagnostics window.
#include "tools/orvdiag/diagcommands.h"

#include "engine/bus/unitclock.h"
#include "engine/qman/devicetest.h"
#include "engine/shared/convert.h"
#include "tools/orvdiag/qcomm.h"

#include <cmath>

namespace hall {

namespace {

constexpr char kHubQueryByte = '\x11';
constexpr char kHubQueryPad = '\x00';
constexpr qsizetype kNumberDigits = 4; // "Display" with "Number": the last four digits
constexpr int kPatternPerLine = 7;     // "Set Main Display": characters per display line

QString Number(int value)
{
    return QString::number(value);
}

// Window text goes to the units as the bytes the technician typed.
QByteArray TypedBytes(const QString &text)
{
    return text.toLatin1();
}

DiagMessage Refused(const char *box)
{
    return DiagMessage::Show(
        DiagIcon::Exclamation,
        QLatin1String(box) + QStringLiteral(" must be a number from 0 to %1!").arg(kMaxBoxNumber));
}

// What an empty address box means: address 0 (the buttons that send to the selected
// address), or a refusal ("Test Connect", "Test Extend").
enum class EmptyAddress { IsZero, Refused };

// Runs `test` with the number in the address box, or gives the refusal of its text.
template <typename Test> DiagMessage WithAddress(const QString &text, EmptyAddress empty, Test test)
{
    // Only a truly empty text is refused here. Text made only of blanks passes this check, trims
    // to nothing below and runs the test with address 0.
    if (text.isEmpty() && empty == EmptyAddress::Refused)
        return DiagMessage::Show(DiagIcon::Exclamation, QStringLiteral("Enter Address!"));
    int address = 0;
    // Non-blank text must parse. A failed parse leaves address at 0 and returns the refusal
    // without running the test, so nothing is sent.
    if (!text.trimmed().isEmpty() && !ParseBoxNumber(text, address))
        return Refused("Address");
    return test(address);
}

// Runs `test` with the hub number, or gives the refusal of the hub box's text.
template <typename Test> DiagMessage WithHub(const QString &hubText, Test test)
{
    int hub = 0;
    // Unlike the address box, an empty or blank hub text is refused because ParseBoxNumber rejects
    // it. The placeholder "cboHub" the window starts with is refused the same way.
    if (!ParseBoxNumber(hubText, hub))
        return Refused("Hub Address");
    return test(hub);
}

template <typename Test>
DiagMessage WithHubAndSub(const QString &hubText, const QString &subText, Test test)
{
    // The hub is checked first, so when both boxes are bad only the Hub Address refusal shows.
    // Capturing by reference is enough because the lambda runs before WithHub returns.
    return WithHub(hubText, [&](int hub) {
        int sub = 0;
        if (!ParseBoxNumber(subText, sub))
            return Refused("Sub Address");
        return test(hub, sub);
    });
}

DiagMessage AddressResult(int address, bool ok)
{
    return ok ? DiagMessage::Show(DiagIcon::Information, QStringLiteral("Address #") +
                                                             Number(address) +
                                                             QStringLiteral(" OK."))
              : DiagMessage::Show(DiagIcon::Exclamation, QStringLiteral("Address #") +
                                                             Number(address) +
                                                             QStringLiteral(" Fail."));
}

QByteArray SubCharacter(int sub)
{
    // One byte: the sub number offset by kAddressBase, as the unit addresses are. Sub 5 gives the
    // byte value 53, and ParseBoxNumber's 0..207 keeps the sum within a byte.
    return QByteArray(1, static_cast<char>(sub + kAddressBase));
}

DiagMessage Sent(bool ok)
{
    // Both outcomes use the plain icon, so only the text tells success from failure.
    return DiagMessage::Show(DiagIcon::Plain, ok ? QStringLiteral("Command sent.")
                                                 : QStringLiteral("Command send error."));
}

} // namespace

// After trimming, accepts at most three ASCII digits, then checks the range. " 42 " gives 42;
// "208" fails as too large, "1000" as too long, and "-1" and "4a" fail the digit test. On failure
// value is left as it was.
bool ParseBoxNumber(const QString &text, int &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 3)
        return false;
    for (QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int number = trimmed.toInt();
    if (number > kMaxBoxNumber)
        return false;
    value = number;
    return true;
}

// Appends n pairs of kHubQueryByte and kHubQueryPad, so n = 3 gives six bytes before EscapeMsg. An
// n of 0 or less skips the loop and escapes an empty array.
QByteArray buildHUBRQTFrame(int n)
{
    QByteArray data;
    for (int i = 0; i < n; ++i) {
        data.append(kHubQueryByte);
        data.append(kHubQueryPad);
    }
    return EscapeMsg(data);
}

QString PrinterStatusText(const QByteArray &reply)
{
    return DispenserStatusReport(reply, false);
}

// Every test sends through here. The unit's address, command letter and data go to the bus
// control, and its bool result is the test's success.
bool DiagCommands::Send(int address, char letter, const QByteArray &data, QByteArray &reply)
{
    return m_comm.SendCommand(address, letter, data, reply);
}

bool DiagCommands::Send(int address, char letter, const QByteArray &data)
{
    // Used for commands whose answer is not read; the reply is discarded.
    QByteArray reply;
    return Send(address, letter, data, reply);
}

DiagMessage DiagCommands::TestConnect(const QString &addressText)
{
    return WithAddress(addressText, EmptyAddress::Refused, [this](int address) {
        // Sends 'P' with no data; the result only shows whether the control reports success.
        return AddressResult(address, Send(address, 'P', {}));
    });
}

DiagMessage DiagCommands::TestExtend(const QString &addressText)
{
    return WithAddress(addressText, EmptyAddress::Refused, [this](int address) {
        QByteArray reply;
        // SendCommandX returns a code rather than a bool, which lets kLoopedBack be told apart
        // from kAnswered.
        const int16_t result = m_comm.SendCommandX(address, 'P', "!Loop!", reply);
        if (result == QComm::kLoopedBack)
            return DiagMessage::Show(DiagIcon::Critical,
                                     QStringLiteral("Test Address #") + Number(address) +
                                         QStringLiteral(", data seem to be loopback!"));
        // Any code other than kAnswered, apart from the kLoopedBack case above, is shown as a
        // failure.
        return AddressResult(address, result == QComm::kAnswered);
    });
}

DiagMessage DiagCommands::GetKey()
{
    // Sends nothing to any unit; the button only reports this text.
    return DiagMessage::Show(DiagIcon::Plain, QStringLiteral("Not implement"));
}

DiagMessage DiagCommands::Display(const QString &addressText, bool number, const QString &text)
{
    return WithAddress(addressText, EmptyAddress::IsZero, [&](int address) {
        // Number mode left-pads with zeros and keeps the last kNumberDigits bytes: "12" becomes
        // "0012", "12345" becomes "2345", and empty text becomes "0000". Message mode sends the
        // typed bytes unchanged with 'I'.
        const bool ok = number
                            ? Send(address, 'H', ("0000" + TypedBytes(text)).right(kNumberDigits))
                            : Send(address, 'I', TypedBytes(text));
        return ok ? DiagMessage::Show(DiagIcon::Information, QStringLiteral("OK."))
                  : DiagMessage::Show(DiagIcon::Exclamation, QStringLiteral("Fail."));
    });
}

DiagMessage DiagCommands::PrintTest(const QString &addressText)
{
    return WithAddress(addressText, EmptyAddress::IsZero,
                       [this](int address) { return Sent(Send(address, 'W', {})); });
}

DiagMessage DiagCommands::PrinterStatus(const QString &addressText)
{
    return WithAddress(addressText, EmptyAddress::IsZero, [this](int address) {
        QByteArray reply;
        // The reply to 'P' is read as the printer's status. A failed send parses nothing and
        // reports the printer as not connected.
        if (Send(address, 'P', {}, reply))
            return DiagMessage::Show(DiagIcon::Information, PrinterStatusText(reply));
        return DiagMessage::Show(DiagIcon::Exclamation, QStringLiteral("Printer #") +
                                                            Number(address) +
                                                            QStringLiteral(" Not connected!"));
    });
}

DiagMessage DiagCommands::PrinterReset(const QString &addressText)
{
    // The 'I' data is the current date and time from m_clock, read once per click.
    return WithAddress(addressText, EmptyAddress::IsZero,
                       [this](int address) { return Sent(Send(address, 'I', clock7(m_clock))); });
}

DiagMessage DiagCommands::SetMainDisplay(const QString &addressText, int lines,
                                         const QString &pattern)
{
    // Checked before the address, so an empty pattern is refused even when the address box is also
    // bad.
    if (pattern.isEmpty())
        return DiagMessage::Show(DiagIcon::Exclamation, QStringLiteral("Enter Pattern!"));
    return WithAddress(addressText, EmptyAddress::IsZero, [&](int address) {
        // Only the first character of the pattern is used, repeated kPatternPerLine times per
        // line. 3 lines give 21 bytes and 9 lines give 63, sent after "0001" with 'H'.
        const QByteArray fill(lines * kPatternPerLine, TypedBytes(pattern.left(1)).at(0));
        if (Send(address, 'H', "0001" + fill))
            return DiagMessage::Show(DiagIcon::Plain, QStringLiteral("Command Sent."));
        return DiagMessage::Show(DiagIcon::Exclamation, QStringLiteral("Command To ") +
                                                            Number(address) +
                                                            QStringLiteral(" Error."));
    });
}

DiagMessage DiagCommands::RBroad()
{
    // Sent to kBroadcastAddress. The result is ignored, and no message appears either way; UBroad
    // does the same with 'U'.
    Send(kBroadcastAddress, 'R', clock7(m_clock));
    return DiagMessage::None();
}

DiagMessage DiagCommands::UBroad()
{
    Send(kBroadcastAddress, 'U', clock7(m_clock));
    return DiagMessage::None();
}

DiagMessage DiagCommands::TestConnectHub(const QString &hubText)
{
    return WithHub(hubText, [this](int hub) {
        const QString unit = QStringLiteral("HUB Addr #") + Number(hub);
        if (Send(hub, 'P', {}))
            return DiagMessage::Show(DiagIcon::Information, unit + QStringLiteral(" OK"));
        return DiagMessage::Show(DiagIcon::Exclamation, unit + QStringLiteral(" Fail."));
    });
}

DiagMessage DiagCommands::DumpHub(const QString &hubText)
{
    return WithHub(hubText, [this](int hub) {
        // The hub's answer shows in the byte log.
        Send(hub, 'Z', {});
        return DiagMessage::None();
    });
}

DiagMessage DiagCommands::TestConnectSub(const QString &hubText, const QString &subText)
{
    return WithHubAndSub(hubText, subText, [&](int hub, int sub) {
        // The sub is named by its typed text, so " 5" shows with its blank, while the byte sent
        // comes from the parsed number.
        const QString unit =
            QStringLiteral("Sub #") + subText + QStringLiteral(" of HUB #") + Number(hub);
        if (Send(hub, 'Y', SubCharacter(sub)))
            return DiagMessage::Show(DiagIcon::Information, unit + QStringLiteral(" OK"));
        return DiagMessage::Show(DiagIcon::Exclamation, unit + QStringLiteral(" Fail."));
    });
}

DiagMessage DiagCommands::TestSubEx(const QString &hubText, const QString &subText)
{
    return WithHubAndSub(hubText, subText, [this](int hub, int sub) {
        // A successful 'X' send is not reported as OK. It gets the question icon and a pointer to
        // the log window instead.
        if (Send(hub, 'X', SubCharacter(sub)))
            return DiagMessage::Show(
                DiagIcon::Question,
                QStringLiteral("Done,but look at log window to make sure not loopback!."));
        return DiagMessage::Show(DiagIcon::Exclamation,
                                 QStringLiteral("HUB #") + Number(hub) + QStringLiteral(" Fail."));
    });
}

DiagMessage DiagCommands::HubQ(const QString &hubText, const QString &countText)
{
    return WithHub(hubText, [&](int hub) {
        // The count is read like the other numbers of the window: its leading number, so
        // a text that is none gives 0 and an empty query.
        const double count = std::floor(LeadingNumber(countText.toLatin1()));
        // Examples: "3.9" floors to 3 and sends three pairs; "200" is refused; "-2" or "0.5" fall
        // below 1 and send an empty query.
        if (count > kMaxHubQueryCount)
            return DiagMessage::Show(
                DiagIcon::Exclamation,
                QStringLiteral("N must not be more than %1!").arg(kMaxHubQueryCount));
        QByteArray reply;
        if (Send(hub, 'Q', buildHUBRQTFrame(count < 1 ? 0 : static_cast<int>(count)), reply))
            return DiagMessage::Show(DiagIcon::Plain, QString::fromLatin1(reply));
        return DiagMessage::Show(DiagIcon::Plain, QStringLiteral("Err"));
    });
}

DiagMessage DiagCommands::DisableScan(const QString &hubText)
{
    return WithHub(hubText, [this](int hub) {
        // Sends "0" with 'J', where EnableScan sends "1". The outcome is ignored and no message is
        // shown.
        Send(hub, 'J', "0");
        return DiagMessage::None();
    });
}

DiagMessage DiagCommands::EnableScan(const QString &hubText)
{
    return WithHub(hubText, [this](int hub) {
        Send(hub, 'J', "1");
        return DiagMessage::None();
    });
}

} // namespace hall
