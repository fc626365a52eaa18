// The main program's windows so far, offscreen: the start-up checker's progress text, and
// the main window's start button, progress frame, port panels and close.
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "mainapp/mainprogram.h"

#include "engine/shared/programprofile.h"
#include "mainapp/programwindows.h"
#include "mainapp/ui/frmmain.h"
#include "mainapp/ui/frmqs.h"
#include "mainapp/ui/widgetwindows.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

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

TEST(frmMain, StartButtonProgressAndPortPanels)
{
    hall::WidgetWindows windows;
    hall::MainProgram program(QString(), {}, hall::MakeProgramProfile(hall::Program::Orvin),
                              windows, hall::DefaultClock());
    hall::frmMain window(program);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zel-Queue Management System"));
    QPushButton *start = window.findChild<QPushButton *>(QStringLiteral("cmdStart"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), QStringLiteral("START"));
    EXPECT_FALSE(window.ProgressShown());

    window.SetCommStatus("/dev/ttyUSB0", "9600", true);
    EXPECT_EQ(window.StatusText(0), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(window.StatusText(1), QStringLiteral("9600"));
    EXPECT_EQ(window.StatusText(2), QStringLiteral("Connected"));
    // An empty name and speed leave their panels.
    window.SetCommStatus({}, {}, false);
    EXPECT_EQ(window.StatusText(0), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(window.StatusText(2), QStringLiteral("Not connected"));
    EXPECT_TRUE(window.StatusText(3).isEmpty());

    window.presetGauge(0, 10);
    window.UpdateGauge(4);
    EXPECT_TRUE(window.ProgressShown());
    const QProgressBar *bar = window.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 4);
    hall::test::SaveScreenshot(&window, QStringLiteral("frmMain"));
    QPushButton *cancel = window.findChild<QPushButton *>(QStringLiteral("cmdMsgCancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(program.Run().InitCancelled);
    window.closeGauge();
    EXPECT_FALSE(window.ProgressShown());

    start->click();
    EXPECT_TRUE(program.Run().QueueStarted);
    EXPECT_EQ(start->text(), QStringLiteral("STOP"));
    start->click();
    EXPECT_FALSE(program.Run().QueueStarted);
    EXPECT_EQ(start->text(), QStringLiteral("START"));

    // Closing the window stops the queue and ends the program.
    program.SetQueueStarted(true);
    window.close();
    EXPECT_FALSE(program.Run().QueueStarted);
}
