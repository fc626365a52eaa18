// The uploader's window offscreen, with the printer's end of a pseudo-terminal in the test:
// the caption, the send from the list with logo1.bin, the lamp and the receive log, the
// boxes of files left out, the port dialog, and a send ended by closing or by "&Set".
#include "tools/pimbrel/frmmain.h"

#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatafolder.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/tools/pimbrel/logofiles.h"
#include "tests/tools/pimbrel/printerend.h"
#include "tools/pimbrel/frmsetport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hall::LogoSender;
using hall::pimbrel::frmMain;
using hall::pimbrel::frmSetPort;
using hall::test::BoxAnswerer;
using hall::test::DialogAnswerer;
using hall::test::FakeClock;
using hall::test::FilledPicture;
using hall::test::PrinterEnd;
using hall::test::TestDir;
using hall::test::WritePicture;
using namespace Qt::StringLiterals;

namespace {

// Each wait below ends as soon as its condition holds, so this limit only bounds how long a stuck
// test hangs.
constexpr int kWait = 10'000; // ms: a deadline, not a timing margin

// Each test builds the window over its own TestDir. The window reads Corsys.ini from that folder
// and takes the clock from the fixture. The printer is a PrinterEnd pseudo-terminal whose received
// bytes and XOFF trigger the tests steer.
class FrmMainTest : public ::testing::Test
{
protected:
    // The ini goes into the folder before the window is built, so the window finds it in the path
    // it is given; calling Start again replaces and destroys the previous window.
    frmMain &Start(const QByteArray &ini)
    {
        dir.Write(u"Corsys.ini"_s, ini);
        window = std::make_unique<frmMain>(dir.Path(), clock);
        // Add File takes paths from the front of `chosen`, in the order they were queued; once the
        // queue is empty it gets an empty string.
        window->SetFileChooser(
            [this](QWidget *) { return chosen.isEmpty() ? QString() : chosen.takeFirst(); });
        window->Start();
        window->show();
        return *window;
    }
    frmMain &StartOnPrinter()
    {
        // [Comm] Device names the pseudo-terminal's device path, so the window's port is the
        // test's printer end.
        return Start("[Comm]\r\nDevice=" + printer.line.DevicePath() + "\r\n");
    }
    QString PrinterPath() const { return QString::fromLatin1(printer.line.DevicePath()); }

    template <typename T> T *Child(const char *name)
    {
        // A missing child records a failure naming the object but still returns null to the
        // caller.
        T *child = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void AddFile(const QString &path)
    {
        // The path is queued before the click because the click runs the chooser, which takes it
        // off the queue.
        chosen.append(path);
        Child<QPushButton>("cmdAddFile")->click();
    }
    // The lamp as drawn: green or red.
    bool LampIsGreen()
    {
        // The label is rendered as drawn, and only its centre pixel is judged.
        const QImage lamp = Child<QLabel>("Shape1")->grab().toImage();
        const QRgb centre = lamp.pixel(lamp.width() / 2, lamp.height() / 2);
        // Exactly one of green > red and red > green must hold, so a centre with equal red and
        // green fails here rather than counting as red.
        EXPECT_NE(qGreen(centre) > qRed(centre), qRed(centre) > qGreen(centre));
        return qGreen(centre) > qRed(centre);
    }
    // Sends one 100 x 50 picture; the printer stops it with XOFF after 20 bytes.
    void SendUntilXoff()
    {
        // A 100 x 50 picture gives a block of 3 + 4 + 728 bytes, so the XOFF after 20 bytes comes
        // long before the end.
        AddFile(WritePicture(dir, u"a.bmp"_s, FilledPicture(100, 50, qRgb(0, 0, 0))));
        printer.xoffAfter = 20;
        Child<QPushButton>("cmdSend")->click();
        // A fatal failure here only leaves this helper, which is why the tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Sender().XonFlag(); }, kWait));
    }
    QStringList LogLines() { return Child<QPlainTextEdit>("text4")->toPlainText().split(u'\n'); }

    PrinterEnd printer;
    // The clock is never advanced in these tests, so every XON and XOFF log line carries this same
    // time stamp.
    FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9))};
    TestDir dir;
    QStringList chosen;
    // Held by pointer so that a second Start can build a fresh window with a different ini in the
    // same test.
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(FrmMainTest, CaptionNamesThePortAndWhetherItOpened)
{
    StartOnPrinter();
    EXPECT_EQ(window->windowTitle(), PrinterPath() + u" Opened."_s);
    EXPECT_TRUE(LampIsGreen());
    hall::test::SaveScreenshot(window.get(), u"pimbrel_frmMain"_s);

    // Without [Comm] Device: port 1.
    Start("[Comm]\r\nBaud=9600\r\n");
    // With no Device entry the window falls back to COM1; only the prefix is checked because
    // whether COM1 opens depends on the machine.
    EXPECT_TRUE(window->windowTitle().startsWith(u"COM1 "_s))
        << window->windowTitle().toStdString();
    // COM0 does not open, and the caption then ends in " fail." instead of " Opened.".
    Start("[Comm]\r\nDevice=COM0\r\n");
    EXPECT_EQ(window->windowTitle(), u"COM0 fail."_s);
}

TEST_F(FrmMainTest, SendPacedByThePrinterEqualsLogoFile)
{
    StartOnPrinter();
    AddFile(WritePicture(dir, u"a.bmp"_s, FilledPicture(100, 50, qRgb(0, 0, 0))));
    AddFile(WritePicture(dir, u"b.bmp"_s, FilledPicture(64, 16, qRgb(255, 255, 255))));
    ASSERT_EQ(Child<QListWidget>("List1")->count(), 2);
    // XOFF after 100 of the 867 bytes stops the send well before its end.
    printer.xoffAfter = 100;
    QSignalSpy finished(&window->Sender(), &LogoSender::Finished);

    Child<QPushButton>("cmdSend")->click();
    const QByteArray logo = dir.Read(u"logo1.bin"_s);
    // The block is 3 header bytes followed by one record per file, each record 4 size bytes plus
    // columns x bands. For 100 x 50 that is 104 columns x 7 bands = 728, and for 64 x 16 it is 64
    // x 2 = 128.
    ASSERT_EQ(logo.size(), 3 + 4 + 728 + 4 + 64 * 2);
    EXPECT_EQ(logo.left(3), QByteArray::fromHex("1c 71 02"));
    EXPECT_EQ(logo, window->LogoDefinitionBlock());
    // cmdSend stays disabled for as long as the send runs.
    EXPECT_FALSE(Child<QPushButton>("cmdSend")->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Sender().XonFlag(); }, kWait));
    EXPECT_FALSE(LampIsGreen());
    EXPECT_EQ(LogLines().last(), u"XOFF:2026-12-13 08:05:09"_s);
    hall::test::SaveScreenshot(window.get(), u"pimbrel_frmMain_xoff"_s);
    // Bytes the printer sends are logged in hex without leading zeros: ESC shows as 1B and LF as
    // A.
    printer.line.Write("\x1b\x0a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines().last() == u"A"_s; }, kWait));
    EXPECT_EQ(LogLines().mid(LogLines().size() - 3),
              (QStringList{u"XOFF:2026-12-13 08:05:09"_s, u"1B"_s, u"A"_s}));
    // While the send waits for XON, the printer has not yet had the whole block.
    EXPECT_LT(printer.received.size(), logo.size());
    EXPECT_TRUE(finished.isEmpty());

    // XON (0x11) lets the rest of the block go.
    printer.line.Write("\x11");
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_TRUE(Child<QPushButton>("cmdSend")->isEnabled());
    EXPECT_TRUE(LampIsGreen());
    EXPECT_EQ(LogLines().last(), u"XON:2026-12-13 08:05:09"_s);
    auto *progress = Child<QProgressBar>("HScroll1");
    EXPECT_EQ(progress->maximum(), logo.size());
    EXPECT_EQ(progress->value(), logo.size());
    // Finished and full progress can come before the printer end has read the last bytes, so the
    // bytes are awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.received.size() >= logo.size(); }, kWait));
    EXPECT_EQ(printer.received, logo);
}

TEST_F(FrmMainTest, FilesLeftOutAreShownAndAnEmptySendRewritesTheLastBlock)
{
    StartOnPrinter();
    BoxAnswerer boxes;
    // Nothing listed: an empty logo1.bin and nothing sent.
    Child<QPushButton>("cmdSend")->click();
    EXPECT_TRUE(QFile::exists(dir.File(u"logo1.bin"_s)));
    EXPECT_TRUE(dir.Read(u"logo1.bin"_s).isEmpty());
    EXPECT_TRUE(Child<QPushButton>("cmdSend")->isEnabled());

    const QString good = WritePicture(dir, u"good.bmp"_s, FilledPicture(8, 8, qRgb(0, 0, 0)));
    // 513 columns is one past the width limit.
    AddFile(WritePicture(dir, u"wide.bmp"_s, FilledPicture(513, 1, qRgb(0, 0, 0))));
    AddFile(dir.Write(u"text.bmp"_s, "not a picture"));
    AddFile(good);
    QSignalSpy finished(&window->Sender(), &LogoSender::Finished);
    Child<QPushButton>("cmdSend")->click();
    // Each file left out gets its own box, shown in list order and before the send starts.
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.Boxes()[0].text,
              u"Logo must size smaller than 512 pixels width and 128 pixels height."_s);
    EXPECT_TRUE(boxes.Boxes()[1].text.contains(u"text.bmp"_s));
    ASSERT_TRUE(finished.wait(kWait));
    const QByteArray sent = dir.Read(u"logo1.bin"_s);
    // The count byte is 01 because only good.bmp made it into the block.
    EXPECT_EQ(sent.left(3), QByteArray::fromHex("1c 71 01"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.received.size() >= sent.size(); }, kWait));
    EXPECT_EQ(printer.received, sent);

    // Only files left out: the block of the last send is written again, and not sent.
    Child<QListWidget>("List1")->clear();
    // The file is never written, so it cannot be read.
    AddFile(dir.File(u"gone.bmp"_s));
    Child<QPushButton>("cmdSend")->click();
    EXPECT_EQ(dir.Read(u"logo1.bin"_s), sent);
    EXPECT_FALSE(window->Sender().Sending());
    // The missing file adds one more box to the two from the previous send.
    EXPECT_EQ(boxes.Boxes().size(), 3);
}

TEST_F(FrmMainTest, ClosingTheWindowEndsASendWaitingForXon)
{
    StartOnPrinter();
    QSignalSpy finished(&window->Sender(), &LogoSender::Finished);
    ASSERT_NO_FATAL_FAILURE(SendUntilXoff());
    // Closing emits Finished before close returns, with false because the block never went out in
    // full.
    window->close();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(window->Sender().Sending());
}

TEST_F(FrmMainTest, PortDialogSavesTheDeviceAndEndsASend)
{
    // A second pseudo-terminal that the dialog can switch to.
    PrinterEnd second;
    StartOnPrinter();
    QSignalSpy finished(&window->Sender(), &LogoSender::Finished);
    ASSERT_NO_FATAL_FAILURE(SendUntilXoff());

    BoxAnswerer boxes;
    QStringList ports;
    QString captionAfterSet;
    // The answerer runs this lambda on the frmSetPort when it is shown, while the menu action is
    // still inside its trigger call.
    DialogAnswerer<frmSetPort> answer([&](frmSetPort &dialog) {
        hall::test::SaveScreenshot(&dialog, u"pimbrel_frmSetPort"_s);
        auto *list = dialog.findChild<QComboBox *>(u"cboModems"_s);
        for (int i = 0; i < list->count(); ++i)
            ports.append(list->itemText(i));
        EXPECT_EQ(list->currentText(), PrinterPath());
        EXPECT_EQ(dialog.windowTitle(), u"Set COM Port"_s);
        auto *set = dialog.findChild<QPushButton *>(u"cmdOK"_s);
        // OK with no device selected shows a critical box and changes nothing.
        list->setCurrentIndex(-1);
        set->click();
        // The second printer stands where a COM port would.
        list->addItem(QString::fromLatin1(second.line.DevicePath()));
        list->setCurrentIndex(list->count() - 1);
        set->click();
        // The caption is read while the dialog is still open, which shows that OK opens the new
        // port at once.
        captionAfterSet = window->windowTitle();
        EXPECT_TRUE(dialog.isVisible()); // the dialog stays open
        dialog.reject();
    });
    window->findChild<QAction *>(u"mnSetPort"_s)->trigger();
    ASSERT_EQ(answer.Shown(), 1);
    // The list offers COM1 to COM8, followed by the device the window currently has open.
    EXPECT_EQ(ports, (QStringList{u"COM1"_s, u"COM2"_s, u"COM3"_s, u"COM4"_s, u"COM5"_s, u"COM6"_s,
                                  u"COM7"_s, u"COM8"_s, PrinterPath()}));
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Please select a Device and Baudrate!"_s);
    EXPECT_EQ(captionAfterSet, QString::fromLatin1(second.line.DevicePath()) + u" Opened."_s);
    EXPECT_TRUE(dir.Read(u"Corsys.ini"_s).contains("Device=" + second.line.DevicePath()));
    // Switching ports ends the send that was waiting for XON, and it reports that send as not
    // completed.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());

    // The new port carries the next send.
    printer.received.clear();
    // A send made directly through the sender shows which line it now writes to.
    window->Sender().Send("\x1c\x71");
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.received.size() == 2; }, kWait));
    EXPECT_TRUE(printer.received.isEmpty());
}

// "Add Logo Files" has no folder of its own: it starts in home (no Documents here), not in
// the working folder, and listing the data folder leaves the databases' locks in place.
TEST(PimbrelFileDialog, AddLogoFilesStartsAtHomeAndLeavesTheLocksOfWhatItLists)
{
    hall::test::LiveDataFolder live;
    ASSERT_TRUE(live.IsLive());
    FakeClock clock;
    // Start and SetFileChooser are not called here, so Add File opens a real QFileDialog.
    frmMain window(live.Path(), clock);
    hall::test::BrowseCheck check;
    DialogAnswerer<QFileDialog> answer(hall::test::BrowseToDataFolder(live, check));
    window.findChild<QPushButton *>(u"cmdAddFile"_s)->click();
    EXPECT_EQ(check.shown, 1);
    EXPECT_EQ(check.startFolder, QDir(live.Home()).absolutePath());
    EXPECT_TRUE(check.listed);
    EXPECT_EQ(check.locksAfter, live.HeldLocks());
    // The browse adds nothing to the list.
    EXPECT_EQ(window.findChild<QListWidget *>(u"List1"_s)->count(), 0);
}
