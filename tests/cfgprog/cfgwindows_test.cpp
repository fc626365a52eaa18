// The configuration program's windows at start and end, offscreen: the database dialog
// (its filter, its folder, Cancel), the main window loaded with its lines and link status,
// the queue configuration window with its later tabs over the running engine, the box of a
// file that does not open, the end that closing the queue configuration window brings, and
// a run of sends from its menus.
#include "cfgprog/ui/cfgwindows.h"

#include "cfgprog/ui/cfgdesignwindows.h"
#include "cfgprog/ui/frmmain.h"
#include "engine/qman/powerup.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/ui/frmabout.h"
#include "engine/ui/frmtest.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/frmsetport.h"
#include "setup/ui/frmutils.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/cfgprog/cfgwindowsfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/busemulator.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatafolder.h"
#include "tests/support/printers.h"
#include "tests/support/qtmessages.h"
#include "tests/support/screenshot.h"
#include "ticket/ui/frmdesignticket.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using hall::test::CfgFolder;
using hall::test::CfgWindowsTest;
using hall::test::FileDialogAnswerer;

// Starts through the file dialog and checks both windows, the load log and bringing the queue
// window forward. It then closes the queue window, which must end the whole program.
TEST_F(CfgWindowsTest, TheStartShowsItsWindowsAndClosingTheQueueWindowEndsTheProgram)
{
    FileDialogAnswerer dialog(folder.File(QStringLiteral("Corbase.mdb")));
    ASSERT_TRUE(program.Main());
    // The answerer counts one dialog, with its filter string and the absolute program folder to
    // start in.
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.filters, QStringList{QStringLiteral("Corbase Access Database *.mdb (*.mdb)")});
    EXPECT_EQ(dialog.folder, QFileInfo(folder.Path()).absoluteFilePath());

    hall::frmMain *main = windows.MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Zel-Queue Management System"));
    // Offscreen there is no notification area: the window shows itself.
    EXPECT_FALSE(main->HasTrayIcon());
    EXPECT_TRUE(main->isVisible());
    QStringList texts;
    for (const QLabel *label : main->findChildren<QLabel *>())
        texts << label->text();
    // The main window's labels show the port path, the speed and the link state.
    EXPECT_TRUE(texts.contains(QString::fromLatin1(emulator.DevicePath())));
    EXPECT_TRUE(texts.contains(QStringLiteral("9600")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Connected")));
    hall::frmQueue *queue = windows.QueueWindow();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->isVisible());
    EXPECT_FALSE(queue->isModal());
    // Its later tabs show the running engine's directions and the hub lists.
    const auto *directions = queue->findChild<QTableView *>(QStringLiteral("TDBGrid1"));
    ASSERT_NE(directions, nullptr);
    EXPECT_EQ(directions->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Counter 3"));
    EXPECT_EQ(directions->model()->index(0, 0).data().toString(), QStringLiteral("Main"));
    // Directions come from the running engine: the Main row, Counter 3's column.
    EXPECT_EQ(directions->model()->index(0, 1).data().toString(), QStringLiteral("Left"));
    const auto *available = queue->findChild<QTableView *>(QStringLiteral("TDBGridCounters"));
    ASSERT_NE(available, nullptr);
    // Two available devices here. The count depends on the fixture's own database.
    EXPECT_EQ(available->model()->rowCount(), 2);
    // The layouts take the texts set at the show first.
    QCoreApplication::sendPostedEvents();
    hall::test::SaveScreenshot(main, QStringLiteral("orvincfg_frmMain"));
    hall::test::SaveScreenshot(queue, QStringLiteral("orvincfg_frmQueue"));

    // The main window's load lines stand where the port is opened.
    const QList<QByteArray> log = Log();
    // Starts from the first load line. The log must hold "before DBOpen.." earlier.
    const qsizetype load = log.indexOf("---Start load frMain");
    ASSERT_GT(load, log.indexOf("before DBOpen.."));
    // The lines from the load start to the end must match this list exactly, so nothing is logged
    // after "End initialize.".
    EXPECT_EQ(
        log.mid(load),
        (QList<QByteArray>{"---Start load frMain", "----- Init picObjs & lblInfo..",
                           "----- Init lnTrucks..", "----- Init Scrolling..", "----- Init COM..",
                           "----- Init Menu status..", "----- Load Systray..", "----- Load Done.",
                           "Initialize system..", "End initialize."}));

    // Setup > "&Database" with the window open brings it forward; it does not run the
    // window again inside its own run.
    bool inMenu = true;
    bool ranAgain = false;
    // Fires on the next event-loop pass. If that pass comes while trigger() is still running
    // (inMenu true), the window was run again as a nested loop. The handler records that and
    // rejects the nested run to get out.
    QTimer::singleShot(0, queue, [&] {
        if (inMenu) {
            ranAgain = true;
            queue->done(QDialog::Rejected);
        }
    });
    {
        // Captures Qt's messages so that a "Recursive call" warning would show up in the check
        // below.
        hall::test::QtMessageCapture messages;
        // Minimized first, so the check afterwards shows the menu item restored it.
        queue->showMinimized();
        main->findChild<QAction *>(QStringLiteral("mnDataBase"))->trigger();
        // Cleared once trigger() has returned, so a later firing of the timer counts as nothing.
        inMenu = false;
        EXPECT_TRUE(messages.Containing(QStringLiteral("Recursive call")).isEmpty())
            << messages.All().toStdString();
    }
    EXPECT_FALSE(ranAgain);
    EXPECT_TRUE(queue->isVisible());
    EXPECT_FALSE(queue->isMinimized());
    EXPECT_EQ(quits, 0);

    // Rejecting the window ends the program asynchronously: one quit, no queue window, the main
    // window hidden, Terminate set, the database closed and bak2.mdb present.
    queue->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
    EXPECT_EQ(windows.QueueWindow(), nullptr);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(program.Run().Terminate);
    EXPECT_FALSE(program.Db().IsOpen());
    EXPECT_TRUE(QFileInfo::exists(folder.File(QStringLiteral("bak2.mdb"))));
}

TEST_F(CfgWindowsTest, CancellingTheDialogLoadsNoWindow)
{
    // An empty answer stands for Cancel. Main() returns false before any window is made, and the
    // log stops at "before DBOpen..".
    FileDialogAnswerer dialog{QString()};
    EXPECT_FALSE(program.Main());
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(windows.MainWindow(), nullptr);
    EXPECT_EQ(windows.QueueWindow(), nullptr);
    EXPECT_EQ(Log().last(), "before DBOpen..");
}

// The database dialog lists the program folder, where the databases lie; browsing there
// leaves the locks that SQLite holds on them (the dialog reads none of the files).
TEST_F(CfgWindowsTest, TheDatabaseDialogLeavesTheLocksOfTheFilesItLists)
{
    // The check browses a folder whose files SQLite holds locks on. The held locks afterwards must
    // equal those before.
    hall::test::LiveDataFolder live;
    ASSERT_TRUE(live.IsLive());
    hall::test::BrowseCheck check;
    hall::test::DialogAnswerer<QFileDialog> answer(hall::test::BrowseToDataFolder(live, check));
    QString file;
    // The answer given by BrowseToDataFolder leaves no file chosen, so AskDatabaseFile returns
    // false.
    EXPECT_FALSE(windows.AskDatabaseFile(live.Path(), file));
    EXPECT_EQ(check.shown, 1);
    EXPECT_EQ(check.startFolder, QDir(live.Path()).absolutePath());
    EXPECT_TRUE(check.listed);
    EXPECT_EQ(check.locksAfter, live.HeldLocks());
}

TEST_F(CfgWindowsTest, AFileThatDoesNotOpenIsShownInABox)
{
    // A text file named .mdb. Main() still succeeds, showing one critical box with the
    // native-separator path.
    const QString notes = folder.Write(QStringLiteral("Notes.mdb"), "a text, no database");
    FileDialogAnswerer dialog(notes);
    hall::test::BoxAnswerer boxes;
    ASSERT_TRUE(program.Main());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Boxes().at(0).text,
              QStringLiteral("Can't open Queue database!\n") + QDir::toNativeSeparators(notes));
    // Start-up still runs to its end and makes the queue window. Shutdown then quits once.
    EXPECT_EQ(Log().last(), "End initialize.");
    ASSERT_NE(windows.QueueWindow(), nullptr);
    program.Shutdown();
    EXPECT_EQ(quits, 1);
}

TEST_F(CfgWindowsTest, AReloadWarnsOncePerServiceAddedSinceTheStart)
{
    FileDialogAnswerer dialog(folder.File(QStringLiteral("Corbase.mdb")));
    ASSERT_TRUE(program.Main());
    // Renames service 1 and adds three services, one of them off (q_On 0).
    ASSERT_TRUE(folder.ExecOn(
        QStringLiteral("Corbase.mdb"),
        {QStringLiteral(R"(UPDATE "Queue" SET "q_Name" = 'Deposits' WHERE "q_Number" = 1)"),
         QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_On", "q_Name")
                           VALUES (3, 1, 'New'), (4, 1, 'Newer'), (5, 0, 'Off'))")}));
    hall::test::BoxAnswerer boxes;
    EXPECT_TRUE(windows.ReloadConfiguration());
    const QString warning = QString::fromLatin1(hall::kQueueSystemChangedText);
    // Two warnings, one for each added service that is on. "Off" gives none.
    EXPECT_EQ(boxes.Texts(), (QStringList{warning, warning}));
    EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
    // The reload takes the new name of an existing service but adds no slots: ServiceCount stays
    // 2.
    EXPECT_EQ(program.Tables().ServiceCount, 2);
    EXPECT_EQ(program.Tables().QServices[0].q_Name, "Deposits");
    program.Shutdown();
}

TEST_F(CfgWindowsTest, AResetRunsWithItsMenusOffAndItsCancelStopsItBetweenUnits)
{
    // Units at 10 and 20 answer during the power-up.
    emulator.AddUnit(10, hall::test::UnitKind::CounterKeypad);
    emulator.AddUnit(20, hall::test::UnitKind::MainDisplay);
    hall::frmMain *main = StartOnTheWorkingFile();
    ASSERT_NE(main, nullptr);
    auto *reset = main->findChild<QAction *>(QStringLiteral("mnuReset"));
    auto *setup = main->findChild<QMenu *>(QStringLiteral("mnSetup"));
    auto *panel = main->findChild<QWidget *>(QStringLiteral("fraMess"));
    auto *cancel = main->findChild<QPushButton *>(QStringLiteral("cmdMsgCancel"));
    ASSERT_TRUE(reset && setup && panel && cancel);
    EXPECT_FALSE(panel->isVisible());

    // Yes to the question; the power-up then runs unit by unit from the event loop.
    hall::test::BoxAnswerer boxes{QMessageBox::Yes};
    reset->trigger();
    ASSERT_EQ(boxes.Texts(), QStringList{QString::fromLatin1(hall::kSystemResetQuestion)});
    // The run has started but returned to the test. The Setup menu is off, and the message panel
    // with its Cancel is shown.
    ASSERT_TRUE(program.Runner().Running());
    EXPECT_FALSE(setup->menuAction()->isEnabled());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(cancel->isEnabled());
    // Cancelled before the first unit: only the broadcast goes out, and the day is reset.
    cancel->click();
    // (The layout is settled without running the posted steps.)
    main->centralWidget()->layout()->activate();
    hall::test::SaveScreenshot(main, QStringLiteral("orvincfg_frmMain_running"));
    // The closing box is the second one, after the question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Boxes().size() == 2; }, 10000));
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("System reset done. Please restart Orvin."));
    EXPECT_EQ(boxes.Boxes().last().icon, QMessageBox::Information);
    ASSERT_EQ(emulator.Frames().size(), 1);
    // The one frame has 'R' at byte 5.
    EXPECT_EQ(emulator.Frames().at(0).at(5), 'R'); // to every unit
    // The reset sets GlobalTicketNo to 1001.
    EXPECT_EQ(program.Run().GlobalTicketNo, 1001);
    EXPECT_TRUE(setup->menuAction()->isEnabled());
    EXPECT_FALSE(panel->isVisible());
    program.Shutdown();
}

TEST_F(CfgWindowsTest, MaintenanceAndAboutAreTheProgramsOwn)
{
    hall::frmMain *main = StartOnTheWorkingFile();
    ASSERT_NE(main, nullptr);
    // Starts true, so the EXPECT_FALSE below only passes if the maintenance window ran and found
    // the label hidden.
    bool databaseShown = true;
    hall::test::DialogAnswerer<hall::frmUtils> utils([&](hall::frmUtils &window) {
        databaseShown = window.findChild<QLabel *>(QStringLiteral("lblDatabase"))->isVisible();
        hall::test::SaveScreenshot(&window, QStringLiteral("orvincfg_frmUtils"));
        window.close();
    });
    main->findChild<QAction *>(QStringLiteral("mnDBmaintenance"))->trigger();
    EXPECT_EQ(utils.Shown(), 1);
    EXPECT_FALSE(databaseShown);

    // The version the program was built with, in plain decimals.
    const QString built = QCoreApplication::applicationVersion();
    // A version with zero-padded parts. The About box shows it as "Version 6.8.8", dropping the
    // leading zeros of each part.
    QCoreApplication::setApplicationVersion(QStringLiteral("6.08.0008"));
    QString caption;
    QString version;
    hall::test::DialogAnswerer<hall::frmAbout> about([&](hall::frmAbout &window) {
        caption = window.windowTitle();
        version = window.findChild<QLabel *>(QStringLiteral("lblVersion"))->text();
        hall::test::SaveScreenshot(&window, QStringLiteral("orvincfg_frmAbout"));
        window.close();
    });
    main->findChild<QAction *>(QStringLiteral("mnAbout"))->trigger();
    EXPECT_EQ(caption, QStringLiteral("About Orvincfg"));
    EXPECT_EQ(version, QStringLiteral("Version 6.8.8"));
    // Restores the built version so later tests see it unchanged.
    QCoreApplication::setApplicationVersion(built);
    program.Shutdown();
}

TEST_F(CfgWindowsTest, SetPortHidesOnceThePortOpensAndStaysForAnotherChoice)
{
    hall::frmMain *main = StartOnTheWorkingFile();
    ASSERT_NE(main, nullptr);
    // The dialog is made directly over the program's comm settings, Corsys.ini, port and main
    // window.
    hall::frmSetPort dialog({program.Comm(), program.Corsys(), program.Port(), *main}, main,
                            hall::CfgSetPortOptions());
    dialog.show();
    auto *ports = dialog.findChild<QComboBox *>(QStringLiteral("cboModems"));
    auto *speeds = dialog.findChild<QComboBox *>(QStringLiteral("cboBaud"));
    ASSERT_NE(ports, nullptr);
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(ports->currentText(), QString::fromLatin1(emulator.DevicePath()));
    EXPECT_EQ(speeds->currentText(), QStringLiteral("9600"));
    hall::test::SaveScreenshot(&dialog, QStringLiteral("orvincfg_frmSetPort"));

    // No speed: the box, nothing changed.
    speeds->setCurrentIndex(-1);
    {
        hall::test::BoxAnswerer boxes;
        EXPECT_FALSE(dialog.Apply());
        EXPECT_EQ(boxes.Texts(),
                  QStringList{QStringLiteral("Please select a Device and Baudrate!")});
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(program.Comm().Baud, "9600");

    // A port that is not there: the box, the link down, the dialog open, the choice stored.
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM8")));
    speeds->setCurrentIndex(speeds->findText(QStringLiteral("19200")));
    {
        hall::test::BoxAnswerer boxes;
        EXPECT_FALSE(dialog.Apply());
        EXPECT_EQ(boxes.Boxes().size(), 1);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(program.Port().IsOpen());
    QStringList texts;
    for (const QLabel *label : main->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Not connected")));
    EXPECT_TRUE(folder.Read(QStringLiteral("Corsys.ini")).contains("Baud=19200"));

    // The emulator's port: open, shown, the dialog hidden.
    ports->setCurrentIndex(ports->findText(QString::fromLatin1(emulator.DevicePath())));
    speeds->setCurrentIndex(speeds->findText(QStringLiteral("9600")));
    // On success Apply hides the dialog and the label turns back to "Connected".
    EXPECT_TRUE(dialog.Apply());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(program.Port().IsOpen());
    texts.clear();
    for (const QLabel *label : main->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Connected")));
    program.Shutdown();
}

TEST_F(CfgWindowsTest, TheTestWindowIsTheProgramsOwnAndGoesWithTheProgram)
{
    hall::frmMain *main = StartOnTheWorkingFile();
    ASSERT_NE(main, nullptr);
    // No test window exists before the first show.
    EXPECT_EQ(windows.TestWindow(), nullptr);
    windows.ShowTestWindow();
    hall::frmTest *test = windows.TestWindow();
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    EXPECT_EQ(test->windowTitle(), QStringLiteral("Test"));
    EXPECT_TRUE(program.Run().TestWindowOpen);
    auto *query = test->findChild<QPushButton *>(QStringLiteral("cmdQ"));
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->isVisible());

    // Closed and opened again: the one window, loaded again.
    test->close();
    EXPECT_FALSE(program.Run().TestWindowOpen);
    windows.ShowTestWindow();
    // Reopening gives back the same window object.
    EXPECT_EQ(windows.TestWindow(), test);
    EXPECT_TRUE(program.Run().TestWindowOpen);

    program.Shutdown();
    // Shutdown removes the test window and clears TestWindowOpen.
    EXPECT_EQ(windows.TestWindow(), nullptr);
    EXPECT_FALSE(program.Run().TestWindowOpen);
}
