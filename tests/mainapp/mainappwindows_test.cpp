// The main program's windows, offscreen: the start-up checker's progress text, and the
// windows of a program started in the test process: the splash during the start, the main
// window it shows with the port and the queue as the start left them, and the close; the
// later build's "minimize" and its daily power-off; the system's end with a box open.
#include "mainapp/ui/widgetwindows.h"

#include "engine/qman/engine.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/inifile.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/ui/frmabout.h"
#include "engine/shared/wait.h"
#include "engine/ui/devicetestwindows.h"
#include "engine/ui/frmsimtd.h"
#include "mainapp/mainprogram.h"
#include "mainapp/ui/frmmain.h"
#include "mainapp/ui/frmqs.h"
#include "mainapp/ui/frmsplash.h"
#include "setup/ui/frmmessage.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/frmuser.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/busemulator.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/printers.h"
#include "tests/support/programfolder.h"
#include "tests/support/qtmessages.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/support/uniquename.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <gtest/gtest.h>

TEST(frmQS, ShowsTheProgressAndAnErrorInRed)
{
    hall::frmQS window;
    window.Load();
    EXPECT_TRUE(window.IsLoaded());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orv Startup"));
    window.ShowCheckText(QStringLiteral("Checking..."), false);
    EXPECT_EQ(window.CheckText(), QStringLiteral("Checking..."));
    hall::test::SaveScreenshot(&window, QStringLiteral("frmQS"));
    window.ShowCheckText(QStringLiteral("COM Error."), true);
    const QLabel *label = window.findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("255, 0, 0")));
    // The user's close ends the waits that watch the window.
    window.close();
    EXPECT_FALSE(window.IsLoaded());
}

namespace {

using namespace std::chrono_literals;

// A program folder with the VNI tables and nothing else (no announcer to start), the bus on
// an emulated line with no unit, and a command line of the test's own ports and names.
struct TestHall
{
    hall::test::TestDir dir;
    hall::test::BusEmulator emulator;
    hall::OrvinCommandLine cmd;

    explicit TestHall(const QString &line = {})
    {
        EXPECT_TRUE(hall::test::CopyVniTables(dir.Path()));
        const hall::IniFile corsys(dir.File(QStringLiteral("Corsys.ini")));
        EXPECT_TRUE(corsys.WriteIni("Comm", "Device", emulator.DevicePath()));
        EXPECT_TRUE(corsys.WriteIni("Comm", "Baud", "9600"));
        cmd.Line = line;
        cmd.ClientPort = 0;
        cmd.VoicePort = 0;
        cmd.InstanceTitle = hall::test::UniqueName(QStringLiteral("Orvin"));
        cmd.AnnouncerWindow = hall::test::UniqueName(QStringLiteral("Sonvik"));
        cmd.AnnouncerMessageWindow = hall::test::UniqueName(QStringLiteral("SonvikMsg"));
    }
};

// A key on the start's splash, once it is up, ends its wait.
void PassTheSplash(hall::WidgetWindows &windows)
{
    QTimer::singleShot(50ms, [&windows] {
        if (windows.Splash())
            QTest::keyClick(windows.Splash(), Qt::Key_Escape);
    });
}

} // namespace

TEST(WidgetWindows, TheStartShowsTheSplashThenTheMainWindow)
{
    TestHall t;
    ASSERT_FALSE(testing::Test::HasFailure());

    hall::test::BoxAnswerer boxes;
    hall::WidgetWindows windows(t.dir.Path(), QStringLiteral("6.10.8.4"));
    {
        hall::MainProgram program(t.dir.Path(), t.cmd,
                                  hall::MakeProgramProfile(hall::Program::Orvin), windows,
                                  hall::DefaultClock());
        program.SetInitPauses(hall::InitPauses::NoPauses());
        QSignalSpy ended(&program, &hall::MainProgram::Ended);

        // The splash is up during the start; a key on it, pressed while the start waits on
        // it, closes it, which ends that wait (it lasts while the splash is loaded).
        QString splashVersion;
        bool keyClosedTheSplashInItsWait = false;
        // Looked at every 10 ms until the splash is loaded and the start waits on it: a slow
        // start (a sanitizer build) loads it later than any fixed time.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            hall::frmSplash *splash = windows.Splash();
            if (!splash || !splash->Loaded() || hall::WaitDepth() == 0)
                return;
            look.stop();
            splashVersion = splash->findChild<QLabel *>(QStringLiteral("lblVersion"))->text();
            const bool waiting = hall::WaitDepth() > 0;
            QTest::keyClick(splash, Qt::Key_Escape);
            keyClosedTheSplashInItsWait = waiting && !windows.SplashLoaded();
        });
        look.start(10ms);
        ASSERT_TRUE(program.Main()) << boxes.Texts().join(u'|').toStdString();
        EXPECT_EQ(splashVersion, QStringLiteral("Version 6.10.8-build4"));
        EXPECT_TRUE(keyClosedTheSplashInItsWait);
        EXPECT_EQ(windows.Splash(), nullptr) << "unloaded once the main window is shown";
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();

        hall::frmMain *window = windows.MainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Zel-Queue Management System"));
        EXPECT_EQ(window->StatusText(0), QString::fromLatin1(t.emulator.DevicePath()));
        EXPECT_TRUE(window->LinkShown());
        EXPECT_TRUE(program.Run().QueueStarted) << "the units' initialisation started it";
        EXPECT_EQ(window->findChild<QPushButton *>(QStringLiteral("cmdStart"))->text(),
                  QStringLiteral("STOP"));
        EXPECT_EQ(program.Engine().seams.objectMap, window->ObjectMap());
        QCoreApplication::processEvents(); // the layout after the progress frame went
        hall::test::SaveScreenshot(window, QStringLiteral("frmMain-started"));

        // The close box stops the queue and ends the program once the bus is free.
        window->close();
        EXPECT_FALSE(program.Run().QueueStarted);
        ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
        EXPECT_FALSE(window->isVisible());
        // The windows go before the program's parts.
        windows.DeleteWindows();
    }
}

TEST(WidgetWindows, TheLaterBuildMinimisesOnItsWordAndItsPowerOffClosesTheSimulatorsFirst)
{
    TestHall t(QStringLiteral("x/MinImizeD"));
    ASSERT_FALSE(testing::Test::HasFailure());

    hall::test::BoxAnswerer boxes;
    hall::WidgetWindows windows(t.dir.Path(), QStringLiteral("6.10.8.6"));
    {
        hall::MainProgram program(t.dir.Path(), t.cmd,
                                  hall::MakeProgramProfile(hall::Program::Orvinsql), windows,
                                  hall::DefaultClock());
        program.SetInitPauses(hall::InitPauses::NoPauses());
        PassTheSplash(windows);
        ASSERT_TRUE(program.Main()) << boxes.Texts().join(u'|').toStdString();
        hall::frmMain *window = windows.MainWindow();
        ASSERT_NE(window, nullptr);
        // No notification area offscreen: minimised, not hidden, or nothing could bring it
        // back.
        EXPECT_TRUE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());

        window->DeviceTest().ShowSimulators();
        QPointer<QWidget> ticketSimulator = window->DeviceTest().TicketSimulator();
        ASSERT_TRUE(ticketSimulator && ticketSimulator->isVisible());
        int powerOffs = 0;
        program.SetPowerOff([&] {
            ++powerOffs;
            EXPECT_FALSE(ticketSimulator && ticketSimulator->isVisible());
            EXPECT_TRUE(window->isVisible()) << "the main window goes after the power-off";
        });
        QSignalSpy ended(&program, &hall::MainProgram::Ended);
        program.ShutdownPC();
        EXPECT_EQ(powerOffs, 1);
        EXPECT_FALSE(window->isVisible());
        ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticketSimulator.isNull(); }, 5000));
        windows.DeleteWindows();
    }
}

TEST(WidgetWindows, TheEndLetsGoOfTheDatabaseWindowsFirstAlsoOneThatIsOpen)
{
    TestHall t;
    ASSERT_FALSE(testing::Test::HasFailure());

    hall::test::BoxAnswerer boxes;
    hall::WidgetWindows windows(t.dir.Path(), QStringLiteral("6.10.8.4"));
    hall::test::QtMessageCapture messages;
    {
        hall::MainProgram program(t.dir.Path(), t.cmd,
                                  hall::MakeProgramProfile(hall::Program::Orvin), windows,
                                  hall::DefaultClock());
        program.SetInitPauses(hall::InitPauses::NoPauses());
        PassTheSplash(windows);
        ASSERT_TRUE(program.Main()) << boxes.Texts().join(u'|').toStdString();
        hall::frmMain *window = windows.MainWindow();
        ASSERT_NE(window, nullptr);
        window->findChild<QPushButton *>(QStringLiteral("cmdStart"))->click();
        ASSERT_FALSE(program.Run().QueueStarted);
        const auto trigger = [&](const char *name) {
            window->findChild<QAction *>(QString::fromLatin1(name))->trigger();
        };

        // The counter messages and the operator list, each opened and closed: the message
        // window is kept for the run.
        hall::test::DialogAnswerer<hall::frmMessage> message(
            [](hall::frmMessage &w) { w.reject(); });
        hall::test::DialogAnswerer<hall::frmUser> users([](hall::frmUser &w) { w.reject(); });
        trigger("mnMessage");
        trigger("mnUser");
        ASSERT_EQ(message.Shown(), 1);
        ASSERT_EQ(users.Shown(), 1);

        // The daily power-off comes from the main loop while the queue setup is open.
        int powerOffs = 0;
        program.SetPowerOff([&] { ++powerOffs; });
        QPointer<hall::frmQueue> setup;
        bool leftOpen = false;
        hall::test::DialogAnswerer<hall::frmQueue> queue([&](hall::frmQueue &w) {
            setup = &w;
            QTimer::singleShot(0, &program, [&] {
                program.ShutdownPC();
                leftOpen = !setup.isNull();
                if (setup)
                    setup->reject();
            });
        });
        QSignalSpy ended(&program, &hall::MainProgram::Ended);
        trigger("mnDataBase");
        EXPECT_EQ(queue.Shown(), 1);
        EXPECT_EQ(powerOffs, 1);
        EXPECT_FALSE(leftOpen) << "the open window goes before the database closes";
        EXPECT_FALSE(program.Db().IsOpen());
        ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
        windows.DeleteWindows();
    }
    EXPECT_TRUE(messages.Containing(QStringLiteral("still in use")).isEmpty())
        << messages.All().toStdString();
}

// SIGTERM while the running program shows a box (here the about box): the box closes, its
// routine returns, and the program ends once. The box stayed before, and the program with it.
TEST(WidgetWindows, TheSystemsEndClosesTheBoxThatIsOpen)
{
    TestHall t;
    ASSERT_FALSE(testing::Test::HasFailure());

    hall::test::BoxAnswerer boxes;
    hall::WidgetWindows windows(t.dir.Path(), QStringLiteral("6.10.8.4"));
    {
        hall::MainProgram program(t.dir.Path(), t.cmd,
                                  hall::MakeProgramProfile(hall::Program::Orvin), windows,
                                  hall::DefaultClock());
        program.SetInitPauses(hall::InitPauses::NoPauses());
        PassTheSplash(windows);
        ASSERT_TRUE(program.Main()) << boxes.Texts().join(u'|').toStdString();
        hall::frmMain *window = windows.MainWindow();
        ASSERT_NE(window, nullptr);

        QSignalSpy ended(&program, &hall::MainProgram::Ended);
        QPointer<hall::frmAbout> open;
        bool closedByTheEnd = false;
        QObject::connect(&program, &hall::MainProgram::Ended,
                         [&] { closedByTheEnd = open && !open->isVisible(); });
        hall::test::DialogAnswerer<hall::frmAbout> about([&](hall::frmAbout &box) {
            open = &box;
            QTimer::singleShot(0, &program, [&program] {
                program.RequestClose(hall::MainProgram::CloseBy::System);
            });
            // Not left open for good when the end does not close it.
            QTimer::singleShot(20s, &box, &QDialog::reject);
        });
        window->findChild<QAction *>(QStringLiteral("mnAbout"))->trigger();
        EXPECT_EQ(about.Shown(), 1);
        EXPECT_TRUE(closedByTheEnd);
        ASSERT_TRUE(ended.count() > 0 || ended.wait(5000));
        EXPECT_EQ(ended.count(), 1);
        EXPECT_TRUE(program.Run().Terminate);
        EXPECT_FALSE(window->isVisible());
        windows.DeleteWindows();
    }
}
