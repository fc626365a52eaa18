// The configuration program's queue configuration window, offscreen on a working file with
// the emulated units on a pseudo-terminal: its four tabs and their columns, the links it
// refuses, Test Connect directly and through a hub, the scan plan's buttons, the directions
// grid of the bus devices, the log box, and the Commands menu with its flags, its clock
// messages and its switch while a run of sends holds the bus.
#include "cfgprog/ui/cfgwindows.h"

#include "cfgprog/cfgprogram.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/programprofile.h"
#include "setup/ui/frmqueue.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/setup/gridcells.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/busemulator.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "ticket/ui/frmdesignticket.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using hall::test::BoxAnswerer;
using hall::test::CaptionColumn;
using hall::test::CellText;
using hall::test::CfgFolder;
using hall::test::UnitKind;

namespace {

// Builds a QStringList from Latin-1 literals, so the expected captions and box texts below can be
// written as brace lists. An empty list gives an empty QStringList.
QStringList Texts(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromLatin1(text);
    return list;
}

// The windows of the program, the working file chosen without its dialog.
class Windows final : public hall::CfgWindows
{
public:
    // The quit callback goes to the base windows object. The fixture passes one that counts calls
    // in `quits`.
    Windows(QString file, std::function<void()> quit)
        : hall::CfgWindows(std::move(quit)), m_file(std::move(file))
    {
    }
    // Ignores the start folder and sets `file` to the fixed working file. Returning true lets
    // program.Main() go on to open that file without showing the database dialog.
    bool AskDatabaseFile(const QString &, QString &file) override
    {
        file = m_file;
        return true;
    }

private:
    QString m_file;
};

// Five devices, stored in an order their numbers do not follow: counter 3 (address 10),
// a dispenser numbered 7 (address 30), hub 64 (address 64), counter 5 (address 11) behind
// that hub, main display 40 (address 20).
QStringList Hall()
{
    // The tests below treat these devices as d_Id 1 to 5 in insertion order: Counter 3 = 1,
    // Printer = 2, Hub = 3, Counter 5 = 4, Main = 5. Counter 5's d_HubId 3 puts it behind the hub.
    // The ScanPlan rows hold d_Id 1 and d_Id 4. The single Info-Direction cell is main display 5
    // over Counter 3 (d_Id 1) with Dir_Id 2, which the directions grid shows as "Right".
    return {
        QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_Series", "q_On", "q_Name")
                          VALUES (1, 100, 1, 'Savings'), (2, 200, 1, 'Loans'))"),
        QStringLiteral(R"(INSERT INTO "Display" ("d_On", "d_Address", "d_Type", "d_name",
                              "d_Number", "d_HubId")
                          VALUES (1, 10, 0, 'Counter 3', 3, 0), (1, 30, 1, 'Printer', 7, 0),
                                 (1, 64, 3, 'Hub', 64, 0), (1, 11, 0, 'Counter 5', 5, 3),
                                 (1, 20, 2, 'Main', 40, 0))"),
        QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                          VALUES (1, 0, 1), (4, 3, 2))"),
        QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                          VALUES (5, 1, 2))"),
    };
}

// The members are built in declaration order. `windows` needs `folder`, and `program` needs
// `folder`, `clock` and `windows`, so those must stay declared above them. Otherwise they would be
// used before they are constructed.
class CfgQueueWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp ends SetUp at once. The test body still runs afterwards, but
        // gtest marks the test as failed.
        ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb"), Hall()));
        // Points the comm section at the emulator's pseudo-terminal at 9600 baud. The ini leaves
        // MultiTicketSeries unset, which keeps the "Series" column hidden.
        folder.Write(QStringLiteral("Corsys.ini"),
                     "[Comm]\r\nDevice=" + emulator.DevicePath() + "\r\nBaud=9600\r\n");
        // Only addresses 10 and 64 get emulated units, so the dispenser at 30 and the main display
        // at 20 never answer. The Test Connect "False" and clock-error cases below rely on that.
        emulator.AddUnit(10, UnitKind::CounterKeypad);
        // Registers address 11 behind hub 64. Frames meant for Counter 5 therefore reach the
        // emulator through the hub, as an "N" command.
        emulator.AddUnit(64, UnitKind::Hub).AddMember(11);
        // Must come before Main(), so that the program opens its windows through this override and
        // not through the real dialog.
        windows.Attach(program);
        ASSERT_TRUE(program.Main());
        queue = windows.QueueWindow();
        ASSERT_NE(queue, nullptr);
    }
    // Shuts the program down after every test, including tests whose SetUp assertions failed part
    // way.
    void TearDown() override { program.Shutdown(); }

    // Looks the child up by object name inside the queue window. A miss records a non-fatal
    // failure naming the object, and the pointer is returned as found, possibly null.
    template <typename T> T *Child(const char *name) const
    {
        T *child = queue->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Menu items are QActions found by object name, like the widgets.
    QAction *Item(const char *name) const { return Child<QAction>(name); }
    // Finds the push button by name and clicks it synchronously.
    void Click(const char *button) const { Child<QPushButton>(button)->click(); }
    // Makes the row of `view` that shows `text` in the column `caption` current.
    static bool SelectRow(QTableView *view, const char *caption, const QString &text)
    {
        // Scans rows from the top, so with duplicate texts the first match wins. The current index
        // is set in the matched row at the caption's column. It returns false when no row shows
        // the text.
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (CellText(view, row, caption) == text) {
                view->setCurrentIndex(
                    view->model()->index(row, CaptionColumn(view, QString::fromLatin1(caption))));
                return true;
            }
        }
        return false;
    }
    // Captions in on-screen order, skipping hidden sections. The column lists below therefore
    // compare what a user sees, not the model's full set of columns.
    static QStringList Captions(QTableView *view)
    {
        QStringList captions;
        const QHeaderView *header = view->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            // Maps the visual position to the model column before reading its header text and
            // hidden state.
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                captions << view->model()->headerData(logical, Qt::Horizontal).toString();
        }
        return captions;
    }
    // Reads one result column from the database file itself, bypassing the window's models. This
    // shows what was actually written.
    QStringList Db(const QString &sql) const
    {
        return folder.Column(QStringLiteral("Corbase.mdb"), sql);
    }
    // Test Connect on the devices row named `name`; the box it showed.
    BoxAnswerer::Box TestConnect(const QString &name)
    {
        // The row is selected by its "Counter Name" text. A missing row is reported, but the click
        // still happens on whatever row is current.
        auto *devices = Child<QTableView>("TDBGridDisplay");
        EXPECT_TRUE(SelectRow(devices, "Counter Name", name)) << name.toStdString();
        // Created before the click, so it catches the box the click brings.
        BoxAnswerer boxes;
        Click("cmdTestConnect");
        // The answer may come after click() returns, so the event loop is run for up to 10 seconds
        // until a box appears.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.Boxes().isEmpty(); }, 10000));
        // value(0) gives a default Box when none appeared, so callers compare against empty text
        // in that case.
        return boxes.Boxes().value(0);
    }

    hall::test::FakeClock clock;
    CfgFolder folder;
    hall::test::BusEmulator emulator;
    // Counts calls of the quit callback given to Windows.
    int quits = 0;
    Windows windows{folder.File(QStringLiteral("Corbase.mdb")), [this] { ++quits; }};
    hall::CfgProgram program{folder.Path(), hall::MakeProgramProfile(hall::Program::Orvincfg),
                             clock, windows};
    hall::frmQueue *queue = nullptr;
};

} // namespace

// Checks the tab titles, the visible columns and the cell rendering of each grid, and the one
// menu. It then saves a screenshot of each tab.
TEST_F(CfgQueueWindowTest, FourTabsWithTheConfigurationColumns)
{
    auto *tabs = Child<QTabWidget>("TabStrip1");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles,
              (Texts({"Setup Database", "Build Scan Plan", "Main Display", "HUB Assignment"})));
    EXPECT_FALSE(queue->isModal());

    auto *services = Child<QTableView>("TDBGridQueue");
    // "Series" only with MultiTicketSeries, which this Corsys.ini leaves off.
    EXPECT_EQ(Captions(services), (Texts({"ID", "Service Name", "Number", "Description", "Button",
                                          "Active", "Route To", "Notes", "q_Id"})));
    // q_On 1 is shown as "Yes" rather than as the number.
    EXPECT_EQ(CellText(services, 0, "Active"), QStringLiteral("Yes"));
    // The q_Id column repeats ID. For "Loans" both read "2".
    EXPECT_EQ(CellText(services, 1, "q_Id"), CellText(services, 1, "ID"));
    EXPECT_EQ(CellText(services, 1, "q_Id"), QStringLiteral("2"));
    const QModelIndex name =
        services->model()->index(0, CaptionColumn(services, QStringLiteral("Service Name")));
    // The service name cell's background comes from the model's BackgroundRole, not from a style
    // sheet.
    EXPECT_EQ(name.data(Qt::BackgroundRole).value<QColor>(), QColor(230, 239, 235));
    // The ID cell lacks Qt::ItemIsEditable, so it cannot be typed into.
    EXPECT_FALSE(
        services->model()->index(0, CaptionColumn(services, QStringLiteral("ID"))).flags() &
        Qt::ItemIsEditable);

    auto *devices = Child<QTableView>("TDBGridDisplay");
    EXPECT_EQ(Captions(devices),
              (Texts({"Counter Name", "Number", "Address", "Type", "Active", "Notes", "d_Id"})));
    // d_Type 1 is shown as "Printer" and d_Type 2 as "Display". Rows 1 and 4 follow the insertion
    // order of Hall().
    EXPECT_EQ(CellText(devices, 1, "Type"), QStringLiteral("Printer"));
    // A null Notes value shows as an empty string.
    EXPECT_EQ(CellText(devices, 1, "Notes"), QString());
    EXPECT_EQ(CellText(devices, 4, "Type"), QStringLiteral("Display"));
    EXPECT_EQ(Captions(Child<QTableView>("TDBGridPlan")),
              (Texts({"ID", "CounterID", "CounterName", "Order"})));
    // Bus hubs only, and as available the objects with d_HubId 0, their d_Id shown.
    auto *hubs = Child<QTableView>("TDBGridHUB");
    // Only one row has the hub type, so the hub list has one row.
    EXPECT_EQ(hubs->model()->rowCount(), 1);
    auto *free = Child<QTableView>("TDBGridCounters");
    EXPECT_EQ(Captions(free), (Texts({"Counter Name", "Number", "Address", "Active", "d_Id"})));
    // Three rows are available out of the five devices. Counter 5, whose d_HubId is 3, is not a
    // d_HubId 0 object.
    EXPECT_EQ(free->model()->rowCount(), 3);

    QStringList menus;
    for (QAction *menu : queue->findChild<QMenuBar *>()->actions())
        menus << menu->text();
    // The menu bar holds only "&Commands". The mnemonic ampersand stays in the text.
    EXPECT_EQ(menus, Texts({"&Commands"}));

    queue->resize(1000, 700);
    const char *shots[] = {"orvincfg_frmQueue_setup", "orvincfg_frmQueue_plan",
                           "orvincfg_frmQueue_maindisplay", "orvincfg_frmQueue_hub"};
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Posted layout and polish events are delivered before each tab is grabbed, so the
        // screenshot shows the settled layout.
        QCoreApplication::sendPostedEvents();
        hall::test::SaveScreenshot(queue, QString::fromLatin1(shots[i]));
    }
}

// Tries to link each kind of device to "Loans". Only a counter is accepted, and only once.
TEST_F(CfgQueueWindowTest, OnlyCounterUnitsAreLinkedAndEachOnce)
{
    auto *services = Child<QTableView>("TDBGridQueue");
    auto *devices = Child<QTableView>("TDBGridDisplay");
    // "Loans" has q_Id 2. The links checked at the end are filed under it.
    ASSERT_TRUE(SelectRow(services, "Service Name", QStringLiteral("Loans")));
    // Printer, Hub and Main are refused with the same warning. The first Counter 3 link goes
    // through with no box, and the second is refused. The refusal text keeps its trailing space.
    const struct
    {
        const char *device;
        QString box;
    } cases[] = {
        {"Printer", QStringLiteral("Could not add this type to service.")},
        {"Hub", QStringLiteral("Could not add this type to service.")},
        {"Main", QStringLiteral("Could not add this type to service.")},
        {"Counter 3", QString()},
        {"Counter 3", QStringLiteral("Counter was assigned. ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(SelectRow(devices, "Counter Name", QString::fromLatin1(c.device)));
        // A fresh answerer per case, so Texts() holds only the boxes of this one click.
        BoxAnswerer boxes;
        Click("cmdNew");
        // An empty expected text means the click must show no box at all.
        EXPECT_EQ(boxes.Texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        if (!c.box.isEmpty()) {
            EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);
        }
    }
    // One link row, d_Id 1 for Counter 3. The refused and duplicate adds wrote nothing.
    EXPECT_EQ(Db(QStringLiteral(R"(SELECT "d_Id" FROM "Queue-Display" WHERE "q_Id" = 2)")),
              Texts({"1"}));
    // The successful link marks the configuration as changed.
    EXPECT_TRUE(queue->ConfigChanged());
    auto *links = Child<QTableView>("TDBGridQD");
    EXPECT_EQ(Captions(links), (Texts({"ID", "Service Name", "Counter Name", "d_Id", "q_Id"})));
    EXPECT_EQ(CellText(links, 0, "Counter Name"), QStringLiteral("Counter 3"));
}

TEST_F(CfgQueueWindowTest, TestConnectAsksTheUnitDirectlyOrThroughItsHub)
{
    auto *log = Child<QPlainTextEdit>("txtLog1");
    // The log box is part of the window's layout, even while the window itself is offscreen.
    EXPECT_TRUE(log->isVisibleTo(queue));

    // Directly at the row's address.
    BoxAnswerer::Box box = TestConnect(QStringLiteral("Counter 3"));
    // A reply from the unit gives "True" in a box with no icon.
    EXPECT_EQ(box.text, QStringLiteral("True"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    ASSERT_FALSE(emulator.Unit(10)->Received().isEmpty());
    // The ping goes straight to address 10 as letter 'P'.
    EXPECT_EQ(emulator.Unit(10)->Received().last().letter, 'P');

    // Behind the hub: "N" to the hub with the counter's address character, then "P".
    box = TestConnect(QStringLiteral("Counter 5"));
    // Held by reference, so the list read is the emulator's live list for the hub.
    const QList<hall::test::ReceivedCommand> &hub = emulator.Unit(64)->Received();
    ASSERT_FALSE(hub.isEmpty());
    EXPECT_EQ(hub.last().letter, 'N');
    // The data is the counter's address plus 48 ('0'), then "P". For address 11 that is byte 59
    // followed by 'P'.
    EXPECT_EQ(hub.last().data, QByteArray(1, char(11 + 48)) + "P");

    // Nobody at the dispenser's address.
    EXPECT_EQ(TestConnect(QStringLiteral("Printer")).text, QStringLiteral("False"));

    // A device added since the tables were read is not found until "Refresh" reads them.
    ASSERT_TRUE(folder.ExecOn(
        QStringLiteral("Corbase.mdb"),
        {QStringLiteral(R"(INSERT INTO "Display" ("d_On", "d_Address", "d_Type", "d_name",
                              "d_Number", "d_HubId") VALUES (1, 12, 0, 'New', 9, 0))")}));
    // Reloads only the devices grid. The tables Test Connect looks devices up in still lack "New",
    // which gives the warning below.
    queue->LoadDisplay();
    box = TestConnect(QStringLiteral("New"));
    EXPECT_EQ(box.text, QStringLiteral("Database not refresh, please restart application"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    // Refresh reads the tables again. "New" is then found, but with no unit at address 12 the
    // answer is "False".
    Click("cmdRefresh");
    EXPECT_EQ(TestConnect(QStringLiteral("New")).text, QStringLiteral("False"));

    // An empty number: the address is asked and nothing is looked up.
    ASSERT_TRUE(folder.ExecOn(QStringLiteral("Corbase.mdb"),
                              {QStringLiteral(R"(INSERT INTO "Display" ("d_On", "d_Address",
                                  "d_Type", "d_name", "d_HubId") VALUES (1, 10, 0, 'Blank', 0))")}));
    // "Blank" has no d_Number. Test Connect still pings its address 10, where a unit answers.
    queue->LoadDisplay();
    const qsizetype before = emulator.Unit(10)->Received().size();
    box = TestConnect(QStringLiteral("Blank"));
    EXPECT_EQ(box.text, QStringLiteral("True"));
    // Exactly one more command reached address 10, so the empty number sent nothing else.
    EXPECT_EQ(emulator.Unit(10)->Received().size(), before + 1);
}

// Traces the log limit. A text of exactly kLog1Limit characters plus "b" gives kLog1Limit + 1
// characters, kept because the box was not yet past the limit, and with no separator added. The
// next entry finds the box past the limit, so it empties the box first and leaves only "<2>".
TEST_F(CfgQueueWindowTest, TheLogBoxKeepsTheLatestTraffic)
{
    auto *log = Child<QPlainTextEdit>("txtLog1");
    queue->AddLog1(QString(hall::frmQueue::kLog1Limit, QLatin1Char('a')));
    queue->AddLog1(QStringLiteral("b"));
    EXPECT_EQ(log->toPlainText().size(), hall::frmQueue::kLog1Limit + 1) << "not past the limit";
    queue->AddLog1(QStringLiteral("<2>"));
    EXPECT_EQ(log->toPlainText(), QStringLiteral("<2>"));
    // A double click on the viewport empties the log.
    QTest::mouseDClick(log->viewport(), Qt::LeftButton);
    EXPECT_TRUE(log->toPlainText().isEmpty());
}

// Covers adding to the scan plan, Build Auto's question and rebuild, removing one row, and
// clearing all rows.
TEST_F(CfgQueueWindowTest, ThePlanTakesDevicesAtTheirNumbersAndBuildAutoTakesEveryDevice)
{
    auto *list = Child<QTableView>("TDBGridDisplayList");
    auto *plan = Child<QTableView>("TDBGridPlan");
    // The plan shows the row behind the hub too.
    EXPECT_EQ(plan->model()->rowCount(), 2);
    // The selection is made again before the second add, in case the list lost it after the first.
    ASSERT_TRUE(SelectRow(list, "CounterName", QStringLiteral("Printer")));
    Click("cmdPlan0");
    ASSERT_TRUE(SelectRow(list, "CounterName", QStringLiteral("Printer")));
    Click("cmdPlan0");
    // Both adds stored Order 7, the Printer's number, not the next position. The duplicate is
    // kept.
    EXPECT_EQ(Db(QStringLiteral(R"(SELECT "Order" FROM "ScanPlan" WHERE "d_Id" = 2)")),
              (Texts({"7", "7"})));
    EXPECT_EQ(plan->model()->rowCount(), 4);

    {
        // Answering No leaves the plan untouched, still 4 rows.
        BoxAnswerer no{QMessageBox::No};
        Click("cmdAuto");
        EXPECT_EQ(no.Texts(), Texts({"This will delete all scan list. Do you want to continue?"}));
    }
    EXPECT_EQ(plan->model()->rowCount(), 4);
    {
        // Answering Yes deletes the plan and takes every device, the hub and the counter behind it
        // included. Each gets an Order equal to its d_Id: 1:1 through 5:5.
        BoxAnswerer yes{QMessageBox::Yes};
        Click("cmdAuto");
    }
    EXPECT_EQ(Db(QStringLiteral(R"(SELECT "d_Id" || ':' || "Order" FROM "ScanPlan"
                                   ORDER BY "ID")")),
              (Texts({"1:1", "2:2", "3:3", "4:4", "5:5"})));
    ASSERT_EQ(plan->model()->rowCount(), 5);
    // Row 3 is d_Id 4, Counter 5, so the grid follows the table's ID order.
    EXPECT_EQ(CellText(plan, 3, "CounterName"), QStringLiteral("Counter 5"));

    ASSERT_TRUE(SelectRow(plan, "CounterName", QStringLiteral("Printer")));
    // Removes only the selected row, Printer's d_Id 2.
    Click("cmdPlan1");
    EXPECT_EQ(Db(QStringLiteral(R"(SELECT "d_Id" FROM "ScanPlan" ORDER BY "ID")")),
              Texts({"1", "3", "4", "5"}));
    EXPECT_EQ(plan->model()->rowCount(), 4);
    BoxAnswerer clear{QMessageBox::Yes};
    // cmdPlan2 asks first. On Yes it empties both the grid and the table.
    Click("cmdPlan2");
    EXPECT_EQ(clear.Texts(), Texts({"Are you sure you want to delete all scan list?"}));
    EXPECT_EQ(plan->model()->rowCount(), 0);
    EXPECT_TRUE(Db(QStringLiteral(R"(SELECT "ID" FROM "ScanPlan")")).isEmpty());
}

// Checks which devices the directions grid shows, a failed save, a good save and a hall with no
// main display.
TEST_F(CfgQueueWindowTest, DirectionsShowTheBusUnitsAndUpdateWritesEveryCell)
{
    auto *tabs = Child<QTabWidget>("TabStrip1");
    auto *grid = Child<QTableView>("TDBGrid1");
    // A software counter and a network main display are not the bus's.
    ASSERT_TRUE(folder.ExecOn(
        QStringLiteral("Corbase.mdb"),
        {QStringLiteral(R"(INSERT INTO "Display" ("d_On", "d_Address", "d_Type", "d_name",
                              "d_Number", "d_HubId")
                          VALUES (1, 50, 6, 'Soft', 8, 0), (1, 51, 4, 'Screen', 41, 0))")}));
    queue->LoadDisplay();
    // Index 2 is the "Main Display" tab.
    tabs->setCurrentIndex(2);
    QAbstractItemModel *model = grid->model();
    // Three columns: the label column plus Counter 3 and Counter 5. "Soft" is not among them.
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Display \\ Counter"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Counter 3"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Counter 5"));
    // Two rows: "Main" and a closing "--------" row. "Screen" adds none.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Main"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("Right"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("--------"));

    // A failed save leaves the table as it was, and says so.
    ASSERT_TRUE(folder.ExecOn(QStringLiteral("Corbase.mdb"),
                              {QStringLiteral(R"(CREATE TRIGGER "refuse" BEFORE INSERT ON
                                  "Info-Direction" BEGIN SELECT RAISE(ABORT, 'refused'); END)")}));
    {
        BoxAnswerer boxes;
        Click("cmdUpdate");
        // One critical box. The existing cell 5:1:2 survives the failed write.
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Critical);
    }
    const QString cells = QStringLiteral(R"(SELECT "inf_Id" || ':' || "d_Id" || ':' || "Dir_Id"
                                            FROM "Info-Direction" ORDER BY "inf_Id", "d_Id")");
    EXPECT_EQ(Db(cells), Texts({"5:1:2"}));

    // Saved: one row per display and counter, zeros included.
    ASSERT_TRUE(
        folder.ExecOn(QStringLiteral("Corbase.mdb"), {QStringLiteral(R"(DROP TRIGGER "refuse")")}));
    BoxAnswerer boxes;
    Click("cmdUpdate");
    EXPECT_EQ(boxes.Texts(), Texts({"Update Done."}));
    // Every grid cell was written: Main (5) over Counter 3 (1) keeps 2, and Main over Counter 5
    // (4) is stored as 0. The closing row writes nothing.
    EXPECT_EQ(Db(cells), (Texts({"5:1:2", "5:4:0"})));

    // Without a main display only the closing row stands.
    ASSERT_TRUE(folder.ExecOn(QStringLiteral("Corbase.mdb"),
                              {QStringLiteral(R"(DELETE FROM "Display" WHERE "d_Type" = 2)")}));
    queue->LoadDisplay();
    // Switching away and back makes the tab show the grid that LoadDisplay rebuilt.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(2);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("--------"));
    // The counter columns stay even when no display row does.
    EXPECT_EQ(model->columnCount(), 3);
}

// Each designer item sets the run-state printer and port flags and opens the ticket designer,
// which the answerer closes straight away.
TEST_F(CfgQueueWindowTest, TheDesignerItemsSetThePrinterFlags)
{
    hall::RunState &run = program.Run();
    hall::test::DialogAnswerer<hall::frmDesignTicket> designer(
        [](hall::frmDesignTicket &window) { window.CloseDesign(); });
    run.PrinterZR = run.PrinterT81 = true;
    // Emitting the signal directly runs the menu's show handler, which clears PrinterZR and
    // PrinterT81.
    emit Child<QMenu>("mnSetTicket")->aboutToShow();
    EXPECT_FALSE(run.PrinterZR);
    EXPECT_FALSE(run.PrinterT81);
    Item("mnPRPDB25")->trigger();
    EXPECT_TRUE(run.PortDB25);
    // ZR sets its own flag and keeps PortDB25 as the DB25 item left it.
    Item("mnSetTicketZR")->trigger();
    EXPECT_TRUE(run.PrinterZR);
    EXPECT_TRUE(run.PortDB25) << "kept by the other printers";
    // T81 and ZR exclude each other: setting T81 clears ZR.
    Item("mnT81")->trigger();
    EXPECT_TRUE(run.PrinterT81);
    EXPECT_FALSE(run.PrinterZR);
    // FB9 clears PortDB25.
    Item("mnPRPFB9")->trigger();
    EXPECT_FALSE(run.PortDB25);
    // Four items were triggered, and each opened the designer once.
    EXPECT_EQ(designer.Shown(), 4);
}

// The clock items report in a box whether every unit took the time. The box may come some time
// after the trigger.
TEST_F(CfgQueueWindowTest, TheClockMenusSayWhetherEveryUnitTookTheTime)
{
    // The hub answers; the dispenser at 30 does not.
    {
        BoxAnswerer boxes;
        Item("mnHubTime")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Boxes().isEmpty(); }, 10000));
        EXPECT_EQ(boxes.Texts(), Texts({"done."}));
        EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Information);
    }
    BoxAnswerer boxes;
    // Sends to all objects. No unit answers at 30, so the box is the warning.
    Item("mnTDTime")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Boxes().isEmpty(); }, 10000));
    EXPECT_EQ(boxes.Texts(), Texts({"Error on setting time to all objects."}));
    EXPECT_EQ(boxes.Boxes().at(0).icon, QMessageBox::Warning);

    // A silent hub.
    emulator.Unit(64)->SetResponder(
        [](const hall::test::ReceivedCommand &) { return hall::test::Answer::Silent(); });
    BoxAnswerer silent;
    Item("mnHubTime")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.Boxes().isEmpty(); }, 10000));
    EXPECT_EQ(silent.Texts(), Texts({"Error on setting time to HUB(s)."}));
}

// While the hub setup sends run, the Test Connect button and the Commands menu are disabled. Both
// return when the run ends.
TEST_F(CfgQueueWindowTest, ARunOfSendsDisablesTheBusControls)
{
    auto *test = Child<QPushButton>("cmdTestConnect");
    QAction *commands = Child<QMenu>("mnCommand")->menuAction();
    BoxAnswerer boxes;
    Item("mnSetHub")->trigger();
    // The run is still going right after trigger() returns, so it continues from the event loop.
    ASSERT_TRUE(program.Runner().Running());
    EXPECT_FALSE(test->isEnabled());
    EXPECT_FALSE(commands->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.Runner().Running(); }, 10000));
    EXPECT_TRUE(test->isEnabled());
    EXPECT_TRUE(commands->isEnabled());
    // The result box comes only after the run has ended, so the test waits for it separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Boxes().isEmpty(); }, 5000));
    EXPECT_EQ(boxes.Texts(), Texts({"Set config to all HUBs OK."}));
}
