// Sonvik's main window, offscreen: its menus, the status panel, and every way it ends the
// program.
#include "announcer/ui/frmmain.h"

#include "announcer/announcer.h"
#include "announcer/recordingplayer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/support/uniquename.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using hall::Announcer;
using hall::frmMain;

namespace {

class MainWindowTest : public testing::Test
{
protected:
    explicit MainWindowTest(hall::VoiceSettings settings = {})
        : m_announcer(std::move(settings), m_player, m_clock,
                      hall::test::UniqueName(QStringLiteral("ZEL_SONVIK")))
    {
    }

    QAction *Action(const char *name) { return m_window.findChild<QAction *>(QLatin1String(name)); }
    QString NetStatus()
    {
        return m_window.findChild<QLabel *>(QStringLiteral("NetStatus"))->text();
    }

    hall::RecordingPlayer m_player;
    hall::test::FakeClock m_clock;
    Announcer m_announcer;
    frmMain m_window{m_announcer};
};

} // namespace

TEST_F(MainWindowTest, MenusPanelsAndFrameAsTheWindowHasThem)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Sonvik"));
    QStringList menus;
    for (QAction *menu : m_window.menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus.join(QLatin1Char('|')), QStringLiteral("&File|&Communication|&Help"));
    EXPECT_EQ(Action("mnuOptions")->text(), QStringLiteral("&Options"));
    EXPECT_EQ(Action("mnuExit")->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(Action("mnuConnect")->text(), QStringLiteral("&Connect to Server"));
    EXPECT_EQ(Action("mnuAbout")->text(), QStringLiteral("&About"));
    EXPECT_EQ(m_window.findChild<QGroupBox *>(QStringLiteral("fraVolume"))->title(),
              QStringLiteral("Volume"));
    for (const char *panel : {"CommStatus", "Baudrate", "Connected", "NetStatus", "TimeConnect"})
        EXPECT_NE(m_window.findChild<QLabel *>(QLatin1String(panel)), nullptr) << panel;

    // The server of this test refuses: the status shows each step.
    m_window.resize(m_window.sizeHint());
    m_window.show();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    m_announcer.Settings().Port = closed.serverPort();
    closed.close();
    Action("mnuConnect")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return NetStatus() == QStringLiteral("Connect failed."); },
                                10000));
    hall::test::SaveScreenshot(&m_window, QStringLiteral("Sonvik"));
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxEndTheProgram)
{
    QSignalSpy exit(&m_announcer, &Announcer::ExitNow);
    Action("mnuExit")->trigger();
    EXPECT_EQ(exit.count(), 1);

    Announcer other(hall::VoiceSettings{}, m_player, m_clock);
    frmMain window(other);
    QSignalSpy closed(&other, &Announcer::ExitNow);
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(MainWindowTest, ACloseRequestWaitsWhileAModalWindowIsOpen)
{
    QSignalSpy exit(&m_announcer, &Announcer::ExitNow);
    m_window.show();
    QDialog modal(&m_window);
    QTimer::singleShot(0, &modal, [&] {
        m_window.OnCloseRequest(); // the window is disabled: nothing happens
        EXPECT_EQ(exit.count(), 0);
        modal.reject();
    });
    modal.exec();
    m_window.OnCloseRequest();
    EXPECT_EQ(exit.count(), 1);
}
