// The main window on the seeded hall with its emulated bus, offscreen: the start button and
// the menus it rules, the password gate, the object map drawn by the engine's seam, the
// status and service-counter grids with "Apply", the port panel, the close and exit paths,
// the tray icon and the windows the menus open.
#include "mainapp/ui/frmmain.h"

#include "engine/bus/commsettings.h"
#include "engine/db/corbaseregistry.h"
#include "engine/db/halllookups.h"
#include "engine/db/schema.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterdisplay.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/ticketissue.h"
#include "engine/shared/inifile.h"
#include "engine/shared/password.h"
#include "engine/shared/ui/frmabout.h"
#include "engine/shared/ui/frmsystray.h"
#include "engine/shared/ui/portnamebox.h"
#include "engine/ui/devicetestwindows.h"
#include "engine/ui/frmsimou.h"
#include "engine/ui/frmsimtd.h"
#include "engine/ui/frmtest.h"
#include "engine/ui/frmvoiceclient.h"
#include "engine/ui/sqlloginprompt.h"
#include "engine/vni/vnitables.h"
#include "engine/voice/voiceserver.h"
#include "mainapp/clientserver.h"
#include "mainapp/mainloop.h"
#include "mainapp/mainwindowrules.h"
#include "mainapp/objectmap.h"
#include "mainapp/ui/objectmapview.h"
#include "mainapp/ui/unitpicturewidget.h"
#include "setup/queuesetup.h"
#include "setup/ui/frmeditqueue.h"
#include "setup/ui/frmmessage.h"
#include "setup/ui/frmoptions.h"
#include "setup/ui/frmpassword.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/frmutils.h"
#include "tests/mainapp/linkclient.h"
#include "tests/setup/hallwindowfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "ticket/ui/frmdesignticket.h"
#include "ticket/ui/frmrptreview.h"
#include "ticket/ui/frmstatisticsql.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <memory>

using hall::frmMain;
using hall::frmPassword;
using hall::test::Answer;
using hall::test::BoxAnswerer;
using hall::test::DialogAnswerer;
using hall::test::UnitKind;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace seeded = hall::test::seeded;

namespace {

QByteArray Hashed(const QByteArray &plain)
{
    return hall::HashPasswordWith(plain, QByteArray(16, '\x22'), 1);
}

class FakeHost final : public hall::MainWindowHost
{
public:
    FakeHost(hall::RunState &run, hall::Bus &bus) : m_run(run), m_bus(bus) {}
    void SetQueueStarted(bool started) override
    {
        m_run.QueueStarted = started;
        m_bus.SetRetryCount(1);
    }
    void RequestClose() override { ++closeRequests; }
    hall::CommStatusView &CommStatus() override { return *view; }
    hall::frmVoiceClient *VoiceClients() override { return voiceClients; }

    int closeRequests = 0;
    hall::CommStatusView *view = nullptr;
    hall::frmVoiceClient *voiceClients = nullptr;

private:
    hall::RunState &m_run;
    hall::Bus &m_bus;
};

class MainWindow : public hall::test::HallWindowFixture
{
protected:
    void SetUp() override
    {
        HallWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run.QueueStarted = false;
        comm = {emulator.DevicePath(), "9600"};
        login = GoodLogin();
        Open();
    }
    void TearDown() override
    {
        window.reset();
        EngineFixture::TearDown();
    }

    void Open()
    {
        window = std::make_unique<frmMain>(hall::MainWindowParts{
            engine, options, port, comm, corsys, m_dir.Path(), programFolder, uniVni, vni, login,
            loginPrompt, corbase, host, hall::UnitPauses::NoPauses(), u"6.10.8.4"_s});
        host.view = window.get();
        engine.seams.objectMap = window->ObjectMap();
        window->SetupObjectPictures();
        window->resize(1000, 700);
        window->show();
    }

    QAction *Action(const QString &name) { return window->findChild<QAction *>(name); }
    QMenu *Menu(const QString &name) { return window->findChild<QMenu *>(name); }
    template <typename T> T *Child(const QString &name) { return window->findChild<T *>(name); }
    hall::UnitPictureWidget *Picture(int i) { return window->Map()->Picture(i); }
    void ChooseTab(int tab) { Child<QTabBar>(u"TabStrip1"_s)->setCurrentIndex(tab); }
    QString Cell(const QString &grid, int row, int column, int role = Qt::DisplayRole)
    {
        const QAbstractItemModel *model = Child<QTableView>(grid)->model();
        return model->data(model->index(row, column), role).toString();
    }

    hall::IniFile corsys{m_dir.File(u"Corsys.ini"_s)};
    QString programFolder = hall::test::ProgramFolder();
    hall::CommSettings comm;
    hall::SqlLogin login;
    hall::VniTables vni; // no glyphs: nothing here compiles a form
    hall::SqlLoginPrompt loginPrompt{corsys};
    hall::CorbaseRegistry corbase;
    FakeHost host{run, bus};
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_P(MainWindow, StartAndStopRuleTheMenus)
{
    EXPECT_EQ(window->windowTitle(), u"Zel-Queue Management System"_s);
    auto *start = Child<QPushButton>(u"cmdStart"_s);
    EXPECT_EQ(start->text(), u"START"_s);
    EXPECT_TRUE(start->styleSheet().contains(u"rgb(208, 63, 63)"_s));
    // Never chosen in any state.
    EXPECT_FALSE(Action(u"mnRestore"_s)->isEnabled());
    EXPECT_FALSE(Action(u"mnSetWeight"_s)->isEnabled());
    EXPECT_FALSE(Action(u"mnChat"_s)->isEnabled());
    EXPECT_FALSE(Action(u"mnUser"_s)->isVisible());
    EXPECT_FALSE(Action(u"mnWeb"_s)->isVisible());
    EXPECT_TRUE(Menu(u"mnSetup"_s)->menuAction()->isEnabled());
    EXPECT_TRUE(Action(u"mnDBmaintenance"_s)->isEnabled());
    EXPECT_TRUE(Action(u"mnInitHub"_s)->isEnabled()) << "the seeded hall has a hub on the bus";
    hall::test::SaveScreenshot(window.get(), u"frmMain"_s);

    bus.SetRetryCount(3);
    start->click();
    EXPECT_TRUE(run.QueueStarted);
    EXPECT_EQ(start->text(), u"STOP"_s);
    EXPECT_TRUE(start->styleSheet().contains(u"rgb(63, 160, 63)"_s));
    EXPECT_EQ(bus.RetryCount(), 1);
    EXPECT_FALSE(Menu(u"mnSetup"_s)->menuAction()->isEnabled());
    EXPECT_FALSE(Action(u"mnDBmaintenance"_s)->isEnabled());
    EXPECT_FALSE(Action(u"mnRestore"_s)->isEnabled());

    bus.SetRetryCount(3);
    start->click();
    EXPECT_FALSE(run.QueueStarted);
    EXPECT_EQ(start->text(), u"START"_s);
    EXPECT_EQ(bus.RetryCount(), 1);
    EXPECT_TRUE(Menu(u"mnSetup"_s)->menuAction()->isEnabled());
    EXPECT_FALSE(Action(u"mnSetWeight"_s)->isEnabled());
}

TEST_P(MainWindow, GatedEntriesAskForThePasswordEveryTime)
{
    options.Psd = Hashed("admin");
    BoxAnswerer boxes;
    DialogAnswerer<hall::frmOptions> optionsWindow([](hall::frmOptions &w) { w.reject(); });
    int prompts = 0;
    {
        // Esc: nothing opens.
        DialogAnswerer<frmPassword> user([&](frmPassword &prompt) {
            ++prompts;
            QTest::keyClick(&prompt, Qt::Key_Escape);
        });
        Action(u"mnQOptions"_s)->trigger();
    }
    EXPECT_EQ(optionsWindow.Shown(), 0);
    {
        // Wrong, then empty (no master password is set), then right.
        DialogAnswerer<frmPassword> user([&](frmPassword &prompt) {
            ++prompts;
            auto *box = prompt.findChild<QLineEdit *>(u"Text1"_s);
            for (const QString &entry : {u"wrong"_s, QString(), u"admin"_s}) {
                box->setText(entry);
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        Action(u"mnQOptions"_s)->trigger();
        EXPECT_EQ(optionsWindow.Shown(), 1);
        // Right after a success the next gated command asks again.
        Action(u"mnQOptions"_s)->trigger();
    }
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(optionsWindow.Shown(), 2);
    EXPECT_EQ(
        boxes.Texts(),
        QStringList({u"Password wrong. Try again !!!"_s, u"Password wrong. Try again !!!"_s,
                     u"Password wrong. Try again !!!"_s, u"Password wrong. Try again !!!"_s}));
}

TEST_P(MainWindow, ObjectMapDrawsWhatTheEngineShows)
{
    for (int i = 0; i < hall::kMapPictures; ++i)
        EXPECT_EQ(Picture(i)->isVisible(), i < seeded::kObjects) << "picture " << i;
    EXPECT_EQ(Picture(seeded::Counter1)->CounterLabel()->text(), u"1"_s);
    EXPECT_EQ(Picture(seeded::HubCounter)->CounterLabel()->text(), u"3"_s);
    EXPECT_TRUE(Picture(seeded::Dispenser)->CounterLabel()->isHidden());
    EXPECT_TRUE(window->Map()->LineShown(1)) << "ten objects take the second row";
    EXPECT_FALSE(window->Map()->LineShown(2));

    // A counter's number, blank and message as the engine shows them.
    hall::ShowTicketOnCounter(engine, seeded::Counter1, 7, 0);
    EXPECT_EQ(Picture(seeded::Counter1)->NumberText(), u"0007"_s);
    hall::ShowBlankOnCounter(engine, seeded::Counter1, 0);
    EXPECT_EQ(Picture(seeded::Counter1)->NumberText(), u"msg"_s);
    // A main display's three newest calls, newest on top.
    window->ObjectMap()->UpdateQObjectView(seeded::MainDisplay, hall::DeviceType::BusMainDisplay, 0,
                                           "0027032"
                                           "0028052"
                                           "0029012");
    EXPECT_EQ(Picture(seeded::MainDisplay)->DisplayTexts(),
              QStringList({u"0029 01"_s, u"0028 05"_s, u"0027 03"_s}));

    // Online units blink grey, green, grey, green; offline ones keep a small grey box.
    run.QueueStarted = true;
    Object(seeded::Counter2).Alive = true;
    Object(seeded::Counter1).Alive = false;
    QList<QColor> colours;
    for (int i = 0; i < 4; ++i) {
        hall::RefreshObjectsView(engine);
        colours.append(Picture(seeded::Counter2)->IndicatorColour());
        EXPECT_EQ(Picture(seeded::Counter1)->IndicatorBox(),
                  hall::OfflineBox(hall::DeviceType::BusCounter));
    }
    const QColor grey(192, 192, 192), green(0, 255, 0);
    EXPECT_EQ(colours, QList<QColor>({grey, green, grey, green}));
    // A dispenser's changed status paints its state picture.
    Object(seeded::Dispenser).Alive = true;
    Object(seeded::Dispenser).StatusShown = false;
    Object(seeded::Dispenser).Status = 1;
    hall::RefreshObjectsView(engine);
    EXPECT_EQ(Picture(seeded::Dispenser)->StatePicture(), 2);
    hall::test::SaveScreenshot(window.get(), u"frmMain-map"_s);
}

TEST_P(MainWindow, InformationFrameOfAClick)
{
    hall::ObjectMapWidget *map = window->Map();
    QGroupBox *frame = map->InfoFrame();
    EXPECT_FALSE(frame->isVisible());
    // A hub while the frame is closed leaves it closed.
    QTest::mouseClick(Picture(seeded::Hub), Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());

    QTest::mouseClick(Picture(seeded::Counter1), Qt::LeftButton);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(map->InfoLines().first(), u"Address : 1"_s);
    EXPECT_EQ(map->InfoLines().at(1), u"Service   : Savings"_s);
    for (int tick = 0; tick < 4; ++tick)
        window->Timer1Tick();
    EXPECT_TRUE(frame->isVisible());
    window->Timer1Tick();
    EXPECT_FALSE(frame->isVisible()) << "hidden after 5 ticks";

    QTest::mouseClick(Picture(seeded::Dispenser), Qt::LeftButton);
    EXPECT_EQ(map->InfoLines().size(), 1 + seeded::kServices);
    frame->findChild<QPushButton *>(u"cmdCloseInf_1"_s)->click(); // "+"
    for (int tick = 0; tick < 10; ++tick)
        window->Timer1Tick();
    EXPECT_TRUE(frame->isVisible()) << "pinned";
    frame->findChild<QPushButton *>(u"cmdCloseInf_0"_s)->click(); // "x"
    EXPECT_FALSE(frame->isVisible());

    // A double click wakes an offline unit and leaves an online one.
    Object(seeded::Counter2).Alive = false;
    Object(seeded::Counter2).Active = false;
    QTest::mouseDClick(Picture(seeded::Counter2), Qt::LeftButton);
    EXPECT_TRUE(Object(seeded::Counter2).Active);
    Object(seeded::Counter1).Alive = true;
    Object(seeded::Counter1).Active = false;
    QTest::mouseDClick(Picture(seeded::Counter1), Qt::LeftButton);
    EXPECT_FALSE(Object(seeded::Counter1).Active);
}

TEST_P(MainWindow, ThirtyObjectsFillFourRows)
{
    for (int16_t q = seeded::kObjects; q < 30; ++q) {
        Object(q) = Object(seeded::Counter2);
        Object(q).d_id = 100 + q;
        Object(q).d_Number = static_cast<int16_t>(100 + q);
    }
    tables->QObjectCount = 30;
    window->SetupObjectPictures();
    EXPECT_TRUE(Picture(29)->isVisible());
    EXPECT_FALSE(Picture(30)->isVisible());
    EXPECT_EQ(Picture(24)->pos(), QPoint(10050, 6750) / hall::kMapTwipsPerPixel);
    EXPECT_EQ(Picture(29)->pos().x(), 4065 / hall::kMapTwipsPerPixel);
    EXPECT_TRUE(window->Map()->LineShown(3));
    EXPECT_FALSE(window->Map()->LineShown(4)) << "row line 5";
    EXPECT_FALSE(window->Map()->LineShown(9)) << "connecting line 4";
    EXPECT_EQ(Picture(12)->CounterLabel()->text(), u"112"_s);
}

TEST_P(MainWindow, StatusViewsAndTheirTimer)
{
    for (int16_t n : {5, 9, 12})
        Issue(seeded::A, n, 30000, true);
    for (int16_t n : {7, 8})
        Issue(seeded::A, n, 30000);
    Object(seeded::Counter1).CurTicket.TicketNo = 3;
    Object(seeded::Counter1).CurTicket.IssueTime = 9 * 3600 + 5 * 60 + 30;

    const QTimer &timer2 = window->Timer2();
    EXPECT_EQ(window->ViewKey(), u"system"_s);
    EXPECT_EQ(timer2.interval(), 250);
    ChooseTab(1);
    EXPECT_EQ(window->ViewKey(), u"queue"_s);
    EXPECT_EQ(timer2.interval(), 3000);
    EXPECT_FALSE(timer2.isActive()) << "a tab does not start the timer";
    EXPECT_FALSE(window->Map()->isVisible());
    EXPECT_EQ(Cell(u"TDBGrid1"_s, 0, 2), u"5*, 9*, 12*,\n7, 8,"_s);
    EXPECT_EQ(Cell(u"TDBGrid1"_s, 1, 4), u"N/A"_s);
    EXPECT_EQ(Cell(u"TDBGrid1"_s, 0, 6), u"1, 12"_s) << "counters 1 and 12 serve Savings";
    EXPECT_EQ(Cell(u"TDBGrid2"_s, 0, 4), u"09:05:30"_s);
    EXPECT_EQ(Cell(u"TDBGrid2"_s, 0, 6), u"1,2"_s);
    auto *queueGrid = Child<QTableView>(u"TDBGrid1"_s);
    EXPECT_EQ(queueGrid->rowHeight(0), queueGrid->rowHeight(1)) << "one height for all rows";
    EXPECT_GE(queueGrid->rowHeight(0), 2 * queueGrid->fontMetrics().lineSpacing());
    EXPECT_TRUE(Child<QTableView>(u"TDBGrid2"_s)->isColumnHidden(4));
    hall::test::SaveScreenshot(window.get(), u"frmMain-status"_s);

    Child<QCheckBox>(u"chkStatus"_s)->setChecked(true);
    EXPECT_TRUE(timer2.isActive());
    ChooseTab(2);
    EXPECT_EQ(timer2.interval(), 5000);
    EXPECT_TRUE(timer2.isActive());
    Child<QCheckBox>(u"chkStatus"_s)->setChecked(false);
    EXPECT_FALSE(timer2.isActive());
}

TEST_P(MainWindow, ApplyWritesTheLinkGridInOneStep)
{
    ASSERT_TRUE(hall::SyncIdentity(m_db, "Queue-Display"));
    ChooseTab(2);
    const QAbstractItemModel *grid = Child<QTableView>(u"TDBGrid3"_s)->model();
    QStringList captions;
    for (int c = 0; c < grid->columnCount(); ++c)
        captions.append(grid->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(captions, QStringList({u"Service \\ Counter"_s, u"1"_s, u"2"_s, u"50"_s, u"51"_s,
                                     u"3"_s, u"52"_s, u"12"_s}));
    hall::test::SaveScreenshot(window.get(), u"frmMain-links"_s);

    // Counter 2 (column 2) serves Loans and Cards: untick both.
    auto *model = const_cast<QAbstractItemModel *>(grid);
    for (int row = 0; row < grid->rowCount(); ++row)
        model->setData(model->index(row, 2), Qt::Unchecked, Qt::CheckStateRole);
    {
        BoxAnswerer boxes({QMessageBox::Yes});
        Child<QPushButton>(u"cmdAply"_s)->click();
        EXPECT_EQ(boxes.Texts(),
                  QStringList({u"Are you sure you want to change Service - Counter relation?"_s,
                               u"Done."_s}));
    }
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Queue-Display" WHERE "d_Id" = 2)").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Queue-Display")").toInt(), 4);
    EXPECT_EQ(Object(seeded::Counter2).SvcCount, 0);
    EXPECT_EQ(Object(seeded::Counter2).ServiceId, -1);
    EXPECT_EQ(Object(seeded::Counter1).SvcCount, 2) << "the others as they were";

    // No answers the question with nothing written.
    model->setData(model->index(0, 2), Qt::Checked, Qt::CheckStateRole);
    BoxAnswerer no({QMessageBox::No});
    Child<QPushButton>(u"cmdAply"_s)->click();
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Queue-Display" WHERE "d_Id" = 2)").toInt(), 0);
}

TEST_P(MainWindow, PortPanelAndStatusBar)
{
    window->SetCommStatus(emulator.DevicePath(), "9600", true);
    EXPECT_EQ(window->StatusText(0), QString::fromLatin1(emulator.DevicePath()));
    EXPECT_EQ(window->StatusText(1), u"9600"_s);
    EXPECT_TRUE(window->LinkShown());
    EXPECT_EQ(window->StatusText(3), u"2026-04-05 08:30:15"_s);
    window->SetCommStatus({}, {}, false);
    EXPECT_EQ(window->StatusText(1), u"9600"_s) << "an empty speed leaves its panel";
    EXPECT_FALSE(window->LinkShown());
    EXPECT_TRUE(window->StatusText(3).isEmpty());
    EXPECT_EQ(Child<QComboBox>(u"cboBaud"_s)->currentText(), u"9600"_s);

    BoxAnswerer boxes;
    auto *ports = Child<QComboBox>(u"cboModems"_s);
    // The configured port is a pseudo-terminal, which the machine's port list never holds:
    // the panel lists it all the same, and "&Set" opens it again as it is.
    EXPECT_EQ(ports->currentText(), QString::fromLatin1(emulator.DevicePath()));
    Child<QPushButton>(u"cmdOK"_s)->click();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
    EXPECT_TRUE(window->LinkShown());
    const int listed = ports->currentIndex();
    ports->setCurrentIndex(-1);
    Child<QPushButton>(u"cmdOK"_s)->click();
    EXPECT_EQ(boxes.Texts(), QStringList({u"Please select a Device and Baudrate!"_s}));
    ports->setCurrentIndex(listed);
    Child<QPushButton>(u"cmdOK"_s)->click();
    EXPECT_TRUE(window->LinkShown());
    EXPECT_EQ(boxes.Texts().size(), 1);
    hall::test::SaveScreenshot(window.get(), u"frmMain_portpanel"_s);

    // A device path longer than the box shows where two adapters of one kind differ, the
    // serial number near its end, and the whole path is the box's tooltip.
    const QString device = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0"_s;
    ports->addItem(u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ9XW-if00-port0"_s);
    ports->addItem(device);
    ports->setCurrentIndex(ports->count() - 1);
    EXPECT_EQ(ports->toolTip(), device);
    auto *box = qobject_cast<hall::PortNameBox *>(ports);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->DisplayedText().endsWith(u"A10KZ3QB"_s)) << box->DisplayedText().toStdString();
    hall::test::SaveScreenshot(window.get(), u"frmMain_portpanel_devicepath"_s);

    // The window fits a 1024x768 screen, and at its narrowest the box still shows the
    // serial number.
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    window->resize(window->minimumSizeHint());
    window->centralWidget()->layout()->activate();
    EXPECT_TRUE(box->DisplayedText().endsWith(u"A10KZ3QB"_s)) << box->DisplayedText().toStdString();
    hall::test::SaveScreenshot(window.get(), u"frmMain_portpanel_narrowest"_s);
}

// While ticket work waits for the database the status bar says so, with the count and the
// reason; the word goes once it is written.
TEST_P(MainWindow, StatusBarSaysWhileTheDatabaseIsNotStoring)
{
    auto *panel = Child<QLabel>(u"DbStatus"_s);
    EXPECT_TRUE(panel->isHidden());
    m_db.CloseDatabase();
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 1, false);
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 2, false);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->text(),
              u"Database not storing: 2 records waiting; the database is not open"_s);
    hall::test::SaveScreenshot(window.get(), u"frmMain-notstoring"_s);
    // Its longest words widen the window no more than its shortest (with the other panels
    // full, they would push it past a 1024x768 screen); the tooltip has them whole.
    // (The status bar lays its panels out again on the layout request a new text posts.)
    const QString words = panel->text();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int narrowest = window->minimumSizeHint().width();
    EXPECT_LE(narrowest, 1024);
    panel->setText(hall::StoreStatusText(99999, true, true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(window->minimumSizeHint().width(), narrowest);
    window->resize(narrowest, window->height());
    hall::test::SaveScreenshot(window.get(), u"frmMain-notstoring-inmemory"_s);
    panel->setText(words);

    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(m_db.OpenDatabase(login, nullptr));
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 3, false);
    EXPECT_TRUE(panel->isHidden());
}

// A rule someone added that refuses every new ticket (a CHECK on PostgreSQL, a unique index
// over nothing on SQLite): the status bar names it while the work waits, and the word goes
// once the rule is dropped and the work stored.
TEST_P(MainWindow, StatusBarNamesTheRuleThatRefusesEveryTicket)
{
    const bool pg = GetParam() == hall::test::Engine::Postgresql;
    auto *panel = Child<QLabel>(u"DbStatus"_s);
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 1, false);
    Exec(pg ? u"ALTER TABLE \"rData\" ADD CONSTRAINT \"NoNewTickets\" CHECK (\"TicketNo\" > 100) "
              u"NOT VALID"_s
            : u"CREATE UNIQUE INDEX \"NoNewTickets\" ON \"rData\" ((1))"_s);
    m_db.CloseDatabase();
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 2, false);
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 3, false);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(m_db.OpenDatabase(login, nullptr));
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 4, false);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->text(), u"Database not storing: 3 records waiting; the database refuses "
                             u"every new ticket: NoNewTickets"_s);
    hall::test::SaveScreenshot(window.get(), u"frmMain-refusesevery"_s);

    Exec(pg ? u"ALTER TABLE \"rData\" DROP CONSTRAINT \"NoNewTickets\""_s
            : u"DROP INDEX \"NoNewTickets\""_s);
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 5, false);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(TicketRows(), 5);
}

// Ticket work the database refused for good (here a ticket number a rule someone added to
// the tables allows once) is set aside: the status bar keeps saying so until a person
// acknowledges it with a click on the word and a Yes; more set aside brings the word back.
TEST_P(MainWindow, StatusBarSaysWhatWasSetAsideUntilAPersonAcknowledgesIt)
{
    auto *panel = Child<QLabel>(u"DbSetAside"_s);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isHidden());
    AddRow(1000, 7, 3, 0, 2, false, "", 1);
    Exec(u"CREATE UNIQUE INDEX \"OneSeven\" ON \"rData\" (\"TicketNo\") WHERE \"TicketNo\" = 7"_s);
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 7, false);
    ASSERT_FALSE(panel->isHidden()) << LogText().constData();
    EXPECT_EQ(panel->text(), u"1 ticket event refused by the database, set aside in "
                             "PendingWork.jnl.refused: see the log"_s);
    hall::test::SaveScreenshot(window.get(), u"frmMain-setaside"_s);
    // Its words, however long, widen the window no more than the other panels do.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int narrowest = window->minimumSizeHint().width();
    EXPECT_LE(narrowest, 1024);
    const QString words = panel->text();
    panel->setText(hall::SetAsideText(99999, u"PendingWork.jnl.refused"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(window->minimumSizeHint().width(), narrowest);
    panel->setText(words);
    {
        BoxAnswerer no({QMessageBox::No});
        QTest::mouseClick(panel, Qt::LeftButton);
        EXPECT_EQ(no.Boxes().size(), 1);
    }
    EXPECT_FALSE(panel->isHidden());
    // The word is bold red; its box has the boxes' own look, and says what a Yes covers.
    EXPECT_TRUE(panel->font().bold());
    EXPECT_EQ(panel->palette().color(panel->foregroundRole()), QColor(192, 0, 0));
    {
        BoxAnswerer yes({QMessageBox::Yes});
        yes.onShown = [](const BoxAnswerer::Box &) {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(top);
                if (box == nullptr || !box->isVisible())
                    continue;
                auto *words = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
                ASSERT_NE(words, nullptr);
                EXPECT_FALSE(words->font().bold());
                EXPECT_NE(words->palette().color(words->foregroundRole()), QColor(192, 0, 0));
                // Once the box has laid itself out, before it is answered.
                QMetaObject::invokeMethod(
                    box, [box] { hall::test::SaveScreenshot(box, u"frmMain-setaside-box"_s); },
                    Qt::QueuedConnection);
            }
        };
        QTest::mouseClick(panel, Qt::LeftButton);
        ASSERT_EQ(yes.Boxes().size(), 1);
        EXPECT_TRUE(yes.Boxes()[0].text.contains(u"PendingWork.jnl.refused"_s));
        EXPECT_TRUE(yes.Boxes()[0].text.contains(
            u"A Yes covers the 1 event shown here: the status bar then says nothing more of it "
            "(the file keeps it). A later event of the same tickets, their call or finish, is "
            "set aside there too and shows here again."_s))
            << yes.Boxes()[0].text.toStdString();
    }
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 0);
    EXPECT_EQ(LogText().count("a person acknowledged the 1 ticket event set aside in "), 1)
        << LogText().constData();

    // Its call is set aside with it: the word comes back, with the new one alone.
    hall::processOuKey(engine, seeded::Counter1, 'e', 0);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(panel->text().startsWith(u"1 ticket event refused"_s))
        << panel->text().toStdString();

    // A Yes acknowledges what the box showed, not what was set aside while it was open.
    {
        BoxAnswerer yes({QMessageBox::Yes});
        yes.onShown = [this](const BoxAnswerer::Box &) {
            hall::processOuKey(engine, seeded::Counter1, 'e', 0);
        };
        QTest::mouseClick(panel, Qt::LeftButton);
        ASSERT_EQ(yes.Boxes().size(), 1);
    }
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 1);
    EXPECT_FALSE(panel->isHidden());
}

// Work the set-aside file cannot take (a folder stands in its place) waits in the journal:
// the status bar says so, and a click on it says what waits and why, with OK alone, since
// nothing there is a person's to acknowledge yet.
TEST_P(MainWindow, TheSetAsideWordWithOnlyHeldWorkSaysWhatWaitsAndWhyWithOkAlone)
{
    auto *panel = Child<QLabel>(u"DbSetAside"_s);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(m_db.Pending().UseJournal(m_dir.File(QLatin1String(hall::kPendingJournalName))));
    const QString file = m_db.Pending().SetAsidePath();
    ASSERT_TRUE(QDir().mkpath(file));
    AddRow(1000, 7, 3, 0, 2, false, "", 1);
    Exec(u"CREATE UNIQUE INDEX \"OneSeven\" ON \"rData\" (\"TicketNo\") WHERE \"TicketNo\" = 7"_s);
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 7, false);
    // With its journal the work is written on the writer's own connection.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_db.Pending().SetAsideHeld() == 1; }, 20000))
        << LogText().constData();
    ASSERT_EQ(m_db.Pending().SetAsideUnacknowledged(), 0);
    ASSERT_FALSE(panel->isHidden());
    EXPECT_TRUE(panel->text().startsWith(u"1 ticket event refused by the database waits in the "
                                         "journal: PendingWork.jnl.refused cannot be written"_s))
        << panel->text().toStdString();
    hall::test::SaveScreenshot(window.get(), u"frmMain-setaside-held-word"_s);

    QMessageBox::StandardButtons buttons;
    BoxAnswerer ok;
    ok.onShown = [this, &buttons](const BoxAnswerer::Box &) {
        for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
            buttons = box->standardButtons();
            QMetaObject::invokeMethod(
                box, [box] { hall::test::SaveScreenshot(box, u"frmMain-setaside-held"_s); },
                Qt::QueuedConnection);
        }
    };
    QTest::mouseClick(panel, Qt::LeftButton);
    ASSERT_EQ(ok.Boxes().size(), 1);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    const QString text = ok.Boxes()[0].text;
    EXPECT_TRUE(text.startsWith(hall::SetAsideHeldText(1, QDir::toNativeSeparators(file)) +
                                u".\n\nThe file's words: "_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"once it can be written"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Yes"_s)) << text.toStdString();
    EXPECT_EQ(ok.Boxes()[0].icon, QMessageBox::Warning);
    // Nothing was acknowledged: the work still waits, and the word with it.
    EXPECT_EQ(m_db.Pending().SetAsideHeld(), 1);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(LogText().count("a person acknowledged"), 0) << LogText().constData();
}

// Help > Content (F1) with no help file in the program's folder says so, in a box and in
// the log, rather than doing nothing.
TEST_P(MainWindow, HelpSaysWhenTheHelpFileIsMissing)
{
    const QString help = QDir(hall::test::ProgramFolder()).filePath(u"help/help.chm"_s);
    ASSERT_FALSE(QFileInfo::exists(help));
    BoxAnswerer boxes;
    Action(u"mnuHelp"_s)->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes().at(0).text,
              u"The help file %1 is missing."_s.arg(QDir::toNativeSeparators(help)));
    EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
    EXPECT_EQ(LogText().count("help.chm is missing"), 1) << LogText().constData();
}

// Help > Content with a help file runs the desktop's opener, which tells whether a viewer
// started: one that ended with its failure (no viewer for the file's kind) is said in a
// box and in the log; one that succeeded says nothing.
TEST_P(MainWindow, HelpSaysWhenNoViewerCouldBeStarted)
{
    QTemporaryDir program;
    QTemporaryDir tools;
    ASSERT_TRUE(program.isValid() && tools.isValid());
    ASSERT_TRUE(QDir(program.path()).mkpath(u"help"_s));
    const QString help = QDir(program.path()).filePath(u"help/help.chm"_s);
    QFile helpFile(help);
    ASSERT_TRUE(helpFile.open(QIODevice::WriteOnly));
    helpFile.close();
    window.reset();
    programFolder = program.path();
    Open();
    // The desktop's opener is the one the test puts first on the path.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
    struct PathBack
    {
        QByteArray path;
        ~PathBack() { qputenv("PATH", path); }
    } pathBack{path};
    const QString opener = QDir(tools.path()).filePath(u"xdg-open"_s);
    const QString asked = QDir(tools.path()).filePath(u"asked"_s);

    struct Case
    {
        int exitCode;
        bool said;
    };
    for (const Case &c : {Case{0, false}, Case{3, true}}) {
        SCOPED_TRACE(c.exitCode);
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" >'" + QFile::encodeName(asked) + "'\nexit " +
                     QByteArray::number(c.exitCode) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(asked);
        const qsizetype logged = LogText().count("Help: the help file ");
        BoxAnswerer boxes;
        boxes.onShown = [this](const BoxAnswerer::Box &) {
            for (QMessageBox *box : window->findChildren<QMessageBox *>())
                QMetaObject::invokeMethod(
                    box, [box] { hall::test::SaveScreenshot(box, u"frmMain-helpnoviewer"_s); },
                    Qt::QueuedConnection);
        };
        Action(u"mnuHelp"_s)->trigger();
        ASSERT_EQ(window->findChildren<QProcess *>().size(), 1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->findChildren<QProcess *>().isEmpty(); },
                                    20000));
        QFile ran(asked);
        ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
        EXPECT_EQ(ran.readAll(), QFile::encodeName(help));
        if (!c.said) {
            EXPECT_TRUE(boxes.Boxes().isEmpty());
            EXPECT_EQ(LogText().count("Help: the help file "), logged);
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes().at(0).text,
                  u"No viewer could be started for the help file %1."_s.arg(
                      QDir::toNativeSeparators(help)));
        EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
        EXPECT_EQ(LogText().count("help.chm could not be opened: no viewer could be started (" +
                                  QFile::encodeName(opener) +
                                  " ended with code 3: no program that opens this kind of file "
                                  "was found)"),
                  1)
            << LogText().constData();
    }
}

TEST_P(MainWindow, ProgressFrameOfTheUnitsInitialisation)
{
    EXPECT_FALSE(window->ProgressShown());
    hall::InitProgressView &progress = *window;
    progress.presetGauge(0, 9);
    EXPECT_TRUE(window->ProgressShown());
    progress.UpdateGauge(4);
    auto *bar = Child<QProgressBar>(u"ProgressBar1"_s);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(bar->maximum(), 9);
    EXPECT_EQ(Child<QGroupBox>(u"fraMess"_s)->title(), u"Initialization system "_s);
    run.InitCancelled = false;
    Child<QPushButton>(u"cmdMsgCancel"_s)->click();
    EXPECT_TRUE(run.InitCancelled);
    progress.closeGauge();
    EXPECT_FALSE(window->ProgressShown());
    EXPECT_EQ(bar->value(), bar->minimum());
}

TEST_P(MainWindow, RawTrafficPane)
{
    auto *pane = Child<QPlainTextEdit>(u"txtLog1"_s);
    window->AddLog1(QByteArray(301, 'a'));
    window->AddLog1("Q");
    EXPECT_EQ(pane->toPlainText(), u"Q"_s);
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton);
    EXPECT_TRUE(pane->toPlainText().isEmpty());

    // What the bus receives comes in as it arrives.
    AddUnit(1, UnitKind::CounterKeypad);
    QByteArray reply;
    ASSERT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, hall::kCommandTimeout, 1));
    // STX and ETX by their codes, which every font draws.
    EXPECT_TRUE(pane->toPlainText().startsWith(u"<2>1"_s)) << pane->toPlainText().toStdString();
    EXPECT_TRUE(pane->toPlainText().contains(u"<3>"_s));
    hall::test::SaveScreenshot(window.get(), u"frmMain_traffic"_s);

    // Right click with a modifier on the PC shows or hides the pane; alone, nothing.
    QWidget *pc = window->Map()->PcPicture();
    QTest::mouseClick(pc, Qt::RightButton);
    EXPECT_TRUE(pane->isVisible());
    QTest::mouseClick(pc, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_FALSE(pane->isVisible());
    QTest::mouseClick(pc, Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(pane->isVisible());
}

TEST_P(MainWindow, ShowClientsListsTheRegisteredClientsFirst)
{
    // No voice server window: nothing happens.
    Action(u"mnVoiceClient"_s)->trigger();

    hall::VoiceServer server(hall::PeerAllowList{}, 0);
    hall::frmVoiceClient clients(server, hall::VoiceTransport::Network);
    host.voiceClients = &clients;
    auto registered = [&](int slot, hall::DeviceType type, const QByteArray &name) {
        hall::ClientSlot &client = tables->ClientTable[slot];
        client.Registered = true;
        client.Type = static_cast<int16_t>(type);
        client.Name = name;
    };
    registered(1, hall::DeviceType::NetMainDisplay, "Hall display");
    registered(3, hall::DeviceType::NetCounter,
               "\xf1"
               "en 12"); // VNI text
    registered(5, hall::DeviceType::NetPrinterSilent, "Kiosk");
    registered(6, hall::DeviceType::NetHub, "Hub PC");
    tables->ClientTable[2].Name = "gone"; // not registered
    Action(u"mnVoiceClient"_s)->trigger();
    EXPECT_TRUE(clients.isVisible());
    QTableWidget *grid = clients.ClientGrid();
    const QStringList expected[] = {
        {u"1"_s, u"Hall display"_s, u"LCD Display"_s},
        {u"3"_s, u"đen 12"_s, u"Terminal"_s},
        {u"5"_s, u"Kiosk"_s, u"Printer"_s},
        {u"6"_s, u"Hub PC"_s, u"Other"_s},
    };
    ASSERT_EQ(grid->rowCount(), std::ssize(expected));
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(grid->item(row, column)->text(), expected[row].at(column)) << row;
    }

    // A client gone since leaves no row behind.
    tables->ClientTable[5].Registered = false;
    tables->ClientTable[6].Registered = false;
    Action(u"mnVoiceClient"_s)->trigger();
    EXPECT_EQ(grid->rowCount(), 2);
}

TEST_P(MainWindow, ExitCloseAndTray)
{
    BoxAnswerer boxes({QMessageBox::Ok, QMessageBox::No});
    run.QueueStarted = true;
    Action(u"mnExit"_s)->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList({u"Please Stop Queue first"_s}));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(host.closeRequests, 0);

    hall::frmSysTray *tray = window->Tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->ToolTip(), u"Zel Queue System"_s);
    QStringList items;
    for (QAction *action : tray->Menu()->actions())
        items.append(action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(items,
              QStringList({u"&Open Orvin"_s, u"-"_s, u"&Zel Website"_s, u"-"_s, u"&Exit"_s}));
    emit tray->SysTrayMouseDown(1);
    EXPECT_EQ(tray->LastBalloon().message, u"Zel Automatic Queue System."_s);
    EXPECT_EQ(tray->LastBalloon().title, u"Zel Orvin"_s);
    EXPECT_EQ(tray->LastBalloon().timeoutMs, 30000);
    // The tray's exit asks first; No leaves everything.
    emit tray->MenuClick(4, u"close"_s);
    EXPECT_EQ(boxes.Texts().last(),
              u"Exit Orvin will stop your queue system, are you sure you want to continue?"_s);
    EXPECT_EQ(host.closeRequests, 0);

    // Without a notification area a minimised window stays in the task bar, and "&Close"
    // only minimises it.
    window->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    window->showNormal();
    Child<QPushButton>(u"cmdCancel"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());

    run.QueueStarted = false;
    Action(u"mnExit"_s)->trigger();
    EXPECT_EQ(host.closeRequests, 1);
    // The close box is never refused, even while the queue runs.
    run.QueueStarted = true;
    window->close();
    EXPECT_EQ(host.closeRequests, 2);
    EXPECT_EQ(window->Tray(), nullptr) << "the icon is removed";
}

TEST_P(MainWindow, TheHallIsServedWhileABoxIsOpen)
{
    hall::test::EmulatedUnit &keypad = AddUnit(1, UnitKind::CounterKeypad);
    KeepOnly({seeded::Counter1});
    Issue(seeded::A, 5, 100);
    run.QueueStarted = true;
    run.ClockCountdown = 5; // no date broadcast in the way
    hall::MainLoop loop(engine, hall::MainLoopParts{});
    loop.Start();

    // Watches from the box's own event loop: the keypad's Next comes once the box is up,
    // and the box is closed when the counter was shown its ticket (or at the deadline).
    const QDeadlineTimer deadline(10s);
    bool pressed = false;
    bool servedWhileOpen = false;
    QTimer watch;
    watch.setInterval(20ms);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        m_clock.Advance(250ms); // the counter comes due again
        if (!pressed) {
            keypad.QueueAnswer(Answer::Reply("0e0000"));
            pressed = true;
            return;
        }
        servedWhileOpen = !Received(1, 'H').isEmpty();
        if (servedWhileOpen || deadline.hasExpired())
            box->accept();
    });
    watch.start();
    Action(u"mnExit"_s)->trigger(); // a modal "Please Stop Queue first" while the queue runs
    EXPECT_TRUE(pressed) << "no box was shown";
    EXPECT_TRUE(servedWhileOpen);
    ASSERT_FALSE(Received(1, 'H').isEmpty());
    EXPECT_EQ(Received(1, 'H').last().data, "0005");
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 5);
    // The running hall as its operator sees it.
    window->ShowQueueState(true);
    window->SetCommStatus(emulator.DevicePath(), "9600", true);
    hall::RefreshObjectsView(engine);
    hall::test::SaveScreenshot(window.get(), u"frmMain-running"_s);
}

TEST_P(MainWindow, MenusOpenTheirWindows)
{
    BoxAnswerer boxes;
    {
        DialogAnswerer<hall::frmAbout> about([](hall::frmAbout &box) {
            EXPECT_EQ(box.findChild<QLabel *>(u"lblVersion"_s)->text(),
                      u"Version 6.10.8-build4\nNET support"_s);
            EXPECT_TRUE(
                box.findChild<QLabel *>(u"lblFeature"_s)->text().startsWith(u"Database: "_s));
            box.accept();
        });
        Action(u"mnAbout"_s)->trigger();
        EXPECT_EQ(about.Shown(), 1);
    }
    {
        DialogAnswerer<hall::frmUtils> utils([](hall::frmUtils &w) { w.reject(); });
        Action(u"mnDBmaintenance"_s)->trigger();
        EXPECT_EQ(utils.Shown(), 1);
    }
    {
        // One counter message window for the run, shown modally each time.
        QPointer<hall::frmMessage> first;
        DialogAnswerer<hall::frmMessage> messages([&](hall::frmMessage &w) {
            if (!first)
                first = &w;
            EXPECT_EQ(&w, first.data());
            w.reject();
        });
        Action(u"mnMessage"_s)->trigger();
        Action(u"mnMessage"_s)->trigger();
        EXPECT_EQ(messages.Shown(), 2);
    }
    // Modeless windows are made once and brought forward.
    Action(u"mnManaQueue"_s)->trigger();
    hall::frmEditQueue *queue = window->QueueWindow();
    ASSERT_NE(queue, nullptr);
    Action(u"mnManaQueue"_s)->trigger();
    EXPECT_EQ(window->QueueWindow(), queue);
    Action(u"mnuViewReport"_s)->trigger();
    hall::frmStatisticSQL *report = window->ReportWindow();
    ASSERT_NE(report, nullptr);
    Action(u"mnuViewReport"_s)->trigger();
    EXPECT_EQ(window->ReportWindow(), report);

    // The ticket designer: behind the password from the menu, without it from the map.
    {
        int prompts = 0;
        DialogAnswerer<frmPassword> password([&](frmPassword &prompt) {
            ++prompts;
            QTest::keyClick(prompt.findChild<QLineEdit *>(u"Text1"_s), Qt::Key_Return);
        });
        DialogAnswerer<hall::frmDesignTicket> design([](hall::frmDesignTicket &w) { w.close(); });
        Action(u"mnTicketForm"_s)->trigger();
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(design.Shown(), 1) << "an empty Psd takes the empty entry";
        window->Map()->findChild<QPushButton *>(u"cmdForm"_s)->click();
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(design.Shown(), 2);
    }
    // The device test window from its button and from Shift and a click on the PC; the
    // simulators from Ctrl and a click.
    Child<QPushButton>(u"Command1"_s)->click();
    QWidget *test = window->DeviceTest().TestWindow();
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    test->close();
    QTest::mouseClick(window->Map()->PcPicture(), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(window->DeviceTest().TestWindow(), test);
    EXPECT_TRUE(test->isVisible());
    EXPECT_EQ(window->DeviceTest().TicketSimulator(), nullptr);
    QTest::mouseClick(window->Map()->PcPicture(), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_NE(window->DeviceTest().TicketSimulator(), nullptr);
    ASSERT_NE(window->DeviceTest().KeypadSimulator(), nullptr);

    Action(u"mnActiveQAlls"_s)->trigger();
    EXPECT_EQ(boxes.Texts().last(), u"All queue objects are marked as active."_s);
    // No hub answers here: each is reported, then the end.
    Action(u"mnInitHub"_s)->trigger();
    EXPECT_EQ(boxes.Texts().mid(boxes.Texts().size() - 2),
              QStringList({u"Set config to Hub number: 60 fail."_s, u"Init done."_s}));
}

// A window that edits what the hall answers from closes: the lookups are read again on a
// worker, never on the hall's connection (a database that does not answer holds no bus or
// peer meanwhile), and the edit is the hall's once the read arrives.
TEST_P(MainWindow, AWindowsCloseReadsTheLookupsOffTheHallsThread)
{
    quint64 works = 0;
    {
        DialogAnswerer<hall::frmMessage> messages([&](hall::frmMessage &w) {
            Exec(QStringLiteral(
                R"(UPDATE "Message" SET "MsgText" = 'Closed today' WHERE "ID" = 4)"));
            w.reject();
            works = m_db.WorksBegun();
        });
        Action(u"mnMessage"_s)->trigger();
        ASSERT_EQ(messages.Shown(), 1);
    }
    EXPECT_EQ(m_db.WorksBegun(), works);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return hall::MessageTextOf(engine.lookups, 4) == "Closed today"; }, 20000));
    EXPECT_EQ(m_db.WorksBegun(), works);
}

TEST_P(MainWindow, SystemPlanningReloadsTheEngineAndTheViews)
{
    // Counter 2 is switched off at first, so the hub and what follows move up one index
    // when it comes back.
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_On" = 0 WHERE "d_Id" = 2)"));
    ASSERT_TRUE(hall::ReloadEngineConfig(engine));
    ASSERT_EQ(tables->QObjectCount, seeded::kObjects - 1);
    window->SetupObjectPictures();
    const int16_t hubBefore = seeded::Hub - 1;
    ASSERT_EQ(Object(hubBefore).d_Type, hall::DeviceType::BusHub);
    int rebuilt = 0;
    ::QObject::connect(&engine.seams.tablesRebuilt, &hall::TablesRebuiltHook::Rebuilt,
                       [&] { ++rebuilt; });
    // A software counter registered before the reload, at its old index.
    hall::ClientServer clients(engine, uniVni, hall::PeerAllowList{}, 0);
    ASSERT_TRUE(clients.NetInit());
    hall::test::LinkClient soft(clients.ServerPort());
    soft.Send("A0Cany name||");
    EXPECT_EQ(soft.Next(), "aSoft counter");
    EXPECT_EQ(soft.Next().left(1), "J");

    {
        DialogAnswerer<hall::frmQueue> setup([this](hall::frmQueue &w) {
            Exec(QStringLiteral(R"(UPDATE "Display" SET "d_On" = 1 WHERE "d_Id" = 2)"));
            w.SetConfigChanged(true);
            w.reject();
        });
        Action(u"mnDataBase"_s)->trigger();
        ASSERT_EQ(setup.Shown(), 1);
    }
    EXPECT_EQ(rebuilt, 1);
    ASSERT_EQ(tables->QObjectCount, seeded::kObjects);
    EXPECT_EQ(Object(seeded::Hub).d_Type, hall::DeviceType::BusHub);
    for (int16_t member : {seeded::HubCounter, seeded::HubDispenser, seeded::HubDisplay})
        EXPECT_EQ(Object(member).HubIdx, seeded::Hub) << "member " << member;
    EXPECT_EQ(tables->HubTable[seeded::Hub][0], 1) << "one counter behind the hub";
    EXPECT_EQ(tables->HubTable[seeded::Hub][1], seeded::HubCounter);
    // The pictures follow the new indexes.
    EXPECT_EQ(Picture(seeded::Counter2)->CounterLabel()->text(), u"2"_s);
    EXPECT_TRUE(Picture(seeded::Hub)->CounterLabel()->isHidden());
    EXPECT_TRUE(Picture(seeded::kObjects - 1)->isVisible());
    // The software counter is served at its new index without reconnecting.
    Issue(seeded::A, 101, 8 * 3600.0f);
    soft.Send("Oe||");
    EXPECT_EQ(soft.Next(), "H0101");
    EXPECT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 101);

    // Closed without changes: nothing is reloaded.
    DialogAnswerer<hall::frmQueue> unchanged([](hall::frmQueue &w) { w.reject(); });
    Action(u"mnDataBase"_s)->trigger();
    EXPECT_EQ(rebuilt, 1);
}

// A reload that could not read a table reads on a later try, away from the menu: a service
// switched on meanwhile asks for a restart in the log, as no person is there for a box.
TEST_P(MainWindow, SystemPlanningReadOnALaterTryAsksForARestartInTheLog)
{
    BoxAnswerer boxes;
    {
        DialogAnswerer<hall::frmQueue> setup([this](hall::frmQueue &w) {
            Exec(QStringLiteral(
                R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_On") VALUES (90, 9, 1))"));
            Exec(QStringLiteral(R"(ALTER TABLE "Queue" RENAME TO "QueueAway")"));
            w.SetConfigChanged(true);
            w.reject();
        });
        Action(u"mnDataBase"_s)->trigger();
        ASSERT_EQ(setup.Shown(), 1);
    }
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
    Exec(QStringLiteral(R"(ALTER TABLE "QueueAway" RENAME TO "Queue")"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return LogLines("The new configuration was read from the database") == 1; },
        30'000))
        << LogText().constData();
    EXPECT_EQ(LogLines("Please re-start program to update new changes."), 1);
    EXPECT_EQ(boxes.Boxes().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, MainWindow,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
