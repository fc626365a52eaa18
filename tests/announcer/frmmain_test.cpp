// Sonvik's main window, offscreen: its menus, the status panel, the volume panel over a
// mixer in memory (and the real one of a machine without a sound card), the tray icon, the
// about box, and every way it ends the program.
#include "announcer/ui/frmmain.h"

#include "announcer/alsamixer.h"
#include "announcer/announcer.h"
#include "announcer/callscheduler.h"
#include "announcer/recordingplayer.h"
#include "announcer/ui/frmsetting.h"
#include "engine/shared/ui/frmabout.h"
#include "engine/shared/ui/frmsystray.h"
#include "tests/announcer/fakemixer.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"
#include "tests/support/uniquename.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using hall::Announcer;
using hall::frmMain;
using hall::frmSysTray;
using hall::MixerControlType;
using hall::MixerLine;
using hall::test::BoxAnswerer;

namespace {

// Upper bound for each wait; each wait returns once its condition holds.
constexpr int kWaitMs = 10000;

// The first slot is set to Vietnamese so the settings test can see whether the settings window
// changed it.
hall::VoiceSettings Speaking()
{
    hall::VoiceSettings s;
    s.First = "Vietnamese";
    return s;
}

class MainWindowTest : public testing::Test
{
protected:
    // The announcer takes the player and clock, which are declared above it and so are built
    // first.
    MainWindowTest()
        : m_announcer(Speaking(), m_player, m_clock,
                      hall::test::UniqueName(QStringLiteral("ZEL_SONVIK")))
    {
        // A sound card's mixer with the sound on: the master at 50, the wave full.
        m_device.AddLine(MixerLine::Speakers, 0, 65535, 32750);
        m_device.AddLine(MixerLine::WaveOut, 0, 87, 87);
    }

    // Builds a new main window over the announcer and the in-memory mixer, with its ini file in
    // the test folder. Calling it again replaces the previous window.
    frmMain &Load(bool trayAvailable = false)
    {
        hall::SonvikWindowSetup setup;
        setup.IniPath = m_dir.File(QStringLiteral("voice.ini"));
        setup.ProgramFolder = m_dir.Path();
        setup.FileVersion = QStringLiteral(HALL_SONVIK_FILE_VERSION);
        setup.TrayAvailable = trayAvailable;
        m_window = std::make_unique<frmMain>(m_announcer, m_mixer, setup);
        return *m_window;
    }

    // Looks a child up by object name and returns null when there is none, which the panel loop
    // below checks.
    template <typename T> T *Child(const char *name)
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    QAction *Action(const char *name) { return Child<QAction>(name); }
    QString NetStatus() { return Child<QLabel>("NetStatus")->text(); }
    bool Warned() { return !Child<QLabel>("lblWarn")->isHidden(); }
    bool TrayWarns()
    {
        // The tray shows imgSystray1 while the warning is up, so equal cache keys mean the tray
        // warns.
        return m_window->Tray()->IconHandle().cacheKey() == m_window->imgSystray1().cacheKey();
    }
    void ClickTray(QSystemTrayIcon::ActivationReason reason)
    {
        // Emitting activated by hand stands in for a click on the tray icon.
        emit m_window->Tray()->findChild<QSystemTrayIcon *>()->activated(reason);
    }

    // Runs `inside` once the modal window that `open` shows is up, then closes it.
    void WithModal(const std::function<void()> &open, const std::function<void(QDialog *)> &inside)
    {
        bool ran = false;
        // The zero-delay timer fires inside the event loop that the modal window runs once open
        // has shown it. Rejecting ends that loop, so open returns.
        QTimer::singleShot(0, m_window.get(), [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only the lambda, so ran stays false and the check after open
            // reports it.
            ASSERT_NE(dialog, nullptr);
            inside(dialog);
            ran = true;
            dialog->reject();
        });
        open();
        EXPECT_TRUE(ran);
    }

    hall::test::TestDir m_dir;
    hall::RecordingPlayer m_player;
    hall::test::FakeClock m_clock;
    Announcer m_announcer;
    hall::test::FakeMixerDevice m_device;
    hall::Mixer m_mixer{m_device};
    // Declared last, the window is destroyed first, before the announcer and mixer it refers to.
    std::unique_ptr<frmMain> m_window;
};

} // namespace

TEST_F(MainWindowTest, MenusPanelsAndFrameAsTheWindowHasThem)
{
    Load();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Sonvik"));
    QStringList menus;
    for (QAction *menu : m_window->menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus.join(QLatin1Char('|')), QStringLiteral("&File|&Communication|&Help"));
    EXPECT_EQ(Action("mnuOptions")->text(), QStringLiteral("&Options"));
    EXPECT_EQ(Action("mnuExit")->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(Action("mnuConnect")->text(), QStringLiteral("&Connect to Server"));
    EXPECT_EQ(Action("mnuAbout")->text(), QStringLiteral("&About"));
    EXPECT_EQ(Child<QGroupBox>("fraVolume")->title(), QStringLiteral("Volume"));
    for (const char *panel : {"CommStatus", "Baudrate", "Connected", "NetStatus", "TimeConnect"})
        EXPECT_NE(Child<QLabel>(panel), nullptr) << panel;

    // The server of this test refuses: the status shows each step.
    m_window->show();
    // Listening and then closing yields a local port with nothing behind it, so the connection is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    m_announcer.Settings().Port = closed.serverPort();
    closed.close();
    // The port is changed in the live settings before the menu connects.
    Action("mnuConnect")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return NetStatus() == QStringLiteral("Connect failed."); },
                                kWaitMs));
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxEndTheProgram)
{
    Load();
    QSignalSpy exit(&m_announcer, &Announcer::ExitNow);
    // The menu's Exit emits ExitNow at once, unlike the tray's Exit, which asks first.
    Action("mnuExit")->trigger();
    EXPECT_EQ(exit.count(), 1);

    // A second announcer and window, with default settings and setup, closed through the close
    // box.
    Announcer other(hall::VoiceSettings{}, m_player, m_clock);
    hall::Mixer mixer(m_device);
    frmMain window(other, mixer, {});
    QSignalSpy closed(&other, &Announcer::ExitNow);
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(window.Tray(), nullptr) << "the tray icon goes with the window";
}

TEST_F(MainWindowTest, ACloseRequestWaitsWhileAModalWindowIsOpen)
{
    Load();
    QSignalSpy exit(&m_announcer, &Announcer::ExitNow);
    m_window->show();
    // The timer fires inside modal.exec, while the dialog is up.
    QDialog modal(m_window.get());
    QTimer::singleShot(0, &modal, [&] {
        m_window->OnCloseRequest(); // the window is disabled: nothing happens
        EXPECT_EQ(exit.count(), 0);
        modal.reject();
    });
    modal.exec();
    // Once exec has returned no modal window is open, and the same request emits ExitNow.
    m_window->OnCloseRequest();
    EXPECT_EQ(exit.count(), 1);
}

TEST_F(MainWindowTest, ThePanelShowsTheMixerAndWarnsWhenTheSoundIsOff)
{
    // The master at 0: the window shows at start, with the warning and its tray icon.
    m_device.AddLine(MixerLine::Speakers, 0, 65535, 0);
    // AddLine replaces the constructor's levels, so the master starts at 0 and the wave at 60.
    m_device.AddLine(MixerLine::WaveOut, 0, 87, 60);
    Load();
    // In these expectations the sliders show percent of each control's range: 60 of 87 is 68.97,
    // shown as 69, and slider value 1 writes 655, one hundredth of 65535.
    auto *master = Child<QSlider>("sldMaster");
    auto *wave = Child<QSlider>("sldWave");
    EXPECT_EQ(master->value(), 0);
    EXPECT_EQ(wave->value(), 69); // 60 of 87
    EXPECT_EQ(m_device.Value(MixerLine::WaveOut, MixerControlType::Volume), 60)
        << "showing the levels writes nothing back";
    // Levels read through the window give the same start decision as the cases in the announcer
    // test.
    EXPECT_TRUE(hall::ShowMainWindowAtStart(m_window->Levels(), true));
    EXPECT_TRUE(Warned());
    EXPECT_TRUE(TrayWarns());
    m_window->show();
    hall::test::SaveScreenshot(m_window.get(), QStringLiteral("Sonvik-warning"));

    // Master to 1, nothing muted: the warning goes.
    master->setValue(1);
    EXPECT_EQ(m_device.Value(MixerLine::Speakers, MixerControlType::Volume), 655);
    EXPECT_FALSE(Warned());
    EXPECT_FALSE(TrayWarns());
    hall::test::SaveScreenshot(m_window.get(), QStringLiteral("Sonvik"));

    // The wave muted alone: the warning again.
    Child<QCheckBox>("chkWaveMute")->click();
    EXPECT_EQ(m_device.Value(MixerLine::WaveOut, MixerControlType::Mute), 1);
    EXPECT_TRUE(Warned());
    EXPECT_TRUE(TrayWarns());
    // Unmuting the wave alone clears the warning, and a wave volume of 0 brings it back.
    Child<QCheckBox>("chkWaveMute")->click();
    EXPECT_FALSE(Warned());
    wave->setValue(0);
    EXPECT_EQ(m_device.Value(MixerLine::WaveOut, MixerControlType::Volume), 0);
    EXPECT_TRUE(Warned());
}

TEST_F(MainWindowTest, AMixerWithoutPcmWarnsByTheMasterAlone)
{
    // Without the wave line's controls the panel disables the wave slider and mute, and only the
    // master decides the warning. A master at 32750, unmuted, means no warning and no window at
    // start.
    m_device.RemoveControl(MixerLine::WaveOut, MixerControlType::Volume);
    m_device.RemoveControl(MixerLine::WaveOut, MixerControlType::Mute);
    Load();
    EXPECT_FALSE(Warned());
    EXPECT_FALSE(hall::ShowMainWindowAtStart(m_window->Levels(), true));
    EXPECT_FALSE(Child<QSlider>("sldWave")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("chkWaveMute")->isEnabled());
    Child<QCheckBox>("chkMasterMute")->click();
    EXPECT_TRUE(Warned());
}

TEST_F(MainWindowTest, WithoutASoundCardThePanelStandsAtZeroAndWarnsQuietly)
{
    // Anything printed while a missing sound card is opened, shown or written is caught here, and
    // the test wants nothing.
    testing::internal::CaptureStderr();
    hall::AlsaMixerDevice device;
    hall::Mixer mixer(device);
    {
        // The inner scope destroys the window before the captured output is read, so its teardown
        // is covered too.
        frmMain window(m_announcer, mixer, {});
        // The outcome is known only on a machine without /dev/snd; elsewhere only the quiet stderr
        // is checked.
        if (!QFileInfo::exists(QStringLiteral("/dev/snd"))) {
            EXPECT_FALSE(mixer.IsOpen());
            EXPECT_EQ(window.findChild<QSlider *>(QStringLiteral("sldMaster"))->value(), 0);
            EXPECT_EQ(window.findChild<QSlider *>(QStringLiteral("sldWave"))->value(), 0);
            EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("lblWarn"))->isHidden());
        }
        // Writing to a mixer that did not open must also stay silent.
        window.findChild<QSlider *>(QStringLiteral("sldMaster"))->setValue(40);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MainWindowTest, TheTrayIconOpensTheWindowShowsTheBalloonAndAsksBeforeExit)
{
    Load();
    frmSysTray *tray = m_window->Tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->ToolTip(), QStringLiteral("Zel Orv Sound System"));
    const QList<QAction *> items = tray->Menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&Open Sonvik"));
    EXPECT_TRUE(items[0]->font().bold());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("&Exit"));

    // A left click: the balloon.
    ClickTray(QSystemTrayIcon::Trigger);
    EXPECT_EQ(tray->LastBalloon().message, QStringLiteral("Zel Orv Sound System."));
    EXPECT_EQ(tray->LastBalloon().title, QStringLiteral("Zel Orvin"));
    EXPECT_EQ(tray->LastBalloon().icon, QSystemTrayIcon::Information);
    EXPECT_EQ(tray->LastBalloon().timeoutMs, 30000);

    // A double click shows the window, minimized and hidden as it was, in normal state.
    m_window->showMinimized();
    m_window->hide();
    ClickTray(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    m_window->hide();
    // The bold first menu item, "&Open Sonvik", also shows the hidden window.
    items[0]->trigger();
    EXPECT_TRUE(m_window->isVisible()) << "&Open Sonvik";

    // A right click: the menu; "&Exit" asks, and No leaves the program running.
    QSignalSpy exit(&m_announcer, &Announcer::ExitNow);
    ClickTray(QSystemTrayIcon::Context);
    // A context click shows the tray menu, which is hidden again before Exit is triggered.
    EXPECT_TRUE(tray->Menu()->isVisible());
    tray->Menu()->hide();
    {
        // The block ends the answerer that says No before one that says Yes is made for the second
        // try.
        BoxAnswerer boxes{QMessageBox::No};
        items[2]->trigger();
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.Boxes()[0].title, QStringLiteral("Sonvik"));
        EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Exit Sonvik will stop your voice system, "
                                                   "are you sure you want to continue?"));
    }
    // No kept the program running.
    EXPECT_EQ(exit.count(), 0);
    BoxAnswerer yes{QMessageBox::Yes};
    items[2]->trigger();
    EXPECT_EQ(exit.count(), 1);
}

TEST_F(MainWindowTest, MinimizedTheWindowHidesOnlyWhereTheTrayCanBringItBack)
{
    // With a tray, minimizing hides the window. The wait covers a hide that comes later than
    // showMinimized.
    Load(true);
    m_window->show();
    m_window->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_window->isHidden(); }, kWaitMs));
    ClickTray(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(m_window->isVisible());

    // The first window is destroyed before the second is loaded without a tray.
    m_window.reset();
    Load(false);
    m_window->show();
    m_window->showMinimized();
    // The hide would be posted on the state change; a marker posted after it runs later.
    ASSERT_TRUE(m_window->isMinimized());
    bool markerRan = false;
    QMetaObject::invokeMethod(
        m_window.get(), [&markerRan] { markerRan = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&markerRan] { return markerRan; }, kWaitMs));
    EXPECT_TRUE(m_window->isVisible()) << "no notification area: nothing could show it again";
}

TEST_F(MainWindowTest, TheAboutBoxNamesSonvikAndItsFileVersion)
{
    Load();
    // The about box opens through its menu action and is inspected while it is up.
    WithModal([this] { Action("mnuAbout")->trigger(); },
              [](QDialog *dialog) {
                  ASSERT_NE(qobject_cast<hall::frmAbout *>(dialog), nullptr);
                  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About Sonvik"));
                  // "Version " followed by the FileVersion passed in Load.
                  EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("lblVersion"))->text(),
                            QStringLiteral("Version 6.2.0"));
                  EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("lblTitle_0"))->text(),
                            QStringLiteral("Queue Management System"));
                  EXPECT_FALSE(
                      dialog->findChild<QLabel *>(QStringLiteral("lblMaker_2"))->isHidden());
                  hall::test::SaveScreenshot(dialog, QStringLiteral("Sonvik-about"));
              });
}

TEST_F(MainWindowTest, CallsAreSpokenWhileTheSettingsWindowIsOpenAndItsOkAppliesAtOnce)
{
    Load();
    // The scheduler must be running for calls to be spoken while the modal settings window runs
    // its own event loop.
    m_announcer.Scheduler().Start();
    WithModal([this] { Action("mnuOptions")->trigger(); },
              [this](QDialog *dialog) {
                  ASSERT_NE(qobject_cast<hall::frmSetting *>(dialog), nullptr);
                  // Ticket 0x1B = 27 at counter 3, queued from inside the modal loop. Any recorded
                  // step shows it was spoken meanwhile.
                  m_announcer.CallQueue().Enqueue({0, 0, 0, "001B0003"});
                  EXPECT_TRUE(
                      QTest::qWaitFor([this] { return !m_player.Steps().isEmpty(); }, kWaitMs));
              });
    EXPECT_EQ(m_announcer.Settings().First, "Vietnamese") << "closed without OK";

    // Choosing English as the first language and pressing OK changes the announcer's settings
    // before the dialog closes, as the check inside shows.
    WithModal([this] { Action("mnuOptions")->trigger(); },
              [this](QDialog *dialog) {
                  dialog->findChild<QComboBox *>(QStringLiteral("cboLang1"))
                      ->setCurrentText(QStringLiteral("English"));
                  dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
                  EXPECT_EQ(dialog->result(), QDialog::Accepted);
                  EXPECT_EQ(m_announcer.Settings().First, "English");
              });
    // The change remains after WithModal rejects the dialog that was already accepted.
    EXPECT_EQ(m_announcer.Settings().First, "English");
}
