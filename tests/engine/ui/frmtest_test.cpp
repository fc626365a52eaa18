// The window "Test" on the seeded hall's engine over the emulated bus: what its buttons
// send and show, the bus traffic it takes over while loaded and gives back, its log box,
// and the continuous ticket poll running between the scan's exchanges until "Stop"; the
// configuration program's window with its own buttons, defaults and code prompt.
#include "engine/ui/frmtest.h"

#include "engine/ui/devicetestwindows.h"
#include "engine/ui/frmsimou.h"
#include "engine/ui/frmsimtd.h"

#include "engine/qman/scancycle.h"
#include "engine/qman/ticketpoll.h"
#include "engine/queue/runstate.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using hall::frmTest;
using hall::test::Answer;
using hall::test::BoxAnswerer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

constexpr int kPatience = 10000; // ms a test waits for the bus to get somewhere
constexpr int kDispenser = 32;
constexpr int kCounter = 1;
constexpr int kPowerUnit = 100;
constexpr int kHub = 5;
constexpr int kHubCounter = 9;

QString T(const char *text)
{
    return QString::fromLatin1(text);
}

class TestWindow : public hall::test::HallWindowFixture
{
protected:
    void SetUp() override
    {
        HallWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The main window's traffic pane, as the program sets it.
        bus.SetRawTrafficView([this](const QByteArray &bytes) { mainPane += bytes; });
        comm = {emulator.DevicePath(), "9600"};
        window = std::make_unique<frmTest>(engine, comm, uniVni);
    }
    void TearDown() override
    {
        window.reset();
        HallWindowFixture::TearDown();
    }

    template <typename Widget> Widget *Find(const char *name)
    {
        auto *widget = window->findChild<Widget *>(T(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Click(const char *button) { Find<QPushButton>(button)->click(); }
    void Type(const char *field, const char *text) { Find<QLineEdit>(field)->setText(T(text)); }
    // The dispenser's continuous polls: "Q" with a counter in hex, not the scan's number data.
    qsizetype TicketPolls() const
    {
        qsizetype n = 0;
        for (const hall::test::ReceivedCommand &c : Received(kDispenser, 'Q'))
            n += c.data.size() == 7 && c.data.startsWith("000");
        return n;
    }

    QByteArray mainPane;
    hall::CommSettings comm;
    std::unique_ptr<frmTest> window;
};

} // namespace

TEST_P(TestWindow, LoadingTakesTheTrafficOverAndItsCloseBoxGivesItBack)
{
    AddUnit(kCounter, UnitKind::CounterKeypad);
    EXPECT_FALSE(run.TestWindowOpen);
    window->show();
    EXPECT_TRUE(run.TestWindowOpen);
    EXPECT_FALSE(Find<QWidget>("fraHubCommands")->isVisible()); // the other program's buttons
    EXPECT_EQ(Find<QComboBox>("cboHub")->currentText(), T("Hub"));
    EXPECT_EQ(Find<QComboBox>("cboHub")->currentData().toInt(), seeded::Hub);
    EXPECT_EQ(Find<QComboBox>("cboSub")->currentText(), T("Combo1"));
    EXPECT_EQ(Find<QComboBox>("cboSub")->count(), 49);
    EXPECT_EQ(Find<QComboBox>("cboModems")->currentText(),
              QString::fromLatin1(emulator.DevicePath()));
    EXPECT_EQ(Find<QComboBox>("cboBaud")->currentText(), T("9600"));

    BoxAnswerer boxes;
    Click("cmdTest"); // "Test Connect" to the counter at 1
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(T("Addr #1 OK:<2>1")));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(Find<QLabel>("Label8")->text().startsWith(T(">>><2>1")));
    EXPECT_TRUE(Find<QPlainTextEdit>("txtLog1")->toPlainText().startsWith(T("<2>1")));
    EXPECT_TRUE(mainPane.isEmpty());
    hall::test::SaveScreenshot(window.get(), T("frmTest"));

    // "&Close" only hides it: it stays loaded and keeps the traffic.
    Click("cmdCancel");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(run.TestWindowOpen);
    QByteArray reply;
    ASSERT_TRUE(bus.SendCommand(kCounter, 'P', {}, reply, 800ms, 1));
    EXPECT_TRUE(mainPane.isEmpty());

    // Its close box unloads it: the main window's pane gets the traffic again.
    window->show();
    window->close();
    EXPECT_FALSE(run.TestWindowOpen);
    ASSERT_TRUE(bus.SendCommand(kCounter, 'P', {}, reply, 800ms, 1));
    EXPECT_EQ(mainPane, reply);
    const QString shown = Find<QLabel>("Label8")->text();
    ASSERT_TRUE(bus.SendCommand(kCounter, 'P', {}, reply, 800ms, 1));
    EXPECT_EQ(Find<QLabel>("Label8")->text(), shown); // no echo once unloaded
}

TEST_P(TestWindow, TheLaterBuildTestsARadioDisplayAtTheCounterBoxsAddress)
{
    EXPECT_TRUE(Find<QPushButton>("cmdTestDSP")->isHidden()); // the main program's window
    engine.profile = hall::MakeProgramProfile(hall::Program::Orvinsql);
    window = std::make_unique<frmTest>(engine, comm, uniVni);
    hall::test::EmulatedUnit &display = AddUnit(5, UnitKind::MainDisplay);
    window->show();
    for (const char *name :
         {"cmdTestDSP", "Label16", "cmdRestart", "cmdShutdownPI", "cmdRaspInfo", "txtRaspInfo"})
        EXPECT_TRUE(Find<QWidget>(name)->isVisible()) << name;
    EXPECT_EQ(Find<QLabel>("Label16")->text(), T("=====RASPI DISPLAY=========="));

    BoxAnswerer boxes;
    // The display unit's buttons do nothing.
    for (const char *name : {"cmdRestart", "cmdShutdownPI", "cmdRaspInfo"})
        Click(name);
    EXPECT_TRUE(boxes.Boxes().isEmpty());
    EXPECT_TRUE(display.Received().isEmpty());

    Type("txtOU", "5");
    Click("cmdTestDSP");
    ASSERT_EQ(display.Received().size(), 1);
    EXPECT_EQ(display.Received()[0].letter, 'J');
    EXPECT_TRUE(display.Received()[0].data.isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(T("Addr #5 OK:<2>5")))
        << boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::NoIcon);
    hall::test::SaveScreenshot(window.get(), T("frmTestLater"));

    Type("txtOU", "300"); // no bus address
    Click("cmdTestDSP");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(display.Received().size(), 1);

    port.ClosePort();
    Type("txtOU", "5");
    Click("cmdTestDSP");
    ASSERT_EQ(boxes.Boxes().size(), 3);
    EXPECT_EQ(boxes.Boxes()[2].text, T("Addr #5 Fail"));
    EXPECT_EQ(boxes.Boxes()[2].icon, QMessageBox::Warning);
}

TEST_P(TestWindow, TheTicketQueryReachesTheDispenserAndOffSwitchesThePowerUnit)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
    hall::test::EmulatedUnit &power = AddUnit(kPowerUnit, UnitKind::PowerUnit);
    dispenser.QueueAnswer(Answer::Reply("1003?0065"));
    Service(seeded::A).NextTicketNo = 0x0102;
    Service(seeded::B).NextTicketNo = 0x00C9;
    Service(seeded::C).NextTicketNo = 0x012D;
    window->show();
    BoxAnswerer boxes;

    Click("cmdQTicket");
    ASSERT_EQ(dispenser.Received().size(), 1);
    const QByteArray frame = QByteArray::fromHex("02 50 30 30 38 51 01 c0 22 00 c9 01 2d 31 35 03");
    EXPECT_EQ(dispenser.Received()[0].frame, frame);
    EXPECT_EQ(Find<QLabel>("Label8")->text(), T(">>>") + hall::ReadableBytes(frame));
    ASSERT_EQ(Find<QListWidget>("List2")->count(), 1);
    EXPECT_EQ(Find<QListWidget>("List2")->item(0)->text(), T("101"));

    Click("cmdPWOff");
    ASSERT_EQ(power.Received().size(), 1);
    EXPECT_EQ(power.Received()[0].letter, 'T');
    EXPECT_EQ(power.Received()[0].data, "68");
    EXPECT_FALSE(power.PowerOn());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, T("Command Ok."));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Information);

    // A field that is no address is refused before anything is sent.
    Type("txtPU", "300");
    Click("cmdPWOn");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].text, T("Power addr must be a number from 0 to 207!"));
    EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(power.Received().size(), 1);
}

TEST_P(TestWindow, UsedHubRoutesTheDispenserButtonsThroughTheChosenHubBySlot)
{
    hall::test::EmulatedUnit &member = AddUnit(kHub, UnitKind::Hub).AddMember(kHubCounter);
    window->show();
    Find<QCheckBox>("chkUsedHub")->setChecked(true);
    Type("txtTD", "9");
    BoxAnswerer boxes;
    Click("Command1"); // "Test Printer"
    ASSERT_EQ(Received(kHub, 'N').size(), 1);
    EXPECT_EQ(Received(kHub, 'N')[0].data, "0P");
    ASSERT_EQ(member.Received().size(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(T("Addr #9 OK:")))
        << boxes.Boxes()[0].text.toStdString();

    Type("txtTD", "32");
    Click("Command1");
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[1].text, T("Object not in HUB Configuration"));
    EXPECT_EQ(Received(kHub, 'N').size(), 1);
}

TEST_P(TestWindow, TheContinuousPollRunsBetweenTheScansExchangesUntilStop)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(kDispenser, UnitKind::TicketDispenser);
    AddUnit(kCounter, UnitKind::CounterKeypad);
    KeepOnly({seeded::Counter1});
    // The dispenser answers the window's polls with printed tickets 1, 2, 3, ...
    int printed = 0;
    dispenser.SetResponder([&printed](const hall::test::ReceivedCommand &) {
        return Answer::Reply("1003?" +
                             QByteArray::number(++printed, 16).toUpper().rightJustified(4, '0'));
    });
    // The scan walks from the event loop, as the main loop drives it: a step whenever one
    // may start (never inside a wait or while the window's poll holds the bus).
    QTimer scan;
    QObject::connect(&scan, &QTimer::timeout, [this] { hall::ScanCycle(engine); });
    scan.start(5);
    // Time passes for the scan: its units keep coming due.
    QTimer clockTick;
    QObject::connect(&clockTick, &QTimer::timeout, [this] { m_clock.Advance(250ms); });
    clockTick.start(20);

    window->SetTicketPollInterval(50ms);
    window->show();
    Type("txtTD", "32");
    Click("cmdPoolTD");
    EXPECT_FALSE(Find<QPushButton>("cmdPoolTD")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("cmdStopPool")->isEnabled());
    const qsizetype scanPolls = Received(kCounter, 'Q').size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return TicketPolls() >= 3; }, kPatience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received(kCounter, 'Q').size() >= scanPolls + 3; },
                                kPatience));

    // The rest of the window answers meanwhile.
    BoxAnswerer boxes;
    Click("cmdGetKey");
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(T("OK:"))) << boxes.Boxes()[0].text.toStdString();

    Click("cmdStopPool");
    const qsizetype polls = TicketPolls();
    const auto *list = Find<QListWidget>("List2");
    ASSERT_GE(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), T("1"));
    EXPECT_EQ(list->item(2)->text(), T("3"));
    const qsizetype scanned = Received(kCounter, 'Q').size();
    // The scan serves the counter at most every 20 ms here: ten polls outlast four of the
    // window's poll intervals.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Received(kCounter, 'Q').size() >= scanned + 10; }, kPatience));
    EXPECT_EQ(TicketPolls(), polls);
    EXPECT_TRUE(Find<QPushButton>("cmdPoolTD")->isEnabled());

    // Hiding the window stops a running poll too.
    Click("cmdPoolTD");
    Click("cmdCancel");
    EXPECT_FALSE(window->findChild<hall::TicketPoll *>()->IsRunning());
    scan.stop();
}

TEST_P(TestWindow, TheLogBoxKeepsTheLatestTrafficAndADoubleClickEmptiesIt)
{
    window->show();
    auto *log = Find<QPlainTextEdit>("txtLog1");
    // 4000 + 2001 characters fill the box past its limit; the next byte empties it first.
    emulator.SendRaw(QByteArray(4000, 'a') + QByteArray(4000, 'b'));
    const QString last(1999, u'b');
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->toPlainText() == last; }, kPatience))
        << log->toPlainText().size();

    QTest::mouseDClick(log->viewport(), Qt::LeftButton);
    EXPECT_TRUE(log->toPlainText().isEmpty());
    emulator.SendRaw("xyz");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->toPlainText() == T("xyz"); }, kPatience));
}

TEST_P(TestWindow, TheMainWindowsEntryPointLoadsEachWindowOnceWithTheCurrentPortSetting)
{
    AddUnit(kCounter, UnitKind::CounterKeypad);
    window.reset();
    QByteArray reply;
    {
        hall::DeviceTestWindows windows(engine, comm, uniVni);
        EXPECT_EQ(windows.TestWindow(), nullptr);
        windows.ShowTestWindow();
        frmTest *test = windows.TestWindow();
        ASSERT_NE(test, nullptr);
        EXPECT_TRUE(test->isVisible());
        EXPECT_TRUE(run.TestWindowOpen);
        test->close();
        EXPECT_FALSE(run.TestWindowOpen);

        // The port dialog changed the setting meanwhile: the next load shows it.
        comm.Device = "COM3";
        windows.ShowTestWindow();
        EXPECT_EQ(windows.TestWindow(), test);
        EXPECT_EQ(test->findChild<QComboBox *>(T("cboModems"))->currentText(), T("COM3"));

        windows.ShowSimulators();
        ASSERT_NE(windows.TicketSimulator(), nullptr);
        ASSERT_NE(windows.KeypadSimulator(), nullptr);
        EXPECT_TRUE(windows.TicketSimulator()->isVisible());
        EXPECT_TRUE(windows.KeypadSimulator()->isVisible());
        EXPECT_EQ(windows.KeypadSimulator()->findChild<QListWidget *>(T("lstCounters"))->count(),
                  4);
        ASSERT_TRUE(bus.SendCommand(kCounter, 'P', {}, reply, 800ms, 1));
        EXPECT_TRUE(mainPane.isEmpty());
    }
    // Gone with the entry point, the test window gave the traffic back.
    EXPECT_FALSE(run.TestWindowOpen);
    ASSERT_TRUE(bus.SendCommand(kCounter, 'P', {}, reply, 800ms, 1));
    EXPECT_EQ(mainPane, reply);
}

namespace {

constexpr int kTestHub = 64; // where "W" writes its hub configuration
constexpr int kSubQuery = 0; // whom "Qury Sub" asks

// The hub query data of the test: the hub's index as a character, so a test sees which
// hub it was asked for.
QByteArray IndexedQueryData(int16_t hub)
{
    return QByteArray(1, static_cast<char>('A' + hub));
}

// The configuration program's window, on the same hall and bus.
class ConfigTestWindow : public TestWindow
{
protected:
    void SetUp() override
    {
        TestWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Sunday 7 June 2026, 14:05:09: clock7 ">59J671".
        m_clock.SetNow(QDateTime(QDate(2026, 6, 7), QTime(14, 5, 9)));
        hall::TestWindowProfile profile;
        profile.configProgram = true;
        profile.hubQueryData = IndexedQueryData;
        window = std::make_unique<frmTest>(engine, comm, uniVni, nullptr, profile);
    }
    // The frames the emulated bus saw since the last call, as "<address>:<letter><data>".
    QList<QByteArray> NewHeard()
    {
        const QList<QByteArray> heard = emulator.Heard().mid(m_heard);
        m_heard = emulator.Heard().size();
        return heard;
    }
    QString StatusAfter(Answer answer)
    {
        emulator.Unit(kDispenser)->QueueAnswer(std::move(answer));
        BoxAnswerer boxes;
        Click("cmdStatus");
        EXPECT_EQ(boxes.Boxes().size(), 1);
        return boxes.Boxes().value(0).text;
    }

    qsizetype m_heard = 0;
};

} // namespace

TEST_P(ConfigTestWindow, OpensWithItsDefaultsAndKeepsTheProgramsTrafficView)
{
    AddUnit(kCounter, UnitKind::CounterKeypad);
    window->show();
    const struct
    {
        const char *field;
        const char *text;
    } defaults[] = {{"txtTD", "32"},
                    {"txtOU", "1"},
                    {"txtINF", "40"},
                    {"txtPU", "100"},
                    {"txtHUBaddr", "64"},
                    {"txtValue", "Value"},
                    {"Label3", "TD adr"},
                    {"Label4", "OU adr"},
                    {"Label5", "INF adr"},
                    {"Label6", "Addr"},
                    {"Label15", "HUB adr"},
                    {"Label10", "Sub"},
                    {"cmdTestHub", "Test Hub"},
                    {"cmdTestSub", "TestSub"}};
    for (const auto &d : defaults) {
        SCOPED_TRACE(d.field);
        auto *widget = window->findChild<QWidget *>(T(d.field));
        ASSERT_NE(widget, nullptr);
        const QVariant text = widget->property("text");
        EXPECT_EQ(text.toString(), T(d.text));
        EXPECT_TRUE(widget->isVisible());
    }
    EXPECT_EQ(Find<QComboBox>("cboSub")->count(), 32);
    EXPECT_EQ(Find<QPushButton>("cmdCancelP")->text(), T("Cancel Pool"));
    EXPECT_FALSE(Find<QCheckBox>("chkUsedHub")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>("Text1")->isVisible());
    EXPECT_TRUE(run.TestWindowOpen);

    // The received bytes reach the window's log box and the program's view alike.
    BoxAnswerer boxes;
    Click("cmdTest");
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(Find<QPlainTextEdit>("txtLog1")->toPlainText().startsWith(T("<2>1")));
    EXPECT_TRUE(mainPane.startsWith(QByteArray::fromHex("02 31"))); // STX, address 1
    hall::test::SaveScreenshot(window.get(), T("orvincfg_frmTest"));
    window->close();
    EXPECT_FALSE(run.TestWindowOpen);
}

TEST_P(ConfigTestWindow, EachButtonSendsItsCommandToItsAddress)
{
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    AddUnit(kCounter, UnitKind::CounterKeypad);
    AddUnit(kHub, UnitKind::Hub).AddMember(kHubCounter);
    AddUnit(kTestHub, UnitKind::Hub);
    AddUnit(kSubQuery, UnitKind::Hub);
    window->show();
    // "W" goes to 64 whatever the hub address box holds; "command H" to that box.
    Type("txtHUBaddr", "5");
    Find<QComboBox>("cboSub")->setCurrentIndex(3);
    Type("txtValue", "12");
    struct Case
    {
        const char *button;
        QByteArray heard; // "<address>:<letter><data>"
        const char *box;  // the start of the box shown; null: none
    };
    const QByteArray hubQuery = "5:Q" + IndexedQueryData(seeded::Hub);
    const Case cases[] = {
        {"cmdPrint", "32:W", nullptr},           {"cmdU", "127:U>59J671", nullptr},
        {"cmdW", "64:W20108", nullptr},          {"cmdDisplay", "1:H007B", "OK:<2>1"},
        {"cmdPRNReset", "32:S>59J671", nullptr}, {"Command1", "32:P", "Addr #32 OK:"},
        {"cmdH", "5:H30012", nullptr},           {"cmdQ", hubQuery, nullptr},
        {"cmdQSub", "0:X3", "Sub 3 OK"},         {"cmdBroad", "127:R>59J671", nullptr},
    };
    NewHeard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        BoxAnswerer boxes;
        Click(c.button);
        // A broadcast is not answered: its frame may still be on its way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return emulator.Heard().size() > m_heard; }, kPatience));
        EXPECT_EQ(NewHeard(), QList<QByteArray>{c.heard});
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.Boxes().isEmpty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1);
            EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(T(c.box)))
                << boxes.Boxes()[0].text.toStdString();
        }
    }
    EXPECT_EQ(emulator.Unit(kTestHub)->HubConfig(), "20108");
}

TEST_P(ConfigTestWindow, StatusReportsTheSixFlagsOrThatTheDispenserIsSilent)
{
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    window->show();
    EXPECT_EQ(StatusAfter(Answer::Reply("111111")),
              T("Serive table : Ok\r\nButton config table : Ok\r\nPrinter Form : Ok\r\n"
                "VNI Table : Ok\r\nScheduler : Ok\r\nXON : 1\r\n"));
    EXPECT_TRUE(
        StatusAfter(Answer::Reply("111101")).contains(T("\r\nScheduler : Error or not Use\r\n")));
    EXPECT_EQ(StatusAfter(Answer::Silent()), T("Could Not connected!"));
}

TEST_P(ConfigTestWindow, RefusalsAndTheCodePromptSendNothing)
{
    AddUnit(kHub, UnitKind::Hub);
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    window->show();
    NewHeard();
    {
        BoxAnswerer boxes;
        Type("txtHUBaddr", "300");
        Click("cmdH");
        Type("txtTD", "x");
        Click("cmdStatus");
        EXPECT_EQ(boxes.Texts(), (QStringList{T("HUB adr must be a number from 0 to 207!"),
                                              T("Printer addr must be a number from 0 to 207!")}));
    }
    // "Command Q" with no hub in the list.
    Find<QComboBox>("cboHub")->clear();
    Click("cmdQ");

    // The code is asked for masked; right or wrong, nothing follows.
    for (const char *entry : {"Tovu", "tovu"}) {
        SCOPED_TRACE(entry);
        BoxAnswerer boxes;
        hall::test::DialogAnswerer<QInputDialog> prompt([entry](QInputDialog &dialog) {
            EXPECT_EQ(dialog.labelText(), T("Password:"));
            EXPECT_EQ(dialog.textEchoMode(), QLineEdit::Password);
            dialog.setTextValue(T(entry));
            dialog.accept();
        });
        Click("cmdMakeTovu");
        EXPECT_EQ(prompt.Shown(), 1);
        EXPECT_TRUE(boxes.Boxes().isEmpty());
    }
    // A marker posted to the bus now is the next frame the units hear.
    bus.RunWhenFree([this] {
        QByteArray reply;
        static_cast<void>(bus.SendCommand(kDispenser, 'P', "marker", reply, 800ms, 1));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return emulator.Heard().size() > m_heard; }, kPatience));
    EXPECT_EQ(NewHeard(), QList<QByteArray>{QByteArray::number(kDispenser) + ":Pmarker"});
}

TEST_P(ConfigTestWindow, CancelPoolEndsTheTicketPoll)
{
    AddUnit(kDispenser, UnitKind::TicketDispenser);
    window->SetTicketPollInterval(20ms);
    window->show();
    Click("cmdPoolTD");
    ASSERT_TRUE(QTest::qWaitFor([&] { return TicketPolls() >= 2; }, kPatience));
    Click("cmdCancelP");
    // The poll's timer is stopped, not merely slow on a loaded machine.
    EXPECT_FALSE(window->findChild<hall::TicketPoll *>()->IsRunning());
    // A marker posted to the bus after the cancel is the next thing the dispenser hears:
    // no poll was queued before it either.
    const hall::test::EmulatedUnit &dispenser = *emulator.Unit(kDispenser);
    const qsizetype heard = dispenser.Received().size();
    bus.RunWhenFree([this] {
        QByteArray reply;
        // The marker only has to be heard; its answer does not matter.
        (void)bus.SendCommand(kDispenser, 'P', "marker", reply, 800ms, 1);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return dispenser.Received().size() > heard; }, kPatience));
    EXPECT_EQ(dispenser.Received().size(), heard + 1);
    EXPECT_EQ(dispenser.Received().last().letter, 'P');
    EXPECT_TRUE(Find<QPushButton>("cmdPoolTD")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigTestWindow, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);

INSTANTIATE_TEST_SUITE_P(Engines, TestWindow, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
