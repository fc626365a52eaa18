// The configuration program's main window over a started run, offscreen: the PC's clicks,
// "&Init Hub" over emulated hubs, the information frame, the started flag's menus and
// "&Exit", the pictures' numbers and status marks with the bus indicator, the menus'
// messages, the web page, the help file in its viewer, and the echo of the bus's traffic.
#include "cfgprog/ui/frmmain.h"

#include "engine/bus/bus.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/ui/portnamebox.h"
#include "engine/ui/frmtest.h"
#include "mainapp/ui/objectmapview.h"
#include "mainapp/ui/unitpicturewidget.h"
#include "setup/ui/frmqueue.h"
#include "tests/cfgprog/cfgwindowsfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "ticket/ui/frmdesignticket.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using hall::DeviceType;

namespace {

// The indicator colour the status tests expect for the lit phase of a live object's mark, and for
// the PC's mark while the bus indicator is on.
const QColor kGreen(0, 255, 0);
// The colour of an idle mark, of an object whose Alive flag is unset, and of the first blink phase
// of a live mark once the queue is started.
const QColor kGrey(192, 192, 192);

// Each test starts the program on the working file, keeps its main window and object map, and
// shuts the program down afterwards.
class CfgMainWindow : public hall::test::CfgWindowsTest
{
protected:
    void SetUp() override
    {
        // An ASSERT that fails inside the base SetUp only returns from that function, so the
        // failure has to be checked here before starting the program.
        CfgWindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The ASSERT below makes gtest skip the test body when no main window comes back, so the
        // tests can use main and map without null checks.
        main = StartOnTheWorkingFile();
        ASSERT_NE(main, nullptr);
        map = main->Map();
    }
    // Runs after every test, including one that stopped at a failed assertion, so no started
    // program outlives its test.
    void TearDown() override { program.Shutdown(); }

    // Object `index` of the tables, set by hand; the pictures follow.
    hall::QObject &SetObject(int16_t index, DeviceType type, int number, int address)
    {
        hall::HallTables &tables = program.Tables();
        hall::QObject &o = tables.QObjects[index];
        // The slot is first reset to a default object, so fields left by the working file or by an
        // earlier call (ServiceId, Alive, Active) do not carry into the new case.
        o = hall::QObject();
        // The id is 100 plus the index, e.g. index 2 gets 102, which keeps the ids of objects set
        // here distinct from one another.
        o.d_id = 100 + index;
        o.d_Type = type;
        o.d_Number = static_cast<int16_t>(number);
        o.d_Address = static_cast<uint8_t>(address);
        // The count only grows: setting index 3 in a hall of 2 makes it 4, while setting index 0
        // in a hall of 5 leaves 5. Slots skipped in between keep what the tables held.
        tables.QObjectCount = std::max<int16_t>(tables.QObjectCount, index + 1);
        // The pictures are rebuilt from the tables after each change, so the map already shows the
        // new object when the caller gets it back.
        map->SetupObjectPictures();
        // The reference points into the tables, so a caller's later change, such as Alive, lands
        // in the tables after the pictures were built from them.
        return o;
    }
    QAction *Action(const char *name) const
    {
        // Searches every descendant of the main window by object name and returns null when none
        // matches. The tests use the result directly, so a renamed action crashes rather than
        // fails.
        return main->findChild<QAction *>(QString::fromLatin1(name));
    }
    QMenu *Menu(const char *name) const
    {
        return main->findChild<QMenu *>(QString::fromLatin1(name));
    }

    // Both pointers are set in SetUp. The test body runs only when that succeeded.
    hall::frmMain *main = nullptr;
    hall::ObjectMapWidget *map = nullptr;
};

TEST_F(CfgMainWindow, OnlyShiftWithALeftClickOnThePcOpensTheTestWindow)
{
    auto *log = main->findChild<QPlainTextEdit *>(QStringLiteral("txtLog1"));
    ASSERT_NE(log, nullptr);
    // Each case presses one mouse button with modifiers on the PC picture. It states whether the
    // test window must then be visible and whether the log's visibility must flip.
    const struct
    {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        bool opens;
        bool togglesLog;
    } cases[] = {
        {Qt::LeftButton, Qt::NoModifier, false, false},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, false, false},
        {Qt::LeftButton, Qt::ControlModifier, false, false},
        {Qt::RightButton, Qt::NoModifier, false, false},
        {Qt::RightButton, Qt::AltModifier, false, true},
        {Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, false, true},
        {Qt::LeftButton, Qt::ShiftModifier, true, false},
    };
    // The cases run in order on one window. The only case that opens the window comes last, so
    // every earlier case also checks that nothing opened yet.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.keys);
        // Visibility is sampled before the press, so togglesLog checks for a flip, not a state.
        // The Alt right-click flips the log and the Shift+Control right-click flips it back.
        const bool logShown = !log->isHidden();
        QTest::mousePress(map->PcPicture(), c.button, c.keys, QPoint(20, 40));
        // TestWindow can be null until something opens it, hence the null check before isVisible.
        const hall::frmTest *test = windows.TestWindow();
        EXPECT_EQ(test != nullptr && test->isVisible(), c.opens);
        EXPECT_EQ(!log->isHidden(), logShown != c.togglesLog);
    }
    // Reached only after the Shift left-click case has opened the window, so the pointer is not
    // null here.
    EXPECT_EQ(windows.TestWindow()->windowTitle(), QStringLiteral("Test"));
    // The button "frmTest" opens the same window.
    windows.TestWindow()->hide();
    // Command1 is the button the comment above calls frmTest. After the window is hidden, clicking
    // it must show the window again.
    main->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(windows.TestWindow()->isVisible());
}

TEST_F(CfgMainWindow, InitHubWarnsForEachSilentHubThenSaysDone)
{
    // Without a hub: only the end.
    {
        // BoxAnswerer records each message box shown while it lives. The box appears only when the
        // run has ended, so the test waits up to 5 seconds for it.
        hall::test::BoxAnswerer boxes;
        Action("mnInitHub")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Boxes().isEmpty(); }, 5000));
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Init done.")});
        EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Information);
    }
    // Two hubs, the second silent; a counter between them is not sent anything.
    emulator.AddUnit(64, hall::test::UnitKind::Hub);
    SetObject(2, DeviceType::BusHub, 7, 64);
    // A counter sits between the two hubs in the tables, to show that Init Hub picks hubs by type
    // and sends the counter nothing.
    SetObject(3, DeviceType::BusCounter, 5, 11);
    SetObject(4, DeviceType::BusHub, 9, 65);
    hall::test::BoxAnswerer boxes;
    Action("mnInitHub")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Boxes().size() == 2; }, 10000));
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Set config to Hub number: 9 fail."),
                                          QStringLiteral("Init done.")}));
    EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
    // Exactly one W frame reaches the answering hub at 64.
    EXPECT_EQ(emulator.Received(64, 'W').size(), 1);
    EXPECT_TRUE(emulator.Received(11, 'W').isEmpty());
    // The hub's reply went through the echo into the queue configuration window's log.
    const auto *log = windows.QueueWindow()->findChild<QPlainTextEdit *>(QStringLiteral("txtLog1"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("<2>")))
        << log->toPlainText().toStdString();
}

TEST_F(CfgMainWindow, TheInformationFrameShowsTheSpelledLines)
{
    hall::HallTables &tables = program.Tables();
    hall::QObject &counter = SetObject(0, DeviceType::BusCounter, 3, 10);
    // A service id that no service has makes the Service line read NA.
    counter.ServiceId = 9999; // no such service
    auto *frame = map->InfoFrame();

    // A counter's frame has four lines: address, service, and the Wait and Current lines, which
    // are empty here. The click also starts a countdown of 5.
    map->ClickPicture(0);
    EXPECT_EQ(map->InfoLines(),
              (QStringList{QStringLiteral("Address : 10"), QStringLiteral("Service   : NA"),
                           QStringLiteral("Wait        : "), QStringLiteral("Current   : ")}));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->title(), QStringLiteral("Q-Info"));
    EXPECT_EQ(map->InfoCountdown(), 5);

    // A main display right after: line 0 replaced, the others hidden, the countdown kept.
    main->Timer1Tick();
    map->ClickPicture(1);
    EXPECT_EQ(map->InfoLines(), QStringList{QStringLiteral("Address: 20")});
    EXPECT_EQ(map->InfoCountdown(), 4);

    // A dispenser in a hall of 20 services: the first 16 have a line.
    tables.ServiceCount = 20;
    // Twenty services named S0 to S19 with counts 0 to 19. The dispenser's frame then holds its
    // address line plus 16 service lines, S0: 0 through S15: 15, so S16 to S19 get none.
    for (int s = 0; s < 20; ++s) {
        tables.QServices[s].q_Name = "S" + QByteArray::number(s);
        tables.QServices[s].NormalQ.Count = static_cast<int16_t>(s);
    }
    SetObject(2, DeviceType::BusDispenser, 1, 30);
    map->ClickPicture(2);
    const QStringList lines = map->InfoLines();
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines.first(), QStringLiteral("Address: 30"));
    EXPECT_EQ(lines.at(1), QStringLiteral("S0: 0"));
    EXPECT_EQ(lines.last(), QStringLiteral("S15: 15"));

    // The countdown hides the frame; a hub then changes nothing that is shown.
    for (int tick = 0; tick < 5; ++tick)
        main->Timer1Tick();
    EXPECT_FALSE(frame->isVisible());
    // Clicking a hub's picture while the frame is hidden leaves it hidden.
    SetObject(3, DeviceType::BusHub, 8, 64);
    map->ClickPicture(3);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(CfgMainWindow, StartedTheSetupMenusAreOffAndExitIsRefused)
{
    auto *start = main->findChild<QPushButton *>(QStringLiteral("cmdStart"));
    QAction *setup = Menu("mnSetup")->menuAction();
    QAction *restore = Action("mnRestore");
    QAction *maintenance = Action("mnDBmaintenance");
    EXPECT_TRUE(setup->isEnabled());
    EXPECT_TRUE(restore->isEnabled()) << "no menu is disabled at load";
    // cmdStart toggles. The first click sets QueueStarted, relabels the button STOP and disables
    // Setup, Restore and Database Maintenance.
    start->click();
    EXPECT_TRUE(program.Run().QueueStarted);
    EXPECT_EQ(start->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(setup->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_FALSE(maintenance->isEnabled());
    {
        hall::test::BoxAnswerer boxes;
        // While started, Exit shows one warning, leaves Terminate false and does not quit.
        Action("mnExit")->trigger();
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Please Stop Queue first")});
        EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
    }
    EXPECT_FALSE(program.Run().Terminate);
    EXPECT_EQ(quits, 0);

    // A second click stops the queue, relabels the button START and enables the three menus again.
    // Exit then sets Terminate and quits once.
    start->click();
    EXPECT_EQ(start->text(), QStringLiteral("START"));
    EXPECT_TRUE(setup->isEnabled() && restore->isEnabled() && maintenance->isEnabled());
    Action("mnExit")->trigger();
    EXPECT_TRUE(program.Run().Terminate);
    EXPECT_EQ(quits, 1);
}

TEST_F(CfgMainWindow, ThePicturesShowNumbersAndDisplayRecords)
{
    // The engine's objectMap seam must be the main window's own view, so the updates the engine
    // sends reach these pictures.
    hall::ObjectMapView *view = program.Engine().seams.objectMap;
    ASSERT_EQ(view, &main->ObjectMap());
    // The start dressed the hall's two objects; the other pictures stay hidden.
    EXPECT_TRUE(map->Picture(0)->isVisible());
    EXPECT_EQ(map->Picture(0)->CounterLabel()->text(), QStringLiteral("3"));
    EXPECT_TRUE(map->Picture(1)->isVisible());
    EXPECT_FALSE(map->Picture(2)->isVisible());
    SetObject(2, DeviceType::BusDispenser, 1, 30);
    // Ticket numbers show as four digits: 7 gives 0007, 12345 keeps its last four digits 2345, and
    // -1 shows msg in place of a number.
    const struct
    {
        int16_t index;
        DeviceType type;
        int16_t ticket;
        QString shown;
    } cases[] = {
        {0, DeviceType::BusCounter, 7, QStringLiteral("0007")},
        {0, DeviceType::BusCounter, -1, QStringLiteral("msg")},
        {0, DeviceType::BusCounter, 12345, QStringLiteral("2345")},
        {2, DeviceType::BusDispenser, 42, QStringLiteral("0042")},
    };
    for (const auto &c : cases) {
        view->UpdateQObjectView(c.index, c.type, c.ticket, {});
        EXPECT_EQ(map->Picture(c.index)->NumberText(), c.shown) << c.ticket;
    }
    // A main display: the newest record on top, its ticket and counter.
    view->UpdateQObjectView(1, DeviceType::BusMainDisplay, 0, "010101102020210303031");
    EXPECT_EQ(map->Picture(1)->DisplayTexts(),
              (QStringList{QStringLiteral("0303 03"), QStringLiteral("0202 02"),
                           QStringLiteral("0101 01")}));
    // No picture beyond the 36th: nothing, and no failure.
    EXPECT_EQ(map->Picture(36), nullptr);
    view->UpdateQObjectView(40, DeviceType::BusCounter, 7, {});
    view->DrawQObjectStatus(40, DeviceType::BusCounter, true, false, 0);
}

TEST_F(CfgMainWindow, Timer2DrawsTheStatusMarksAndTheBusIndicator)
{
    auto *status = main->findChild<QCheckBox *>(QStringLiteral("chkStatus"));
    ASSERT_NE(status, nullptr);
    // Timer1 ticks every second from the start. Timer2, every 250 ms, runs only while chkStatus is
    // checked.
    EXPECT_TRUE(main->Timer1().isActive());
    EXPECT_EQ(main->Timer1().interval(), 1000);
    EXPECT_FALSE(main->Timer2().isActive());
    status->setChecked(true);
    EXPECT_TRUE(main->Timer2().isActive());
    EXPECT_EQ(main->Timer2().interval(), 250);

    SetObject(0, DeviceType::BusCounter, 3, 10).Alive = true;
    SetObject(1, DeviceType::BusDispenser, 1, 30).Alive = true;
    SetObject(2, DeviceType::BusHub, 8, 64).Alive = true;
    SetObject(3, DeviceType::BusMainDisplay, 40, 20);
    // A bus activity count of 5 keeps the PC's mark green. Five Timer1 ticks later it reads
    // (127,127,127), as checked at the end.
    program.BusLine().SetBusActivityCount(5);
    // Once started, counters and printers get these larger boxes and any other kind the shared
    // otherBox. The idle boxes checked first for counter and dispenser are smaller.
    const QRect counterOn{QPoint(540, 885), QPoint(630, 930)};
    const QRect printerOn{QPoint(615, 1245), QPoint(660, 1305)};
    const QRect otherBox{QPoint(165, 645), QPoint(210, 705)};

    // Not started: every mark idle, grey.
    main->RefreshObjects();
    EXPECT_EQ(map->Picture(0)->IndicatorBox(), QRect(QPoint(555, 885), QPoint(615, 915)));
    EXPECT_EQ(map->Picture(1)->IndicatorBox(), QRect(QPoint(630, 1245), QPoint(660, 1275)));
    EXPECT_EQ(map->Picture(2)->IndicatorBox(), otherBox);
    EXPECT_EQ(map->Picture(0)->IndicatorColour(), kGrey);
    EXPECT_EQ(map->PcColour(), kGreen);

    // Started: the live ones blink, first grey then green; the silent display stays grey.
    program.Run().QueueStarted = true;
    // Three refreshes give grey, green, grey for live objects 0 to 2. Object 3 never had Alive set
    // and stays grey throughout.
    for (const QColor &colour : {kGrey, kGreen, kGrey}) {
        main->RefreshObjects();
        EXPECT_EQ(map->Picture(0)->IndicatorBox(), counterOn);
        EXPECT_EQ(map->Picture(1)->IndicatorBox(), printerOn);
        EXPECT_EQ(map->Picture(2)->IndicatorBox(), otherBox);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(map->Picture(i)->IndicatorColour(), colour) << i;
        EXPECT_EQ(map->Picture(3)->IndicatorColour(), kGrey);
    }
    // Five silent seconds put the bus indicator out.
    for (int tick = 0; tick < 5; ++tick)
        main->Timer1Tick();
    main->RefreshObjects();
    EXPECT_EQ(map->PcColour(), QColor(127, 127, 127));
    hall::test::SaveScreenshot(main, QStringLiteral("orvincfg_frmMain_status"));
}

TEST_F(CfgMainWindow, TheMenusAreThePartsOwn)
{
    QStringList bar;
    for (QAction *menu : main->menuBar()->actions())
        bar << menu->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("&File"), QStringLiteral("&Setup"),
                                QStringLiteral("&Management"), QStringLiteral("&Report"),
                                QStringLiteral("&Help")}));
    // Separators carry no text and are skipped, so only item captions are compared.
    const auto items = [this](const char *menu) {
        QStringList texts;
        for (QAction *action : Menu(menu)->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        return texts;
    };
    EXPECT_EQ(
        items("mnFile"),
        (QStringList{QStringLiteral("&Restore Database"), QStringLiteral("Database &Maintenance"),
                     QStringLiteral("Change Password"), QStringLiteral("&Show Clients"),
                     QStringLiteral("&Exit")}));
    // In Qt menu text, && stands for one literal ampersand, so that item reads Load Printer Button
    // & Service.
    EXPECT_EQ(items("mnSetup"),
              (QStringList{QStringLiteral("&Database"), QStringLiteral("&Communication Port"),
                           QStringLiteral("Ticket &Form"),
                           QStringLiteral("&Load Printer Button && Service"),
                           QStringLiteral("&Load Printer VNI Font"),
                           QStringLiteral("&Ticket Printing Schedule"), QStringLiteral("&Init Hub"),
                           QStringLiteral("&Reset System"), QStringLiteral("Counter Message"),
                           QStringLiteral("Queue Options")}));
    EXPECT_EQ(items("mnManagement"),
              (QStringList{QStringLiteral("&Queue"), QStringLiteral("&Active All")}));
    EXPECT_EQ(items("mnReport"), QStringList{QStringLiteral("View")});
    EXPECT_EQ(items("mnHelp"), (QStringList{QStringLiteral("&Content"), QStringLiteral("&About")}));
    EXPECT_EQ(Action("mnuHelp")->shortcut(), QKeySequence(Qt::Key_F1));

    hall::test::BoxAnswerer boxes;
    // The inert items show nothing.
    for (const char *inert : {"mnRestore", "mnuChangePsw", "mnScheduler", "mnMessage", "mnQOptions",
                              "mnManaQueue", "mnuViewReport"})
        Action(inert)->trigger();
    EXPECT_TRUE(boxes.Boxes().isEmpty());
    Action("mnVoiceClient")->trigger();
    // Object 0 is made inactive first so Active All has something to change. Afterwards its Active
    // flag is true again.
    program.Tables().QObjects[0].Active = false;
    Action("mnActiveQAlls")->trigger();
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("No voice clients for this Version."),
                                          QStringLiteral("All queue objects are marked as "
                                                         "active.")}));
    EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Information);
    EXPECT_TRUE(program.Tables().QObjects[0].Active);
}

TEST_F(CfgMainWindow, TicketFormOpensTheDesignerWithThePrinterFlagsAsTheyStand)
{
    hall::RunState &run = program.Run();
    // The run's printer flags are set before the designer opens. The designer must take them as
    // they stand, so with ZR set its head is the ZR line spacing.
    run.PrinterZR = true;
    run.PrinterT81 = false;
    run.PortDB25 = true;
    QByteArray head;
    // The lambda runs on the designer when it is shown. It records the printer head and closes the
    // designer so that trigger returns.
    hall::test::DialogAnswerer<hall::frmDesignTicket> designer([&](hall::frmDesignTicket &window) {
        head = window.Printer().head;
        window.CloseDesign();
    });
    Action("mnTicketForm")->trigger();
    EXPECT_EQ(designer.Shown(), 1);
    EXPECT_EQ(head, QByteArray::fromHex("1b333c")) << "the ZONE RICH printer's line spacing";
    EXPECT_TRUE(run.PrinterZR);
}

TEST_F(CfgMainWindow, TheWebPageGoesToTheDesktopsHandler)
{
    QList<QUrl> asked;
    bool opens = false;
    // The opener records each URL asked and returns opens, which tells the window whether opening
    // worked.
    main->SetUrlOpener([&](const QUrl &url) {
        asked << url;
        return opens;
    });
    hall::test::BoxAnswerer boxes;
    // No address set: nothing to open.
    main->OpenWebPage();
    EXPECT_TRUE(asked.isEmpty());

    folder.Write(QStringLiteral("Corsys.ini"), "[options]\r\nWebAddress=https://example.test/\r\n");
    main->OpenWebPage();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0), QUrl(QStringLiteral("https://example.test/")));
    // A refused hand-over gives one warning box titled URL Failed.
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes().at(0).title, QStringLiteral("URL Failed"));
    EXPECT_EQ(boxes.Boxes().at(0).text, QStringLiteral("Web Page not Opened"));
    EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);

    // A handler that opens it: no box. An address that is no web page is not handed over.
    opens = true;
    main->OpenWebPage();
    folder.Write(QStringLiteral("Corsys.ini"), "[options]\r\nWebAddress=file:///bin/sh\r\n");
    main->OpenWebPage();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(boxes.Boxes().size(), 2);
}

// &Help, &Content as in the main program: a help file that is missing, or that the desktop's
// opener found no viewer for, is said in a box and the log; one a viewer took says nothing.
TEST_F(CfgMainWindow, HelpSaysWhenTheHelpFileIsMissingOrNoViewerCouldBeStarted)
{
    // Help must not use the URL opener at all. This one records anything asked and fails, and
    // asked must still be empty at the end.
    QList<QUrl> asked;
    main->SetUrlOpener([&](const QUrl &url) {
        asked << url;
        return false;
    });
    const QString help = program.HelpFilePath();
    // Counts the log lines that contain the given words, so a message's count can be compared
    // before and after one step.
    const auto logged = [this](const QByteArray &words) {
        int n = 0;
        for (const QByteArray &line : Log())
            n += line.contains(words) ? 1 : 0;
        return n;
    };
    {
        hall::test::BoxAnswerer boxes;
        // The screenshot of each open box is queued, so it runs from the event loop after this
        // callback returns.
        boxes.onShown = [this](const hall::test::BoxAnswerer::Box &) {
            for (QMessageBox *box : main->findChildren<QMessageBox *>())
                QMetaObject::invokeMethod(
                    box,
                    [box] {
                        hall::test::SaveScreenshot(box, QStringLiteral("cfg-frmMain-helpmissing"));
                    },
                    Qt::QueuedConnection);
        };
        Action("mnuHelp")->trigger();
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes().at(0).title, QStringLiteral("Help"));
        EXPECT_EQ(
            boxes.Boxes().at(0).text,
            QStringLiteral("The help file %1 is missing.").arg(QDir::toNativeSeparators(help)));
        EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
        EXPECT_EQ(logged("help/help.chm is missing"), 1);
    }

    // An empty help/help.chm is enough to get past the missing-file check.
    ASSERT_TRUE(QDir(folder.Path()).mkpath(QStringLiteral("help")));
    folder.Write(QStringLiteral("help/help.chm"), "");
    // The desktop's opener is the one the test puts first on the path.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QByteArray path = qgetenv("PATH");
    // The temporary folder goes first on PATH so its xdg-open is found before any other. ':' is
    // the Unix separator.
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
    // Restores PATH when it leaves scope, including when an ASSERT returns early from the test.
    struct PathBack
    {
        QByteArray path;
        ~PathBack() { qputenv("PATH", path); }
    } pathBack{path};
    const QString opener = QDir(tools.path()).filePath(QStringLiteral("xdg-open"));
    const QString ran = QDir(tools.path()).filePath(QStringLiteral("asked"));
    const struct
    {
        int exitCode;
        bool said;
    } cases[] = {{0, false}, {3, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exitCode);
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script writes its first argument into the file named asked and exits with the case's
        // code, so the test can check which path the help handed over.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" >'" + QFile::encodeName(ran) + "'\nexit " +
                     QByteArray::number(c.exitCode) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The file is removed first so that what is read below comes from this case's run.
        QFile::remove(ran);
        const int before = logged("Help: the help file ");
        hall::test::BoxAnswerer boxes;
        boxes.onShown = [this](const hall::test::BoxAnswerer::Box &) {
            for (QMessageBox *box : main->findChildren<QMessageBox *>())
                QMetaObject::invokeMethod(
                    box,
                    [box] {
                        hall::test::SaveScreenshot(box, QStringLiteral("cfg-frmMain-helpnoviewer"));
                    },
                    Qt::QueuedConnection);
        };
        Action("mnuHelp")->trigger();
        // Exactly one QProcess child exists while the opener runs. The wait ends when it is gone,
        // i.e. after the script has exited.
        ASSERT_EQ(main->findChildren<QProcess *>().size(), 1);
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return main->findChildren<QProcess *>().isEmpty(); }, 20000));
        QFile opened(ran);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        EXPECT_EQ(opened.readAll(), QFile::encodeName(help));
        // With code 0 the box count and the log count must stay as they were before the trigger.
        if (!c.said) {
            EXPECT_TRUE(boxes.Boxes().isEmpty());
            EXPECT_EQ(logged("Help: the help file "), before);
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1);
        // Answered (and its picture taken) from its own loop, then gone.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return main->findChildren<QMessageBox *>().isEmpty(); }, 20000));
        EXPECT_EQ(boxes.Boxes().at(0).text,
                  QStringLiteral("No viewer could be started for the help file %1.")
                      .arg(QDir::toNativeSeparators(help)));
        EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
        EXPECT_EQ(logged("help.chm could not be opened: no viewer could be started (" +
                         QFile::encodeName(opener) +
                         " ended with code 3: no program that opens this kind of file was "
                         "found)"),
                  1);
    }
    // The desktop's handler for web pages is not the help's way.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CfgMainWindow, TheWindowAtWork)
{
    // One picture of each kind, four live and one silent counter, with the queue started and bus
    // activity, so one screenshot shows numbers, records, marks and the info frame together.
    SetObject(0, DeviceType::BusCounter, 3, 10).Alive = true;
    SetObject(1, DeviceType::BusMainDisplay, 40, 20).Alive = true;
    SetObject(2, DeviceType::BusDispenser, 1, 30).Alive = true;
    SetObject(3, DeviceType::BusHub, 8, 64).Alive = true;
    SetObject(4, DeviceType::BusCounter, 4, 11);
    program.Run().QueueStarted = true;
    program.BusLine().SetBusActivityCount(5);
    hall::ObjectMapView &view = main->ObjectMap();
    view.UpdateQObjectView(0, DeviceType::BusCounter, 7, {});
    view.UpdateQObjectView(2, DeviceType::BusDispenser, 42, {});
    view.UpdateQObjectView(1, DeviceType::BusMainDisplay, 0, "010101102020210303031");
    // Two refreshes put the live marks on the second blink phase, which the status test shows to
    // be green.
    main->RefreshObjects();
    main->RefreshObjects();
    map->ClickPicture(0);
    main->resize(1000, 700);
    main->centralWidget()->layout()->activate();
    hall::test::SaveScreenshot(main, QStringLiteral("orvincfg_frmMain_map"));
    // The window's minimum width must fit within 1024 pixels.
    EXPECT_LE(main->minimumSizeHint().width(), 1024);

    // At its narrowest the window still shows a by-id path's serial number, where two
    // adapters of one kind differ.
    auto *ports = main->findChild<hall::PortNameBox *>(QStringLiteral("cboModems"));
    ASSERT_NE(ports, nullptr);
    // Two by-id paths that differ only in their serial, with the last one selected.
    ports->addItem(
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ9XW-if00-port0"));
    ports->addItem(
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0"));
    ports->setCurrentIndex(ports->count() - 1);
    // Shrunk to its minimum size, the box must show text ending in the serial A10KZ3QB, not the
    // shared -if00-port0 tail, so the two adapters stay distinguishable.
    main->resize(main->minimumSizeHint());
    main->centralWidget()->layout()->activate();
    const QString shown = ports->DisplayedText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("A10KZ3QB"))) << shown.toStdString();
    hall::test::SaveScreenshot(main, QStringLiteral("orvincfg_frmMain_narrowest"));
}

} // namespace
