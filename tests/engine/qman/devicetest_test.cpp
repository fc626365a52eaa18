// The device test's commands over the emulated bus on the seeded hall: what each button
// sends to which unit, straight or through the hub, the messages it gives, the checks of
// the typed fields, the ticket query with its number offer and reservation, and the
// continuous ticket poll.
#include "engine/qman/devicetest.h"

#include "engine/bus/unitclock.h"
#include "engine/qman/ticketpoll.h"
#include "engine/queue/runstate.h"
#include "engine/shared/password.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using hall::DeviceTest;
using hall::HubChoice;
using hall::TestIcon;
using hall::TestMessage;
using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

// Bus addresses of the units the emulator answers at, checked against the address that Decode
// reads from each frame.
constexpr int kDispenser = 32;
constexpr int kCounter = 1;
constexpr int kMainDisplay = 40;
constexpr int kPowerUnit = 100;
constexpr int kHub = 5;
constexpr int kHubCounter = 9; // slot 0 behind the hub
// A default HubChoice sends straight on the bus, and kThroughHub routes through the seeded hub;
// {true, -1}, a route with no hub chosen, is refused with "Select a HUB!".
const HubChoice kDirect{};
const HubChoice kThroughHub{true, seeded::Hub};

class DeviceTestFixture : public hall::test::EngineFixture
{
protected:
    // Runs before each test; the base SetUp builds the engine, and a skipped or already failed
    // fixture returns before the clock is set.
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Sunday 7 June 2026, 14:05:09: clock7 ">59J671".
        m_clock.SetNow(QDateTime(QDate(2026, 6, 7), QTime(14, 5, 9)));
    }
    // Every unit the window reaches on the seeded hall answers.
    void AddAllUnits()
    {
        AddUnit(kDispenser, UnitKind::TicketDispenser);
        AddUnit(kCounter, UnitKind::CounterKeypad);
        AddUnit(kMainDisplay, UnitKind::MainDisplay);
        AddUnit(kPowerUnit, UnitKind::PowerUnit);
        // The counter added as the hub's member takes its first slot, which the routed cases
        // address as sub 0 and FindSub reports as position 0.
        AddUnit(kHub, UnitKind::Hub).AddMember(kHubCounter);
    }
    // The frames the emulated bus saw since the last call.
    QList<QByteArray> NewFrames()
    {
        // m_seen marks how many frames earlier calls already returned, so each call gives only the
        // frames added since; it is then moved to the current end.
        const QList<QByteArray> frames = emulator.Frames().mid(m_seen);
        m_seen = emulator.Frames().size();
        return frames;
    }
    // Checks that the message is shown with this icon and exactly this text, not just a prefix.
    static void ExpectMessage(const TestMessage &m, TestIcon icon, const char *text)
    {
        EXPECT_TRUE(m.shown);
        EXPECT_EQ(m.icon, icon);
        EXPECT_EQ(m.text, QString::fromLatin1(text));
    }

    // Constructed with the fixture's engine when the fixture object is built, before SetUp runs.
    DeviceTest test{engine};
    qsizetype m_seen = 0;
};

// A frame as the emulator saw it: address, letter and data.
struct SentCommand
{
    int address;
    char letter;
    QByteArray data;
};

QString T(const char *text)
{
    return QString::fromLatin1(text);
}

// Byte 1 holds the address plus 48, byte 5 the letter, and the data runs from byte 6 up to the
// last three bytes. Example: in 02 50 30 30 38 51 01 c0 22 00 c9 01 2d 31 35 03, 0x50 is 80, minus
// 48 gives address 32, 0x51 is 'Q', and the data is 01 c0 22 00 c9 01 2d, still escaped.
SentCommand Decode(const QByteArray &frame)
{
    return {static_cast<unsigned char>(frame.at(1)) - 48, frame.at(5),
            frame.mid(6, frame.size() - 9)};
}

} // namespace

// One case per button, in turn: the single frame it puts on the bus and the message it returns.
// All units answer, so every shown message is a success.
TEST_P(DeviceTestFixture, EachButtonSendsItsCommandToItsUnitAndShowsItsMessage)
{
    AddAllUnits();
    options.InfoNumLine = 3;
    struct Case
    {
        const char *name;
        std::function<TestMessage()> press;
        int address;
        char letter;
        QByteArray data;
        bool shown;
        TestIcon icon;
        const char *textStart; // the answer's frame follows it
    };
    // R Broad goes to address 127 with the fixture clock as its data and gets no answer, so no
    // message is shown. Display 12345 sends only its last four digits.
    const Case cases[] = {
        {"R Broad", [&] { return test.RBroad(); }, 127, 'R', ">59J671", false, {}, {}},
        {"Print Test",
         [&] { return test.PrintTest(T("32"), kDirect); },
         kDispenser,
         'W',
         "",
         false,
         {},
         {}},
        {"Test Printer", [&] { return test.TestPrinter(T("32"), kDirect); }, kDispenser, 'P', "",
         true, TestIcon::None, "Addr #32 OK:<2>P"},
        {"Reset",
         [&] { return test.PrinterReset(T(" 32 printer"), kDirect); },
         kDispenser,
         'S',
         ">59J671",
         false,
         {},
         {}},
        {"Test Connect", [&] { return test.TestConnect(T("1")); }, kCounter, 'P', "", true,
         TestIcon::None, "Addr #1 OK:<2>1"},
        {"GetKey", [&] { return test.GetKey(T("1")); }, kCounter, 'Q', "01C8", true, TestIcon::None,
         "OK:<2>1"},
        {"Display 7", [&] { return test.Display(T("1"), T("7")); }, kCounter, 'H', "0007", true,
         TestIcon::None, "OK:<2>1"},
        {"Display 12345", [&] { return test.Display(T("1"), T("12345")); }, kCounter, 'H', "2345",
         true, TestIcon::None, "OK:"},
        {"Set INF",
         [&] { return test.SetInf(T("40"), T("8")); },
         kMainDisplay,
         'H',
         "0001" + QByteArray(21, '8'),
         false,
         {},
         {}},
        {"ON", [&] { return test.PowerOn(T("100")); }, kPowerUnit, 'G', "77", true,
         TestIcon::Information, "Command Ok."},
        {"OFF", [&] { return test.PowerOff(T("100")); }, kPowerUnit, 'T', "68", true,
         TestIcon::Information, "Command Ok."},
        {"Test Connect HUB", [&] { return test.TestConnectHub(seeded::Hub); }, kHub, 'P', "", true,
         TestIcon::None, "Addr #5 OK:<2>5"},
        {"Dump HUB", [&] { return test.DumpHub(seeded::Hub); }, kHub, 'Z', "", false, {}, {}},
        {"Test Connect Sub", [&] { return test.TestConnectSub(seeded::Hub, T("0")); }, kHub, 'Y',
         "0", true, TestIcon::None, "Sub 0 OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestMessage m = c.press();
        // A broadcast is not answered: its frame may still be on its way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return emulator.Frames().size() > m_seen; }, 10000));
        // Exactly one frame per press, so none of the buttons retries or sends a second command.
        const QList<QByteArray> frames = NewFrames();
        ASSERT_EQ(frames.size(), 1);
        const SentCommand sent = Decode(frames[0]);
        EXPECT_EQ(sent.address, c.address);
        EXPECT_EQ(sent.letter, c.letter);
        EXPECT_EQ(sent.data, c.data);
        EXPECT_EQ(m.shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(m.icon, c.icon);
            // Only the start is compared, because the unit's answer frame follows the text.
            EXPECT_TRUE(m.text.startsWith(QLatin1String(c.textStart))) << m.text.toStdString();
        }
    }
    EXPECT_FALSE(emulator.Unit(kPowerUnit)->PowerOn()); // "OFF" came last
}

// Each button's failure on a closed port. Some buttons show nothing, such as Print Test sent
// direct and the hub command H, while the same Print Test sent through the hub warns "Addr #9
// Fail".
TEST_P(DeviceTestFixture, UnitsThatCannotAnswerGiveTheFailureOfTheirButton)
{
    // A closed port fails every command at once, as a silent unit fails it after its wait.
    port.ClosePort();
    struct Case
    {
        const char *name;
        std::function<TestMessage()> press;
        bool shown;
        TestIcon icon;
        const char *text;
    };
    // Status? fails with different text sent direct and routed, so both routes are listed.
    const Case cases[] = {
        {"Test Printer", [&] { return test.TestPrinter(T("32"), kDirect); }, true,
         TestIcon::Warning, "Addr #32 Fail"},
        {"Print Test routed", [&] { return test.PrintTest(T("9"), kThroughHub); }, true,
         TestIcon::Warning, "Addr #9 Fail"},
        {"Print Test direct", [&] { return test.PrintTest(T("32"), kDirect); }, false, {}, {}},
        {"Status? direct", [&] { return test.PrinterStatus(T("32"), kDirect); }, true,
         TestIcon::Warning, "Could Not connected!"},
        {"Status? routed", [&] { return test.PrinterStatus(T("9"), kThroughHub); }, true,
         TestIcon::Warning, "Addr #9 Fail"},
        {"GetKey", [&] { return test.GetKey(T("1")); }, true, TestIcon::None, "Fail"},
        {"ON", [&] { return test.PowerOn(T("100")); }, true, TestIcon::Warning, "Command Error."},
        {"Test Connect HUB", [&] { return test.TestConnectHub(seeded::Hub); }, true,
         TestIcon::Warning, "Addr #5 Fail"},
        {"Test Connect Sub", [&] { return test.TestConnectSub(seeded::Hub, T("3")); }, true,
         TestIcon::Critical, "Sub 3 Error"},
        {"W", [&] { return test.WriteTestHubConfig(); }, true, TestIcon::None, "Error!"},
        {"Qury Sub", [&] { return test.QuerySub(T("3")); }, true, TestIcon::Critical,
         "Sub 3 Error"},
        {"command H", [&] { return test.HubCommand(T("64"), T("0"), T("1")); }, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestMessage m = c.press();
        EXPECT_EQ(m.shown, c.shown);
        if (c.shown)
            ExpectMessage(m, c.icon, c.text);
    }
}

// The routed command goes to the hub as 'N' with the slot and the inner letter, the member sees
// the inner 'P', and the status flags in the member's reply are read at the same place as in a
// direct answer.
TEST_P(DeviceTestFixture, ARoutedCommandReachesTheCounterBehindTheHubBySlotWithItsOwnTimeOut)
{
    hall::test::EmulatedUnit &member = AddUnit(kHub, UnitKind::Hub).AddMember(kHubCounter);
    // The member's status reply; the flag lines expected below are read from it.
    member.QueueAnswer(Answer::Reply("110101"));

    const TestMessage status = test.PrinterStatus(T("9"), kThroughHub);
    const SentCommand sent = Decode(NewFrames().value(0));
    EXPECT_EQ(sent.address, kHub);
    EXPECT_EQ(sent.letter, 'N');
    EXPECT_EQ(sent.data, "0P"); // slot 0, then the command
    ASSERT_EQ(member.Received().size(), 1);
    EXPECT_EQ(member.Received()[0].letter, 'P');
    // The flags read past the hub's letter, where a direct answer has them.
    ExpectMessage(status, TestIcon::Information,
                  "Serive table : Ok\r\nButton config table : Ok\r\nPrinter Form : Error\r\n"
                  "VNI Table : Ok\r\nScheduler : Error or not Use\r\nXON : 1\r\n");

    // The member stays silent: the hub gets its 1.0 s, not the 0.8 s of a unit on the bus.
    member.QueueAnswer(Answer::Silent());
    // 950 ms leaves some margin under the hub's 1.0 s and is still above the 0.8 s a bus unit
    // would get, so a shorter wait fails the check.
    QElapsedTimer waited;
    waited.start();
    ExpectMessage(test.TestPrinter(T("9"), kThroughHub), TestIcon::Warning, "Addr #9 Fail");
    EXPECT_GE(waited.elapsed(), 950);
}

TEST_P(DeviceTestFixture, RoutedButtonsRefuseAUnitTheHubDoesNotServe)
{
    // Refused routed buttons put no frame on the bus. FindSub gives a unit's slot among a hub's
    // members and is false for a unit that is not a member or for an object that is no hub.
    AddAllUnits();
    // The dispenser at 32 is on the bus, not a member of the hub.
    ExpectMessage(test.TestPrinter(T("32"), kThroughHub), TestIcon::Warning,
                  "Object not in HUB Configuration");
    ExpectMessage(test.PrintTest(T("9"), {true, -1}), TestIcon::Warning, "Select a HUB!");
    // A list entry that is no hub since the tables were rebuilt.
    ExpectMessage(test.DumpHub(seeded::Dispenser), TestIcon::Warning, "Select a HUB!");
    EXPECT_TRUE(NewFrames().isEmpty());

    // Starts at -1 so the check shows FindSub wrote the slot.
    int16_t position = -1;
    EXPECT_TRUE(hall::FindSub(*tables, seeded::Hub, kHubCounter, position));
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(hall::FindSub(*tables, seeded::Hub, 34, position)); // the dispenser behind it
    // Counter1 is no hub, so no address is found behind it.
    EXPECT_FALSE(hall::FindSub(*tables, seeded::Counter1, 1, position));
}

// ReadTestAddress takes 0 to 207, skips leading spaces and ignores text after the number, and
// refuses empty text, a leading letter, 208, a negative number and an overflowing one. The buttons
// then refuse bad fields with a warning before any frame is sent.
TEST_P(DeviceTestFixture, TypedAddressesAreCheckedBeforeAnythingIsSent)
{
    AddAllUnits();
    struct Case
    {
        const char *text;
        bool ok;
        int address;
    };
    const Case cases[] = {
        {"0", true, 0},     {"207", true, 207},     {" 32", true, 32}, {"32 printer", true, 32},
        {"127", true, 127}, {"", false, 0},         {"x1", false, 0},  {"208", false, 0},
        {"-1", false, 0},   {"99999999", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The address is compared only when the read succeeded; a refused text may leave it
        // unchanged.
        int address = -1;
        EXPECT_EQ(hall::ReadTestAddress(QString::fromLatin1(c.text), address), c.ok);
        if (c.ok) {
            EXPECT_EQ(address, c.address);
        }
    }
    ExpectMessage(test.TestConnect(T("300")), TestIcon::Warning,
                  "OU addr must be a number from 0 to 207!");
    ExpectMessage(test.TestConnectSub(seeded::Hub, T("Combo1")), TestIcon::Warning,
                  "Sub Address must be a number from 0 to 207!");
    ExpectMessage(test.SetInf(T("40"), T("")), TestIcon::Warning, "Enter the fill character!");
    QString line;
    ExpectMessage(test.QueryTicket(T(""), line), TestIcon::Warning,
                  "Printer addr must be a number from 0 to 207!");
    EXPECT_TRUE(NewFrames().isEmpty());
}

// The 'Q' query carries two bytes per unrouted service, high byte first: A's 0x0102 goes as 01 c0
// 22 because its 02 is escaped, B as 00 c9 and C as 01 2d. Routed D is left out.
TEST_P(DeviceTestFixture, QueryTicketOffersEveryServiceWithoutRouteHighByteFirst)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
    Service(seeded::A).NextTicketNo = 0x0102; // bytes 02 escaped
    Service(seeded::B).NextTicketNo = 0x00C9;
    Service(seeded::C).NextTicketNo = 0x012D;
    Service(seeded::D).NextTicketNo = 0x7777; // routed: left out
    QString line;
    EXPECT_FALSE(test.QueryTicket(T("32"), line).shown);
    ASSERT_EQ(dispenser.Received().size(), 1);
    EXPECT_EQ(dispenser.Received()[0].frame,
              QByteArray::fromHex("02 50 30 30 38 51 01 c0 22 00 c9 01 2d 31 35 03"));
    EXPECT_TRUE(line.isEmpty()); // state 0: nothing to list
}

// Each queued reply answers one query. The number in the reply is read as hex: 0x1234 in the
// printed-ticket answer is listed as 4660, and key presses list their reply number with a star,
// 0x2A as 42*. A key of service 10, which the hall lacks, lists nothing.
TEST_P(DeviceTestFixture, QueryTicketListsPrintedTicketsAndReservesForKeyPresses)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
    run.GlobalTicketNo = 40;
    // Status 00; state 3 printed ticket 0x1234; state 1 key of service 1 with 0x0012.
    dispenser.QueueAnswer(Answer::Reply("1003?1234"));
    dispenser.QueueAnswer(Answer::Reply("10011002A"));
    dispenser.QueueAnswer(Answer::Reply("10011002B"));
    dispenser.QueueAnswer(Answer::Reply("1001:002C")); // service 10: the hall has none
    // One line per queued reply, filled in order.
    QString lines[4];
    for (QString &line : lines)
        test.QueryTicket(T("32"), line);
    EXPECT_EQ(lines[0], T("4660"));
    EXPECT_EQ(lines[1], T("42*"));
    EXPECT_EQ(lines[2], T("43*"));
    EXPECT_TRUE(lines[3].isEmpty());
    // Two key presses reserved two numbers of the single series, each on object 0.
    EXPECT_EQ(run.GlobalTicketNo, 42);
    EXPECT_EQ(Object(0).TDSvcIdx, seeded::B);
    EXPECT_EQ(Object(0).TDTicketNo, 41);
}

// D is routed to A, so a reservation for D takes A's next number: A goes from 101 to 102 and D's
// 401 is untouched, while object 0 records service D with number 101. Indexes at kServices or
// below 0 are refused and reserve nothing.
TEST_P(DeviceTestFixture, AKeyOfARoutedServiceReservesFromItsRouteTargetWhateverRoutedSeriesSays)
{
    options.MultiTicketSeries = true;
    options.RoutedSeries = false;
    Service(seeded::A).NextTicketNo = 101;
    Service(seeded::D).NextTicketNo = 401;
    ASSERT_TRUE(hall::ReserveTestTicket(*tables, run, options, seeded::D));
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 102);
    EXPECT_EQ(Service(seeded::D).NextTicketNo, 401);
    EXPECT_EQ(Object(0).TDSvcIdx, seeded::D);
    EXPECT_EQ(Object(0).TDTicketNo, 101);
    EXPECT_FALSE(hall::ReserveTestTicket(*tables, run, options, seeded::kServices));
    EXPECT_FALSE(hall::ReserveTestTicket(*tables, run, options, -1));
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 102);
}

// The poll sends its counter in four hex digits and then the time. A key answer moves the counter
// from 1 to 2, and a printed ticket does not. TicketSeen gives 0x1A as "26*" for the key and 0xFF
// as "255" for the printed ticket.
TEST_P(DeviceTestFixture, TheTicketPollOffersItsCounterAndTheTimeUntilStopped)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
    dispenser.QueueAnswer(Answer::Reply("10010001A")); // a key: the counter moves on
    dispenser.QueueAnswer(Answer::Reply("1003000FF")); // a printed ticket
    // Then idle answers.
    hall::TicketPoll poll(engine);
    // A short interval so three polls arrive quickly.
    poll.SetInterval(20ms);
    QSignalSpy seen(&poll, &hall::TicketPoll::TicketSeen);
    QSignalSpy polled(&poll, &hall::TicketPoll::Polled);
    poll.Start(kDispenser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return polled.size() >= 3; }, 10000));
    poll.Stop();
    const qsizetype sent = dispenser.Received().size();
    ASSERT_GE(sent, 3);
    const QList<hall::test::ReceivedCommand> &got = dispenser.Received();
    EXPECT_EQ(got[0].data, "0001>59"); // 14:05:09
    EXPECT_EQ(got[1].data, "0002>59");
    EXPECT_EQ(got[2].data, "0002>59");
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen[0][0].toString(), T("26*"));
    EXPECT_EQ(seen[1][0].toString(), T("255"));
    EXPECT_EQ(poll.Counter(), 2);

    // Stopped, not merely slow: the timer is off, and a marker posted to the bus after the
    // stop is the next thing the dispenser hears, so no poll was queued before it either.
    EXPECT_FALSE(poll.IsRunning());
    // The marker is queued with RunWhenFree like a poll, so if a poll had been queued before the
    // stop it would reach the dispenser first.
    bus.RunWhenFree([this] {
        QByteArray reply;
        // The marker only has to be heard; its answer does not matter.
        (void)bus.SendCommand(kDispenser, 'P', "marker", reply, 800ms, 1);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return dispenser.Received().size() > sent; }, 10000));
    // Exactly one more frame, the marker, so no poll slipped in after Stop.
    EXPECT_EQ(dispenser.Received().size(), sent + 1);
    EXPECT_EQ(dispenser.Received().last().letter, 'P');
}

// While another sequence holds the bus, Start only queues its poll as pending work. Stopping
// before the hold ends drops it, and nothing is sent. Started under a hold and left running, the
// poll runs once the hold ends.
TEST_P(DeviceTestFixture, APollThatFindsTheBusBusyWaitsForItAndAStopDropsIt)
{
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    hall::TicketPoll poll(engine);
    {
        // The hold lasts until the end of this block, so the pending count is read while the bus
        // is still held.
        hall::Bus::Hold hold(bus); // another sequence holds the bus
        poll.Start(kDispenser);
        EXPECT_EQ(bus.PendingWork(), 1);
        poll.Stop();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.PendingWork() == 0; }, 10000));
    EXPECT_TRUE(NewFrames().isEmpty());

    QSignalSpy polled(&poll, &hall::TicketPoll::Polled);
    {
        hall::Bus::Hold hold(bus);
        poll.Start(kDispenser);
    }
    // The hold ended with its block, so the queued poll can now run and emit Polled.
    ASSERT_TRUE(polled.wait(10000));
    poll.Stop();
    EXPECT_EQ(NewFrames().size(), 1);
}

// The sub text is kept as typed and followed by four value characters: "12" becomes "0012",
// "123456" keeps "3456", an empty value gives "0000", and "Combo1" stays whole, giving
// "Combo10000".
TEST(HubCommandData, IsTheSubTextAndTheValuesLastFourCharacters)
{
    const struct
    {
        const char *sub;
        const char *value;
        QByteArray data;
    } cases[] = {
        {"3", "12", "30012"},         {"0", "Value", "00000"}, {"31", "123456", "313456"},
        {"2", " 7 units", "20007"},   {"1", "2.5", "102.5"},   {"1", "-5", "100-5"},
        {"Combo1", "", "Combo10000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(hall::HubCommandData(T(c.sub), T(c.value)), c.data);
    }
}

// With nothing stored, only the exact "Tovu" passes, with no other case and no trailing space.
// With a stored code, plain or hashed, only that code passes and "Tovu" is refused.
TEST(CheckTestCode, TakesTheStoredCodeOrTovuWhenNoneIsStored)
{
    // A stored code in hashed form, so the check has to accept the hashed form as well as plain
    // text.
    const QByteArray hashed = hall::HashPasswordWith("Sesame", QByteArray(16, 'x'), 1000);
    const struct
    {
        const char *entry;
        QByteArray stored;
        bool right;
    } cases[] = {
        {"Tovu", "", true},       {"tovu", "", false},        {"Tovu ", "", false},
        {"", "", false},          {"Sesame", "Sesame", true}, {"Tovu", "Sesame", false},
        {"Sesame", hashed, true}, {"Tovu", hashed, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(hall::CheckTestCode(c.entry, c.stored), c.right);
    }
}

// The counter goes as four hex digits, with -1 sent as FFFF. Hour, minute and second each go as
// one character, the value plus 48: 23 is 'G', 59 is 'k' and 0 is '0'. In the same way, 14:05:09
// gives ">59".
TEST(TicketPollData, IsTheCounterInHexAndTheTimeAsCharacters)
{
    hall::test::FakeClock clock(QDateTime(QDate(2026, 6, 7), QTime(23, 59, 0)));
    EXPECT_EQ(hall::TicketPollData(0x1A, clock), QByteArray("001AGk0"));
    EXPECT_EQ(hall::TicketPollData(-1, clock), QByteArray("FFFFGk0"));
}

// Runs the fixture on SQLite only; EngineName names each instance.
INSTANTIATE_TEST_SUITE_P(Engines, DeviceTestFixture, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
