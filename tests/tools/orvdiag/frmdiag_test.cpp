// The diagnostics window driven offscreen against emulated units: its start from
// Corsys.ini, its buttons, the presses an exchange held back, and its closing.
#include "tools/orvdiag/frmdiag.h"

#include "engine/shared/ui/portnamebox.h"
#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/tools/orvdiag/commline.h"
#include "tools/orvdiag/heldinput.h"
#include "tools/orvdiag/qcommlog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <memory>

using hall::DiagIcon;
using hall::frmDiag;
using hall::test::Answer;
using hall::test::BusEmulator;
using hall::test::FakeClock;
using hall::test::TestDir;
using hall::test::UnitKind;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

struct Shown
{
    DiagIcon icon;
    QString text;
};

class FrmDiagTest : public ::testing::Test
{
protected:
    // A window on a program folder whose Corsys.ini holds `ini`, started.
    frmDiag &Start(const QByteArray &ini)
    {
        dir.Write(u"Corsys.ini"_s, ini);
        hall::QCommSettings settings = hall::DiagCommSettings();
        settings.ReplyWait = replyWait;
        window = std::make_unique<frmDiag>(dir.Path(), clock, settings);
        window->SetMessageSink([this](DiagIcon icon, const QString &text) {
            shown.append({icon, text});
        });
        window->Start();
        return *window;
    }
    frmDiag &StartOnEmulator()
    {
        return Start("[Comm]\r\nDevice=" + emulator.DevicePath() + "\r\nBaud=9600\r\n");
    }

    template <typename T> T *Child(const char *name)
    {
        T *child = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Panel(const char *key) { return Child<QLabel>(key)->text(); }

    // A click as the window system delivers it: stamped on the window system's clock now,
    // queued, and handed over by the event loop.
    void QueueClick(const char *button)
    {
        QPushButton *b = Child<QPushButton>(button);
        const QPointF at = b->mapTo(window.get(), b->rect().center());
        QWindow *handle = window->windowHandle();
        const ulong stamp = hall::HeldInputFilter::WindowSystemTime(window.get());
        using WSI = QWindowSystemInterface;
        for (const auto &[buttons, type] : {std::pair{Qt::LeftButton, QEvent::MouseButtonPress},
                                            std::pair{Qt::NoButton, QEvent::MouseButtonRelease}})
            WSI::handleMouseEvent<WSI::AsynchronousDelivery>(
                handle, stamp, at, handle->mapToGlobal(at), buttons, Qt::LeftButton, type);
    }

    BusEmulator emulator;
    FakeClock clock;
    TestDir dir;
    std::chrono::milliseconds replyWait = hall::test::kQuickReplyWait;
    std::unique_ptr<frmDiag> window;
    QList<Shown> shown;
};

} // namespace

TEST_F(FrmDiagTest, StartOpensThePortOfCorsysIni)
{
    frmDiag &w = StartOnEmulator();
    EXPECT_EQ(w.windowTitle(), u"Zel-Orv200-Diagnostic"_s);
    EXPECT_TRUE(w.QComm1().IsOpened());
    EXPECT_EQ(Panel("CommStatus"), QString::fromLatin1(emulator.DevicePath()));
    EXPECT_EQ(Panel("Baudrate"), u"9600"_s);
    EXPECT_EQ(Panel("TimeConnect"), u"09:00:00"_s);
    EXPECT_EQ(Child<QComboBox>("cboModems")->currentText(),
              QString::fromLatin1(emulator.DevicePath()));
    EXPECT_EQ(Child<QComboBox>("cboBaud")->currentText(), u"9600"_s);
    EXPECT_EQ(Child<QComboBox>("cboAddr")->count(), 72);
    EXPECT_EQ(Child<QComboBox>("cboAddr")->currentText(), QString());
    EXPECT_EQ(Child<QComboBox>("cboHub")->itemText(0), u"64"_s);
    EXPECT_EQ(Child<QComboBox>("cboHub")->currentText(), u"cboHub"_s);
    EXPECT_EQ(Child<QComboBox>("cboSub")->count(), 32);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(w.QComm1().LogData());
}

// A device path longer than the port box shows where two adapters of one kind differ, the
// serial number near its end, and the whole path is the box's tooltip.
TEST_F(FrmDiagTest, ALongDevicePathShowsItsSerialNumberAndIsWholeInTheTip)
{
    const QByteArray device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0";
    frmDiag &w = Start("[Comm]\r\nDevice=" + device + "\r\nBaud=9600\r\n");
    w.show();
    auto *box = qobject_cast<hall::PortNameBox *>(Child<QComboBox>("cboModems"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QString::fromLatin1(device));
    EXPECT_EQ(box->toolTip(), QString::fromLatin1(device));
    EXPECT_TRUE(box->DisplayedText().endsWith(u"A10KZ3QB"_s)) << box->DisplayedText().toStdString();
    hall::test::SaveScreenshot(&w, u"frmDiag_devicepath"_s);
}

TEST_F(FrmDiagTest, DeviceWithoutBaudOpensTheControlsOwnPort)
{
    Start("[Comm]\r\nDevice=COM3\r\n");
    EXPECT_EQ(Panel("CommStatus"), u"COM1"_s);
    EXPECT_EQ(Panel("Baudrate"), u"38400"_s);
    EXPECT_EQ(Child<QComboBox>("cboModems")->currentText(), u"COM3"_s);
    EXPECT_EQ(Child<QComboBox>("cboBaud")->currentIndex(), -1);

    // A Baud that is no number is shown, and the start goes on.
    Start("[Comm]\r\nDevice=COM3\r\nBaud=fast\r\n");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, u"Invalid [Comm] Baud in Corsys.ini: fast"_s);
    EXPECT_EQ(Panel("CommStatus"), u"COM1"_s);
}

TEST_F(FrmDiagTest, ButtonsRunTheirTestsWithTheBoxesTexts)
{
    emulator.AddUnit(5, UnitKind::MainDisplay);
    StartOnEmulator();
    Child<QComboBox>("cboAddr")->setEditText(u"5"_s);
    Child<QPushButton>("cmdTest")->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].icon, DiagIcon::Information);
    EXPECT_EQ(shown[0].text, u"Address #5 OK."_s);

    Child<QComboBox>("cboINFLine")->setCurrentIndex(1); // "6"
    Child<QLineEdit>("Text2")->setText(u"A8"_s);
    Child<QPushButton>("Command2")->click();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text, u"Command Sent."_s);
    EXPECT_EQ(emulator.Unit(5)->Received().last().data, "0001" + QByteArray(42, 'A'));

    // The unit's answers are in the log.
    EXPECT_TRUE(window->findChild<QPlainTextEdit *>(u"txtLog"_s)
                    ->toPlainText()
                    .startsWith(u"<2>5001P18<3>"_s));
}

TEST_F(FrmDiagTest, PressHeldByAnExchangeIsNotActedOnAfterwards)
{
    Answer late = Answer::Reply({});
    late.delay = 300ms;
    emulator.AddUnit(64, UnitKind::Hub).QueueAnswer(late);
    replyWait = 2s;
    frmDiag &w = StartOnEmulator();
    Child<QComboBox>("cboHub")->setEditText(u"64"_s);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The press is made when the hub has heard the command, while its reply is still 300 ms
    // away: inside the exchange however late this thread runs.
    bool disabledDuringExchange = false;
    QObject::connect(
        &emulator, &BusEmulator::FrameHandled, &w,
        [&] {
            disabledDuringExchange = !Child<QPushButton>("cmdDump")->isEnabled();
            QueueClick("cmdDump");
        },
        Qt::SingleShotConnection);
    QueueClick("cmdTestHub");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 3000));
    EXPECT_EQ(shown[0].text, u"HUB Addr #64 OK"_s);
    EXPECT_TRUE(disabledDuringExchange);
    EXPECT_TRUE(Child<QPushButton>("cmdDump")->isEnabled());
    // A marker: a press after the exchange is the next command the hub hears, so a held
    // press acted on late would have come before it.
    emulator.Unit(64)->QueueAnswer(Answer::Reply({}));
    QueueClick("cmdTestHub");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 3000));
    ASSERT_EQ(emulator.Unit(64)->Received().size(), 2);
    EXPECT_EQ(emulator.Unit(64)->Received().last().letter, 'P') << "the held press ran Dump HUB";

    // A press made after the exchange is acted on.
    QueueClick("cmdDump");
    ASSERT_TRUE(QTest::qWaitFor([&] { return emulator.Unit(64)->Received().size() == 3; }, 3000));
    EXPECT_EQ(emulator.Unit(64)->Received().last().letter, 'Z');
}

TEST_F(FrmDiagTest, ClosingClosesThePort)
{
    frmDiag &w = StartOnEmulator();
    w.show();
    ASSERT_TRUE(w.QComm1().IsOpened());
    w.close();
    EXPECT_FALSE(w.QComm1().IsOpened());
}

TEST_F(FrmDiagTest, LogBoxSendsTypedKeysAndEmptiesOnADoubleClick)
{
    frmDiag &w = StartOnEmulator();
    auto *box = Child<QPlainTextEdit>("txtLog");
    w.QComm1().AppendToLog("\x02"
                           "5001P18\x03");
    EXPECT_EQ(box->toPlainText(), u"<2>5001P18<3>\n"_s);

    QTest::keyClicks(box, u"A"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return emulator.ReceivedBytes() == "A"; }, 2000));
    EXPECT_EQ(box->toPlainText(), u"<2>5001P18<3>\nA"_s) << "the typed key shows too";

    QTest::mouseDClick(box->viewport(), Qt::LeftButton);
    EXPECT_TRUE(box->toPlainText().isEmpty());
    EXPECT_TRUE(w.QComm1().Log().Text().isEmpty());

    // A CR LF that arrives in two pieces is one line break.
    w.QComm1().AppendToLog("a\r");
    w.QComm1().AppendToLog("\nb");
    EXPECT_EQ(box->toPlainText(), u"a\nb"_s);
}
