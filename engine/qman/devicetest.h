// The technician's device test: one routine per button of the test window, each sending
// one command to one unit whose address was typed, through the program's one bus, and
// giving back the message the window shows. The fields arrive as typed and are checked
// here; no widget here.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace hall {

class Clock;
struct HallTables;
struct QueueEngine;
struct RunState;
struct SystemOptions;

// The icon of a message box.
enum class TestIcon { None, Information, Warning, Critical };

// What a button shows afterwards; nothing when `shown` is false.
struct TestMessage
{
    bool shown = false;
    TestIcon icon = TestIcon::None;
    QString text;

    static TestMessage Nothing() { return {}; }
    static TestMessage Show(TestIcon icon, QString text) { return {true, icon, std::move(text)}; }
};

namespace testtext {
inline constexpr char kNotInHub[] = "Object not in HUB Configuration";
inline constexpr char kCommandOk[] = "Command Ok.";
inline constexpr char kCommandError[] = "Command Error.";
inline constexpr char kNotConnected[] = "Could Not connected!";
inline constexpr char kSelectHub[] = "Select a HUB!";
inline constexpr char kNoFill[] = "Enter the fill character!";
inline constexpr char kError[] = "Error!";
} // namespace testtext

// The names of the address fields in their refusals ("Printer addr must be a number from
// 0 to 207!").
namespace testfield {
inline constexpr char kPrinter[] = "Printer addr";
inline constexpr char kCounter[] = "OU addr";
inline constexpr char kMainDisplay[] = "Main addr";
inline constexpr char kPowerUnit[] = "Power addr";
inline constexpr char kSub[] = "Sub Address";
inline constexpr char kHub[] = "HUB adr";
} // namespace testfield

// A unit's character on the bus is its address + 48, so 207 is the highest a byte holds
// (127, the broadcast address, among them); a hub's sub-unit character likewise.
inline constexpr int kMaxTestAddress = 255 - 48;

// The number at the start of a typed field (blanks before it allowed): true when there is
// one and it is 0 to kMaxTestAddress. "32" and "32 dispenser" give 32; "", "x" and "300"
// are refused.
bool ReadTestAddress(const QString &text, int &address);
// The refusal of a field whose text ReadTestAddress refused.
TestMessage AddressRefusal(const char *field);

// The route the dispenser buttons take: "Used HUB" ticked, and the hub chosen in the list
// (its QObjects index; -1 when the list is empty).
struct HubChoice
{
    bool used = false;
    int16_t hub = -1;
};

// The position of the member of hub `hub` (a QObjects index) whose d_Address is `address`,
// among the hub's members in HubTable; false when none is.
bool FindSub(const HallTables &tables, int16_t hub, uint8_t address, int16_t &position);

// The data of "QueryTicket": for every loaded service without a route, its NextTicketNo as
// two bytes, high byte first; escaped.
QByteArray TestNumberOffer(const HallTables &tables);
// The data of a continuous poll: the ticket counter in four upper-case hex digits, then the
// hour, minute and second of one reading of the clock, each + 48.
QByteArray TicketPollData(int16_t counter, const Clock &clock);
// The line a dispenser's answer adds to the ticket list: the number of positions 12-15 in
// decimal, followed by "*" when a key was pressed (state "1"); empty for any other answer.
QString TicketListLine(const QByteArray &reply);
// The number a state "1" answer to "QueryTicket" reserves for service `s`: of the hall's
// single series, or of the series of the service itself, or of its route target when it has
// a route (whatever RoutedSeries says); the series advances, and queue object 0 keeps the
// service and number as a dispenser's reservation. False, nothing changed, when `s` is not
// a loaded service.
bool ReserveTestTicket(HallTables &tables, RunState &run, const SystemOptions &options, int s);

// The flags of a dispenser's "P" answer (positions 7 to 12, routed answers without their
// slot character), one line each ended by CR LF: the tables, the form, the VNI table, the
// scheduler and, `withXon`, the XON state. A missing character reads as not "1".
QString DispenserStatusReport(const QByteArray &reply, bool withXon);

// The configuration program's window.
//
// "W" writes this hub configuration to the hub at kTestHubAddress, in the form of the hub
// configuration write: count "2", then the two sub-units type "0" at address "1" and type
// "0" at address "8".
inline constexpr char kTestHubConfig[] = "20108";
inline constexpr int kTestHubAddress = 64;
// "Display" sends the number 123 in four hexadecimal digits.
inline constexpr char kConfigDisplayData[] = "007B";
// "Command Q" gives the hub longer than a unit: it may ask its own units first.
inline constexpr std::chrono::milliseconds kHubQueryTimeout{1200};
// The data of "command H": the sub-unit text as typed, then the last four characters of
// "0000" followed by the number `value` starts with, written as the number ("Value" is 0
// and gives "0000", "12" gives "0012", "2.5" gives "02.5", "123456" gives "3456").
QByteArray HubCommandData(const QString &sub, const QString &value);

// The code "Danger!!!" asks for, with Corsys.ini [Setup] TestCode as stored: a value written
// by HashPassword is compared as a password; any other value is the code itself; none is
// the code kDefaultTestCode. Case-sensitive.
inline constexpr char kDefaultTestCode[] = "Tovu";
bool CheckTestCode(const QByteArray &entry, const QByteArray &stored);

class DeviceTest
{
public:
    // `engine` must outlive this object.
    explicit DeviceTest(QueueEngine &engine) : m_engine(engine) {}

    // "R" + clock7 to every unit (address 127); nothing is shown.
    TestMessage RBroad();

    // The dispenser buttons: straight to the address typed, or through the chosen hub.
    TestMessage PrintTest(const QString &printer, const HubChoice &hub);
    TestMessage TestPrinter(const QString &printer, const HubChoice &hub);
    TestMessage PrinterReset(const QString &printer, const HubChoice &hub);
    TestMessage PrinterStatus(const QString &printer, const HubChoice &hub);
    // "Q" with the number offer; `line` gets what the ticket list gains (empty: nothing).
    TestMessage QueryTicket(const QString &printer, QString &line);

    TestMessage TestConnect(const QString &counter);
    // "Test RF Display": "J" without data to the address typed in the counter box.
    TestMessage TestDisplay(const QString &counter);
    TestMessage GetKey(const QString &counter);
    TestMessage Display(const QString &counter, const QString &text);
    TestMessage SetInf(const QString &display, const QString &fill);
    TestMessage PowerOn(const QString &unit);
    TestMessage PowerOff(const QString &unit);

    // The hub buttons, on the hub chosen in the list (a QObjects index).
    TestMessage TestConnectHub(int16_t hub);
    TestMessage DumpHub(int16_t hub);
    TestMessage TestConnectSub(int16_t hub, const QString &sub);

    // The configuration program's buttons.
    // "U" + clock7 to every unit; nothing is shown.
    TestMessage UBroad();
    // "W" kTestHubConfig to the hub at kTestHubAddress; the plain box "Error!" when it fails.
    TestMessage WriteTestHubConfig();
    // "X" + the sub-unit character to address 0: "Sub " n " OK" or " Error".
    TestMessage QuerySub(const QString &sub);
    // "H" + HubCommandData to the hub whose address is typed; nothing is shown.
    TestMessage HubCommand(const QString &hub, const QString &sub, const QString &value);
    // "Q" + `data` to the hub of the list, kHubQueryTimeout; nothing is shown, and nothing
    // is sent when the entry is no hub.
    TestMessage HubQuery(int16_t hub, const QByteArray &data);

private:
    // `letter` without data to the counter box's address: "Addr #a OK:" and the reply, or
    // "Addr #a Fail".
    TestMessage AddressTest(const QString &counter, char letter);
    // Where a dispenser button's command goes.
    struct PrinterRoute
    {
        int address = 0;
        bool routed = false;
        int hubAddress = 0;
        int16_t slot = 0;
    };
    // The route of a dispenser button, or the refusal to show instead.
    std::optional<TestMessage> Route(const QString &printer, const HubChoice &hub,
                                     PrinterRoute &route) const;
    bool SendToPrinter(const PrinterRoute &route, char letter, const QByteArray &data,
                       QByteArray &reply);
    // A dispenser button that shows the "Addr #" result: always, or only when routed.
    enum class Shown { Always, WhenRouted };
    TestMessage PrinterCommand(const QString &printer, const HubChoice &hub, char letter,
                               const QByteArray &data, Shown shown);
    bool Send(int address, char letter, const QByteArray &data, QByteArray &reply);
    // The hub of the list, when it is still a hub on the bus.
    bool HubAddress(int16_t hub, int &address) const;
    TestMessage PowerCommand(const QString &unit, char letter, const char *data);

    QueueEngine &m_engine;
};

} // namespace hall
