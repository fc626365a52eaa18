// The device test's commands and texts.
#include "engine/qman/devicetest.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/rawtraffic.h"
#include "engine/bus/unitclock.h"
#include "engine/bus/unitreplies.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/password.h"
#include "engine/shared/systemoptions.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace hall {

namespace {

// SendToPrinter sends this letter to the hub's own address, and the unit's real letter travels
// inside the data after the slot character.
constexpr char kRouteLetter = 'N'; // a command for a unit behind a hub, by its slot
// Slot 3 travels as '3' (51), and slot 10 travels as ':' (58).
constexpr int kSlotBase = 48;      // slots and sub-units travel as the number + 48
// A routed answer carries the hub's slot character here (position 6, STX = 1).
constexpr qsizetype kRoutedSlotIndex = 5;
constexpr int kStatusPosition = 7; // the first status flag, STX = 1
constexpr int kPollDigits = 4;     // the continuous poll's ticket counter, in hex
constexpr int kDisplayDigits = 4;  // "Display": the last four characters
constexpr int kInfoLineWidth = 7;  // "Set INF": characters of one main display line
// "GetKey" always offers the number 456.
constexpr char kGetKeyData[] = "01C8";
constexpr char kMainDisplayHeader[] = "0001";
constexpr char kPowerOnData[] = "77";
constexpr char kPowerOffData[] = "68";
// Stopping at six digits keeps the running value at most 999999, so it cannot overflow an int;
// "0000032" is refused although its value is 32.
constexpr int kMaxAddressDigits = 6; // more digits are refused before they are added up

// Each of the five flags gives one report line, and the XON flag is read from the position right
// after them.
constexpr int kStatusFlags = 5;
const char *const kStatusCaptions[kStatusFlags] = {
    "Serive table : ", "Button config table : ", "Printer Form : ", "VNI Table : ", "Scheduler : "};
constexpr char kXonCaption[] = "XON : ";

constexpr int kSubQueryAddress = 0;        // "Qury Sub" asks whoever answers at address 0
constexpr int kHubValueDigits = 4;         // "command H": the last four characters of the value
// Below this limit a double holds every whole number exactly, so the cast to qint64 loses nothing;
// at or above it, and for fractions, the 'g' form with 15 digits is used.
constexpr double kWholeNumberLimit = 1e15; // written without a fraction below this

QString Number(int value)
{
    return QString::number(value);
}

// Window text goes to the units as the bytes the technician typed.
QByteArray TypedBytes(const QString &text)
{
    // Each character becomes one byte.
    return text.toLatin1();
}

QByteArray SlotCharacter(int slot)
{
    // Slot 0 becomes '0', and slot 12 becomes '<' (60).
    return QByteArray(1, static_cast<char>(slot + kSlotBase));
}

// Message A: the unit at `address` answered with `reply`, or did not.
TestMessage AddressResult(int address, bool ok, const QByteArray &reply)
{
    // Only a success carries the reply bytes; a failure names just the address.
    if (ok)
        return TestMessage::Show(TestIcon::None, QStringLiteral("Addr #") + Number(address) +
                                                     QStringLiteral(" OK:") + ReadableBytes(reply));
    return TestMessage::Show(TestIcon::Warning,
                             QStringLiteral("Addr #") + Number(address) + QStringLiteral(" Fail"));
}

// Message B.
TestMessage ReplyResult(bool ok, const QByteArray &reply)
{
    return TestMessage::Show(TestIcon::None, ok ? QStringLiteral("OK:") + ReadableBytes(reply)
                                                : QStringLiteral("Fail"));
}

// Message C.
TestMessage CommandResult(bool ok)
{
    return ok ? TestMessage::Show(TestIcon::Information, QLatin1String(testtext::kCommandOk))
              : TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kCommandError));
}

// Message D.
TestMessage SubResult(const QString &sub, bool ok)
{
    // Unlike the other results, a failed sub-unit check shows the Critical icon.
    return ok ? TestMessage::Show(TestIcon::None,
                                  QStringLiteral("Sub ") + sub + QStringLiteral(" OK"))
              : TestMessage::Show(TestIcon::Critical,
                                  QStringLiteral("Sub ") + sub + QStringLiteral(" Error"));
}

} // namespace

// Blanks are skipped, then digits are read up to the first non-digit, so trailing text is ignored.
bool ReadTestAddress(const QString &text, int &address)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    int value = 0;
    int digits = 0;
    for (; at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
         ++at) {
        if (++digits > kMaxAddressDigits)
            return false;
        value = value * 10 + (text.at(at).unicode() - '0');
    }
    // No digits covers "", blanks only and a leading letter; "300" reads fine but is above 207.
    if (digits == 0 || value > kMaxTestAddress)
        return false;
    // On any refusal `address` keeps whatever the caller had in it.
    address = value;
    return true;
}

TestMessage AddressRefusal(const char *field)
{
    return TestMessage::Show(
        TestIcon::Warning,
        QLatin1String(field) +
            QStringLiteral(" must be a number from 0 to %1!").arg(kMaxTestAddress));
}

QByteArray HubCommandData(const QString &sub, const QString &value)
{
    const double number = LeadingNumber(TypedBytes(value));
    // A number of -3 is written "-3" and, padded, gives "00-3"; 1e15 and above is written in 'g'
    // form, so its last four characters are exponent text.
    const QByteArray written = std::trunc(number) == number && std::abs(number) < kWholeNumberLimit
                                   ? QByteArray::number(static_cast<qint64>(number))
                                   : QByteArray::number(number, 'g', 15);
    // The sub text is prepended as typed and is not trimmed or checked, so only the value part has
    // a fixed width.
    return TypedBytes(sub) + ("0000" + written).right(kHubValueDigits);
}

bool CheckTestCode(const QByteArray &entry, const QByteArray &stored)
{
    // When nothing is stored, the fixed default code applies.
    if (stored.isEmpty())
        return entry == kDefaultTestCode;
    // A value with the hash prefix is checked as a password and never compared as plain text.
    if (stored.startsWith(kPasswordHashPrefix))
        return CheckPassword(entry, stored);
    return entry == stored;
}

bool FindSub(const HallTables &tables, int16_t hub, uint8_t address, int16_t &position)
{
    if (!IsLoadedObject(tables, hub))
        return false;
    const HubRow &row = tables.HubTable[hub];
    // Slot 0 of the row holds the member count and the members follow from slot 1. The count is
    // clamped to kHubMembers, so a larger stored count cannot read past the row.
    const int count = std::min<int>(row[0], kHubMembers);
    for (int k = 0; k < count; ++k) {
        const int16_t member = row[k + 1];
        if (IsLoadedObject(tables, member) && tables.QObjects[member].d_Address == address) {
            // The position counts from 0 among the members (k, not k + 1); unloaded members are
            // skipped, and with duplicate addresses the first match wins.
            position = static_cast<int16_t>(k);
            return true;
        }
    }
    return false;
}

QByteArray TestNumberOffer(const HallTables &tables)
{
    QByteArray data;
    // The loop stops at whichever is smaller, ServiceCount or kServiceSlots.
    for (int16_t s = 0; s < tables.ServiceCount && s < kServiceSlots; ++s) {
        const QService &service = tables.QServices[s];
        // Routed services add nothing, so the offer holds two bytes per unrouted service and is
        // empty when there are none.
        if (service.q_route != 0)
            continue;
        // The number is taken as 16 bits, high byte first: 456 gives the bytes 0x01 and 0xC8.
        const auto word = static_cast<uint16_t>(service.NextTicketNo);
        data.append(static_cast<char>(word >> 8));
        data.append(static_cast<char>(word & 0xFF));
    }
    // Escaping is applied once, to the whole packed offer.
    return EscapeMsg(data);
}

QByteArray TicketPollData(int16_t counter, const Clock &clock)
{
    // One reading of the clock keeps hour, minute and second consistent with each other.
    const QTime now = clock.Now().time();
    // A counter of 26 gives "001A".
    QByteArray data = LastHexDigits(static_cast<uint16_t>(counter), kPollDigits);
    // Hour 13 travels as '=' (61).
    data.append(static_cast<char>(now.hour() + kSlotBase));
    data.append(static_cast<char>(now.minute() + kSlotBase));
    data.append(static_cast<char>(now.second() + kSlotBase));
    return data;
}

QString TicketListLine(const QByteArray &reply)
{
    const DispenserReply r = ParseDispenserReply(reply);
    if (!r.hasTicket)
        return {};
    // A printed ticket lists as its bare number, for example "57".
    if (r.state == kStatePrinted)
        return Number(r.ticket);
    if (r.state == kStateKeyPressed)
        return Number(r.ticket) + QLatin1Char('*');
    return {};
}

bool ReserveTestTicket(HallTables &tables, RunState &run, const SystemOptions &options, int s)
{
    // Indices at or past kUnknownServiceIdx are refused, as are those past ServiceCount.
    if (s < 0 || s >= tables.ServiceCount || s >= kUnknownServiceIdx)
        return false;
    // The window follows a service's route whatever RoutedSeries says.
    SystemOptions routed = options;
    // Only a local copy is changed, so the engine's options keep their own RoutedSeries.
    routed.RoutedSeries = true;
    const auto service = static_cast<int16_t>(s);
    const int16_t number = TakeNextTicketNo(tables, run, routed, service);
    // With no queue objects the number is still taken and the series still advances, but nothing
    // records it, and true is returned.
    if (tables.QObjectCount > 0) {
        tables.QObjects[0].TDSvcIdx = service;
        tables.QObjects[0].TDTicketNo = number;
    }
    return true;
}

QString DispenserStatusReport(const QByteArray &reply, bool withXon)
{
    auto flag = [&reply](int line) {
        const qsizetype at = kStatusPosition - 1 + line;
        return at < reply.size() && reply.at(at) == '1';
    };
    QString text;
    for (int line = 0; line < kStatusFlags; ++line) {
        text += QLatin1String(kStatusCaptions[line]);
        if (flag(line))
            text += QStringLiteral("Ok");
        else
            text += line == kStatusFlags - 1 ? QStringLiteral("Error or not Use")
                                             : QStringLiteral("Error");
        text += QStringLiteral("\r\n");
    }
    if (withXon) {
        text += QLatin1String(kXonCaption);
        text += flag(kStatusFlags) ? QLatin1Char('1') : QLatin1Char('0');
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool DeviceTest::Send(int address, char letter, const QByteArray &data, QByteArray &reply)
{
    // Every direct test command uses kCommandTimeout; routed dispenser commands use
    // kTestRoutedTimeout instead.
    return m_engine.bus.SendCommand(address, letter, data, reply, kCommandTimeout, 1);
}

bool DeviceTest::HubAddress(int16_t hub, int &address) const
{
    // An index that is not a loaded object, or whose type is not BusHub, is refused, and `address`
    // is then left untouched.
    if (!IsLoadedObject(m_engine.tables, hub) ||
        m_engine.tables.QObjects[hub].d_Type != DeviceType::BusHub)
        return false;
    address = m_engine.tables.QObjects[hub].d_Address;
    return true;
}

std::optional<TestMessage> DeviceTest::Route(const QString &printer, const HubChoice &hub,
                                             PrinterRoute &route) const
{
    // The typed address is checked before the hub, so a bad address is reported even when no hub
    // is chosen.
    if (!ReadTestAddress(printer, route.address))
        return AddressRefusal(testfield::kPrinter);
    // For a direct route only `address` and `routed` are filled; the hub fields keep their
    // defaults.
    route.routed = hub.used;
    if (!hub.used)
        return std::nullopt;
    if (!HubAddress(hub.hub, route.hubAddress))
        return TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kSelectHub));
    if (!FindSub(m_engine.tables, hub.hub, static_cast<uint8_t>(route.address), route.slot))
        return TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kNotInHub));
    return std::nullopt;
}

bool DeviceTest::SendToPrinter(const PrinterRoute &route, char letter, const QByteArray &data,
                               QByteArray &reply)
{
    if (!route.routed)
        return Send(route.address, letter, data, reply);
    // Slot 2 with letter 'P' sends the data "2P" under letter 'N' to the hub's address.
    QByteArray routed = SlotCharacter(route.slot);
    routed.append(letter);
    routed.append(data);
    return m_engine.bus.SendCommand(route.hubAddress, kRouteLetter, routed, reply,
                                    kTestRoutedTimeout, 1);
}

TestMessage DeviceTest::RBroad()
{
    QByteArray reply;
    // The reply is not looked at.
    Send(kBroadcastAddress, 'R', clock7(m_engine.clock), reply);
    return TestMessage::Nothing();
}

TestMessage DeviceTest::PrinterCommand(const QString &printer, const HubChoice &hub, char letter,
                                       const QByteArray &data, Shown shown)
{
    PrinterRoute route;
    if (auto refusal = Route(printer, hub, route))
        return *refusal;
    QByteArray reply;
    const bool ok = SendToPrinter(route, letter, data, reply);
    // The command has already been sent at this point; only the message is dropped for a direct
    // send.
    if (shown == Shown::WhenRouted && !route.routed)
        return TestMessage::Nothing();
    return AddressResult(route.address, ok, reply);
}

TestMessage DeviceTest::PrintTest(const QString &printer, const HubChoice &hub)
{
    return PrinterCommand(printer, hub, 'W', {}, Shown::WhenRouted);
}

TestMessage DeviceTest::TestPrinter(const QString &printer, const HubChoice &hub)
{
    return PrinterCommand(printer, hub, 'P', {}, Shown::Always);
}

TestMessage DeviceTest::PrinterReset(const QString &printer, const HubChoice &hub)
{
    return PrinterCommand(printer, hub, 'S', clock7(m_engine.clock), Shown::WhenRouted);
}

TestMessage DeviceTest::PrinterStatus(const QString &printer, const HubChoice &hub)
{
    PrinterRoute route;
    if (auto refusal = Route(printer, hub, route))
        return *refusal;
    QByteArray reply;
    // A failed direct send shows the not-connected box, and a failed routed send shows "Addr #a
    // Fail".
    if (!SendToPrinter(route, 'P', {}, reply)) {
        return route.routed
                   ? AddressResult(route.address, false, reply)
                   : TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kNotConnected));
    }
    // Without the hub's slot character the flags stand where a direct answer has them.
    if (route.routed && reply.size() > kRoutedSlotIndex)
        reply.remove(kRoutedSlotIndex, 1);
    return TestMessage::Show(TestIcon::Information, DispenserStatusReport(reply, true));
}

TestMessage DeviceTest::QueryTicket(const QString &printer, QString &line)
{
    // The line is cleared first, so every early return leaves the ticket list unchanged.
    line.clear();
    int address = 0;
    if (!ReadTestAddress(printer, address))
        return AddressRefusal(testfield::kPrinter);
    QByteArray reply;
    // A bus failure shows nothing and adds no line.
    if (!Send(address, 'Q', TestNumberOffer(m_engine.tables), reply))
        return TestMessage::Nothing();
    const DispenserReply r = ParseDispenserReply(reply);
    // A key press reserves a number; a service index the hall does not have reserves
    // nothing, and the answer is passed over.
    if (r.state == kStateKeyPressed &&
        !(r.hasService &&
          ReserveTestTicket(m_engine.tables, m_engine.run, m_engine.options, r.service)))
        return TestMessage::Nothing();
    line = TicketListLine(reply);
    return TestMessage::Nothing();
}

TestMessage DeviceTest::AddressTest(const QString &counter, char letter)
{
    int address = 0;
    if (!ReadTestAddress(counter, address))
        return AddressRefusal(testfield::kCounter);
    QByteArray reply;
    const bool ok = Send(address, letter, {}, reply);
    return AddressResult(address, ok, reply);
}

TestMessage DeviceTest::TestConnect(const QString &counter)
{
    return AddressTest(counter, 'P');
}

TestMessage DeviceTest::TestDisplay(const QString &counter)
{
    return AddressTest(counter, 'J');
}

TestMessage DeviceTest::GetKey(const QString &counter)
{
    int address = 0;
    if (!ReadTestAddress(counter, address))
        return AddressRefusal(testfield::kCounter);
    QByteArray reply;
    // The same fixed data goes out to every counter.
    const bool ok = Send(address, 'Q', kGetKeyData, reply);
    return ReplyResult(ok, reply);
}

TestMessage DeviceTest::Display(const QString &counter, const QString &text)
{
    int address = 0;
    if (!ReadTestAddress(counter, address))
        return AddressRefusal(testfield::kCounter);
    QByteArray reply;
    // "12345" sends "2345", and "7" sends "0007".
    const bool ok = Send(address, 'H', ("0000" + TypedBytes(text)).right(kDisplayDigits), reply);
    return ReplyResult(ok, reply);
}

TestMessage DeviceTest::SetInf(const QString &display, const QString &fill)
{
    int address = 0;
    if (!ReadTestAddress(display, address))
        return AddressRefusal(testfield::kMainDisplay);
    const QByteArray typed = TypedBytes(fill);
    if (typed.isEmpty())
        return TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kNoFill));
    // A negative InfoNumLine counts as 0; 3 lines give 21 copies of the fill character.
    const int count = kInfoLineWidth * std::max<int>(0, m_engine.options.InfoNumLine);
    QByteArray reply;
    // Only the first typed character is used, and the reply is ignored.
    Send(address, 'H', kMainDisplayHeader + QByteArray(count, typed.at(0)), reply);
    return TestMessage::Nothing();
}

TestMessage DeviceTest::PowerCommand(const QString &unit, char letter, const char *data)
{
    int address = 0;
    if (!ReadTestAddress(unit, address))
        return AddressRefusal(testfield::kPowerUnit);
    QByteArray reply;
    // The result depends only on whether the send succeeded; the reply is not shown.
    return CommandResult(Send(address, letter, data, reply));
}

TestMessage DeviceTest::PowerOn(const QString &unit)
{
    return PowerCommand(unit, 'G', kPowerOnData);
}

TestMessage DeviceTest::PowerOff(const QString &unit)
{
    return PowerCommand(unit, 'T', kPowerOffData);
}

TestMessage DeviceTest::TestConnectHub(int16_t hub)
{
    int address = 0;
    if (!HubAddress(hub, address))
        return TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kSelectHub));
    QByteArray reply;
    const bool ok = Send(address, 'P', {}, reply);
    return AddressResult(address, ok, reply);
}

TestMessage DeviceTest::DumpHub(int16_t hub)
{
    int address = 0;
    if (!HubAddress(hub, address))
        return TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kSelectHub));
    QByteArray reply;
    Send(address, 'Z', {}, reply);
    return TestMessage::Nothing();
}

TestMessage DeviceTest::TestConnectSub(int16_t hub, const QString &sub)
{
    int address = 0;
    if (!HubAddress(hub, address))
        return TestMessage::Show(TestIcon::Warning, QLatin1String(testtext::kSelectHub));
    int number = 0;
    if (!ReadTestAddress(sub, number))
        return AddressRefusal(testfield::kSub);
    QByteArray reply;
    // The sub number goes out as one character, number + 48; 5 travels as '5'.
    const bool ok = Send(address, 'Y', SlotCharacter(number), reply);
    return SubResult(sub, ok);
}

TestMessage DeviceTest::UBroad()
{
    QByteArray reply;
    Send(kBroadcastAddress, 'U', clock7(m_engine.clock), reply);
    return TestMessage::Nothing();
}

TestMessage DeviceTest::WriteTestHubConfig()
{
    QByteArray reply;
    // Success shows nothing; only a failure shows a box.
    if (Send(kTestHubAddress, 'W', kTestHubConfig, reply))
        return TestMessage::Nothing();
    return TestMessage::Show(TestIcon::None, QLatin1String(testtext::kError));
}

TestMessage DeviceTest::QuerySub(const QString &sub)
{
    int number = 0;
    if (!ReadTestAddress(sub, number))
        return AddressRefusal(testfield::kSub);
    QByteArray reply;
    // The sub-unit is asked about through address 0, not through a hub chosen in the list.
    const bool ok = Send(kSubQueryAddress, 'X', SlotCharacter(number), reply);
    return SubResult(sub, ok);
}

TestMessage DeviceTest::HubCommand(const QString &hub, const QString &sub, const QString &value)
{
    int address = 0;
    if (!ReadTestAddress(hub, address))
        return AddressRefusal(testfield::kHub);
    QByteArray reply;
    // The hub address comes from the typed field, not from the list, and the reply is ignored.
    Send(address, 'H', HubCommandData(sub, value), reply);
    return TestMessage::Nothing();
}

TestMessage DeviceTest::HubQuery(int16_t hub, const QByteArray &data)
{
    int address = 0;
    if (!HubAddress(hub, address))
        return TestMessage::Nothing();
    QByteArray reply;
    // The test window shows nothing for this query, answered or not.
    (void)m_engine.bus.SendCommand(address, 'Q', data, reply, kHubQueryTimeout, 1);
    return TestMessage::Nothing();
}

} // namespace hall
