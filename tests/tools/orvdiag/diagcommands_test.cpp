// The diagnostics window's tests, button by button, against emulated units: what goes on
// the line, and the message for an answer and for silence; refused box texts; the
// printer status lines.
#include "tools/orvdiag/diagcommands.h"

#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/frames.h"
#include "tests/support/printers.h"
#include "tests/tools/orvdiag/commline.h"
#include "tools/orvdiag/qcomm.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using hall::DiagCommands;
using hall::DiagIcon;
using hall::DiagMessage;
using hall::QComm;
using hall::test::Answer;
using hall::test::BusEmulator;
using hall::test::FakeClock;
using hall::test::Framed;
using hall::test::UnitKind;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace hall {
// Two messages that are both not shown compare equal whatever their icon and text hold, so
// DiagMessage::None() matches any hidden message; shown messages must also agree in icon and text.
inline bool operator==(const DiagMessage &a, const DiagMessage &b)
{
    return a.shown == b.shown && (!a.shown || (a.icon == b.icon && a.text == b.text));
}
// Google Test calls this to print a DiagMessage in a failed expectation, in place of its raw
// bytes.
inline void PrintTo(const DiagMessage &m, std::ostream *os)
{
    if (!m.shown)
        *os << "(nothing shown)";
    else
        *os << "icon " << static_cast<int>(m.icon) << " \"" << m.text.toStdString() << '"';
}
} // namespace hall

namespace {

// 2026-12-07 09:00:00, a Monday (the fake clock's start), as the units get it.
const QByteArray kClock7 = "900J<72";
// What the emulated units answer: their letter and these status characters.
const QByteArray kAnswerData = "11011";

// These build the expected messages; the char overloads take their text as Latin-1.
DiagMessage Info(const char *text)
{
    return DiagMessage::Show(DiagIcon::Information, QString::fromLatin1(text));
}
DiagMessage Warn(const QString &text)
{
    return DiagMessage::Show(DiagIcon::Exclamation, text);
}
DiagMessage Warn(const char *text)
{
    return Warn(QString::fromLatin1(text));
}
DiagMessage Plain(const QString &text)
{
    return DiagMessage::Show(DiagIcon::Plain, text);
}
DiagMessage Plain(const char *text)
{
    return Plain(QString::fromLatin1(text));
}

// One line with a control on it; units are added per test.
struct Line
{
    // The control is opened on the emulator's line before any press, and the test fails here if
    // that open does not succeed.
    Line() { EXPECT_TRUE(hall::test::OpenOnEmulator(comm, emulator)); }

    // Members are built in declaration order, so the emulator and clock must come before comm,
    // which takes the clock, and commands, which takes both comm and clock.
    BusEmulator emulator;
    FakeClock clock;
    QComm comm{clock, hall::test::QuickCommSettings()};
    DiagCommands commands{comm, clock};
};

} // namespace

TEST(DiagCommands, EachButtonSendsItsCommandAndTellsTheResult)
{
    // This is the printer-status text for kAnswerData: each '1' of "11011" reads Ok, and the '0'
    // in third place reads Error.
    const QString statusLines =
        QStringLiteral("Serive table : Ok\r\nButton config table : Ok\r\nPrinter Form : Error\r\n"
                       "VNI Table : Ok\r\nScheduler : Ok\r\n");
    // Each case is one button. It gives the press, the address and command letter it must put on
    // the line, the data between letter and checksum, and the message expected when the unit
    // answers and when it stays silent.
    struct Case
    {
        const char *name;
        std::function<DiagMessage(DiagCommands &)> press;
        int address;
        char letter;
        QByteArray data;
        DiagMessage answered;
        DiagMessage silent;
    };
    // A number is padded to four digits ("12" gives "0012") or cut to its last four ("56789" gives
    // "6789"). Set Main Display repeats the pattern's first character seven times per line, so 6
    // lines give 42 and 3 give 21. HUB Q sends N pairs of 0x11 0x00 and shows the whole reply
    // frame as text, where 'p' is hub 64 plus 48. An empty address box sends Print Test to address
    // 0.
    const Case cases[] = {
        {"Test Connect", [](DiagCommands &c) { return c.TestConnect(u"5"_s); }, 5, 'P', "",
         Info("Address #5 OK."), Warn("Address #5 Fail.")},
        {"Test Extend", [](DiagCommands &c) { return c.TestExtend(u"05"_s); }, 5, 'P', "!Loop!",
         Info("Address #5 OK."), Warn("Address #5 Fail.")},
        {"Display a number", [](DiagCommands &c) { return c.Display(u"5"_s, true, u"12"_s); }, 5,
         'H', "0012", Info("OK."), Warn("Fail.")},
        {"Display the last four digits",
         [](DiagCommands &c) { return c.Display(u"5"_s, true, u"56789"_s); }, 5, 'H', "6789",
         Info("OK."), Warn("Fail.")},
        {"Display a message",
         [](DiagCommands &c) { return c.Display(u"5"_s, false, u"Quay 12"_s); }, 5, 'I', "Quay 12",
         Info("OK."), Warn("Fail.")},
        {"Print Test", [](DiagCommands &c) { return c.PrintTest(u"5"_s); }, 5, 'W', "",
         Plain("Command sent."), Plain("Command send error.")},
        {"Print Test before an address was chosen",
         [](DiagCommands &c) { return c.PrintTest(u""_s); }, 0, 'W', "", Plain("Command sent."),
         Plain("Command send error.")},
        {"Printer Status?", [](DiagCommands &c) { return c.PrinterStatus(u"5"_s); }, 5, 'P', "",
         DiagMessage::Show(DiagIcon::Information, statusLines), Warn("Printer #5 Not connected!")},
        {"Printer Reset", [](DiagCommands &c) { return c.PrinterReset(u"5"_s); }, 5, 'I', kClock7,
         Plain("Command sent."), Plain("Command send error.")},
        {"Set Main Display, 6 lines",
         [](DiagCommands &c) { return c.SetMainDisplay(u"5"_s, 6, u"A8"_s); }, 5, 'H',
         "0001" + QByteArray(42, 'A'), Plain("Command Sent."), Warn("Command To 5 Error.")},
        {"Set Main Display, 3 lines",
         [](DiagCommands &c) { return c.SetMainDisplay(u"5"_s, 3, u"x"_s); }, 5, 'H',
         "0001" + QByteArray(21, 'x'), Plain("Command Sent."), Warn("Command To 5 Error.")},
        {"R Broad", [](DiagCommands &c) { return c.RBroad(); }, 127, 'R', kClock7,
         DiagMessage::None(), DiagMessage::None()},
        {"U Broad", [](DiagCommands &c) { return c.UBroad(); }, 127, 'U', kClock7,
         DiagMessage::None(), DiagMessage::None()},
        {"Test Connect HUB", [](DiagCommands &c) { return c.TestConnectHub(u"64"_s); }, 64, 'P', "",
         Info("HUB Addr #64 OK"), Warn("HUB Addr #64 Fail.")},
        {"Dump HUB", [](DiagCommands &c) { return c.DumpHub(u"64"_s); }, 64, 'Z', "",
         DiagMessage::None(), DiagMessage::None()},
        {"Test Connect Sub", [](DiagCommands &c) { return c.TestConnectSub(u"64"_s, u"3"_s); }, 64,
         'Y', "3", Info("Sub #3 of HUB #64 OK"), Warn("Sub #3 of HUB #64 Fail.")},
        {"Test Sub Ex", [](DiagCommands &c) { return c.TestSubEx(u"64"_s, u"12"_s); }, 64, 'X', "<",
         DiagMessage::Show(
             DiagIcon::Question,
             QStringLiteral("Done,but look at log window to make sure not loopback!.")),
         Warn("HUB #64 Fail.")},
        {"HUB Q", [](DiagCommands &c) { return c.HubQ(u"64"_s, u"3"_s); }, 64, 'Q',
         QByteArray::fromHex("110011001100"), Plain(QString::fromLatin1(Framed("p006Q110114D"))),
         Plain("Err")},
        {"HUB Q with no number", [](DiagCommands &c) { return c.HubQ(u"64"_s, u"x"_s); }, 64, 'Q',
         "", Plain(QString::fromLatin1(Framed("p006Q110114D"))), Plain("Err")},
        {"Disable Scan", [](DiagCommands &c) { return c.DisableScan(u"64"_s); }, 64, 'J', "0",
         DiagMessage::None(), DiagMessage::None()},
        {"Enable Scan", [](DiagCommands &c) { return c.EnableScan(u"64"_s); }, 64, 'J', "1",
         DiagMessage::None(), DiagMessage::None()},
    };
    for (const Case &k : cases) {
        // Each button runs twice, once against a unit that answers and once against a silent one.
        // Each run gets a fresh Line, so Frames() holds only this press's frames.
        for (const bool answers : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (answers ? ", answered" : ", silent"));
            Line line;
            // The unit kind makes no difference here: every command gets the same answer, either
            // its own letter with kAnswerData or nothing.
            line.emulator.AddUnit(k.address, UnitKind::TicketDispenser)
                .SetResponder([answers](const auto &) {
                    return answers ? Answer::Reply(kAnswerData) : Answer::Silent();
                });
            EXPECT_EQ(k.press(line.commands), answers ? k.answered : k.silent);
            // Broadcasts and other sends without a wait can return before their bytes reach the
            // emulator, so the frame is waited for. A silent unit may be sent retries, and only
            // the first frame is checked.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !line.emulator.Frames().isEmpty(); }, 2000));
            const QByteArray frame = line.emulator.Frames().first();
            // Byte 1 of a frame is the address plus 48, so 5 gives '5' and 127 gives 175.
            EXPECT_EQ(frame.at(1), static_cast<char>(k.address + 48));
            EXPECT_EQ(frame.at(5), k.letter);
            // The data runs from byte 6 up to the last three bytes, which hold the checksum and
            // ETX. For "5001P18" framed, which is nine bytes, that leaves no data.
            EXPECT_EQ(frame.mid(6, frame.size() - 9), k.data);
        }
    }
}

TEST(DiagCommands, LoopedBackLineShowsInTestExtendOnly)
{
    Line line;
    // With echo on, every frame sent comes straight back to the control as if a unit had answered.
    line.emulator.SetEcho(true);
    // Only TestExtend tells the echo apart from an answer and reports it as critical; TestConnect
    // takes the echoed frame for a reply.
    EXPECT_EQ(line.commands.TestExtend(u"5"_s),
              DiagMessage::Show(DiagIcon::Critical,
                                QStringLiteral("Test Address #5, data seem to be loopback!")));
    EXPECT_EQ(line.commands.TestConnect(u"5"_s), Info("Address #5 OK."));
}

TEST(DiagCommands, BadBoxTextIsRefusedAndNothingIsSent)
{
    // A refused box text names the box and its range. 207 is the highest address because 207 + 48
    // = 255 is the largest value one address byte holds, so 208 fails.
    const auto outOfRange = [](const char *box) {
        return Warn(QString::fromLatin1(box) + QStringLiteral(" must be a number from 0 to 207!"));
    };
    struct Case
    {
        const char *name;
        std::function<DiagMessage(DiagCommands &)> press;
        DiagMessage expected;
    };
    // Texts that are not numbers, such as a combo box's own name left as its first text, fail the
    // same range check as numbers outside 0 to 207. For HUB Q, 128 pairs are refused.
    const Case cases[] = {
        {"no address to test", [](DiagCommands &c) { return c.TestConnect(u""_s); },
         Warn("Enter Address!")},
        {"no address to extend", [](DiagCommands &c) { return c.TestExtend(u""_s); },
         Warn("Enter Address!")},
        {"an address past a byte", [](DiagCommands &c) { return c.TestConnect(u"300"_s); },
         outOfRange("Address")},
        {"208 makes no address character", [](DiagCommands &c) { return c.PrintTest(u"208"_s); },
         outOfRange("Address")},
        {"a word for an address", [](DiagCommands &c) { return c.PrinterStatus(u"five"_s); },
         outOfRange("Address")},
        {"the hub box's first text", [](DiagCommands &c) { return c.TestConnectHub(u"cboHub"_s); },
         outOfRange("Hub Address")},
        {"the sub box's first text",
         [](DiagCommands &c) { return c.TestConnectSub(u"64"_s, u"Combo1"_s); },
         outOfRange("Sub Address")},
        {"a negative sub", [](DiagCommands &c) { return c.TestSubEx(u"64"_s, u"-1"_s); },
         outOfRange("Sub Address")},
        {"no pattern", [](DiagCommands &c) { return c.SetMainDisplay(u"5"_s, 3, u""_s); },
         Warn("Enter Pattern!")},
        {"more pairs than a frame holds", [](DiagCommands &c) { return c.HubQ(u"64"_s, u"128"_s); },
         Warn("N must not be more than 127!")},
        {"GetKey", [](DiagCommands &c) { return c.GetKey(); }, Plain("Not implement")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Line line;
        // A refused press returns its message at once, before anything is written.
        EXPECT_EQ(k.press(line.commands), k.expected);
        // A marker written after the press is the first thing on the line.
        line.comm.WritePort("marker");
        // The wait ends once six bytes have arrived. If a refused press had sent anything, those
        // bytes would come first and the comparison below would fail.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return line.emulator.ReceivedBytes().size() >= 6; }, 2000));
        EXPECT_EQ(line.emulator.ReceivedBytes(), "marker");
    }
}

TEST(DiagCommands, PrinterStatusReadsFiveCharactersFromPositionSeven)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        QString expected;
    };
    // In the short answer, index 6 holds '1', indices 7 and 8 the checksum, 9 the ETX, and index
    // 10 lies past the end. All but the first read as Error.
    const Case cases[] = {
        {"11011", Framed("5006P11011XX"),
         QStringLiteral("Serive table : Ok\r\nButton config table : Ok\r\nPrinter Form : "
                        "Error\r\nVNI Table : Ok\r\nScheduler : Ok\r\n")},
        {"all off", Framed("5006P02340XX"),
         QStringLiteral("Serive table : Error\r\nButton config table : Error\r\nPrinter Form "
                        ": Error\r\nVNI Table : Error\r\nScheduler : Error or not Use\r\n")},
        // The checksum and ETX stand where a longer answer's status would.
        {"a short answer", Framed("5003P1XX"),
         QStringLiteral("Serive table : Ok\r\nButton config table : Error\r\nPrinter Form : "
                        "Error\r\nVNI Table : Error\r\nScheduler : Error or not Use\r\n")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // PrinterStatusText reads the characters at indices 6 to 10, right after the letter at
        // index 5. Only '1' reads Ok, and a fifth character other than '1' reads "Error or not
        // Use".
        EXPECT_EQ(hall::PrinterStatusText(k.reply), k.expected);
    }
}

TEST(DiagCommands, HubQueryDataIsPairsOfElevenAndZero)
{
    // A count of zero or below gives no data at all. Each pair adds 0x11 0x00, so N pairs make 2N
    // bytes.
    EXPECT_EQ(hall::buildHUBRQTFrame(-2), QByteArray());
    EXPECT_EQ(hall::buildHUBRQTFrame(0), QByteArray());
    EXPECT_EQ(hall::buildHUBRQTFrame(1), QByteArray::fromHex("1100"));
    EXPECT_EQ(hall::buildHUBRQTFrame(2), QByteArray::fromHex("11001100"));
}
