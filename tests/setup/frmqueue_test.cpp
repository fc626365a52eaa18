// The queue configuration window driven offscreen on both engines: rows typed into the
// grids, links by button and by drop, priorities, the scan plan buttons, the deletes, the
// empty, and what the running engine loads afterwards.
#include "setup/ui/frmqueue.h"

#include "engine/bus/bus.h"
#include "engine/db/dbwork.h"
#include "engine/db/loaders.h"
#include "engine/db/univnidb.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"
#include "setup/queuesetup.h"
#include "setup/ui/setuptabpage.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/setup/gridcells.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/memorylink.h"
#include "tests/support/printers.h"
#include "tests/support/programfolder.h"
#include "tests/support/qtmessages.h"
#include "tests/support/screenshot.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>

using hall::frmQueue;
using hall::test::BoxAnswerer;
using hall::test::DbFixture;
using hall::test::Engine;

// Each test builds a frmQueue on the fixture's database, with the UniVni table and a SystemOptions
// the test may change before Open. DbFixture supplies the database, the clock, Scalar and Exec.
class QueueWindow : public DbFixture
{
protected:
    // SetUp stops early when the base fixture skipped or failed, so no table is loaded for a test
    // that will not run. The UniVni table is what lets the window convert names to and from VNI
    // bytes.
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(hall::LoadUniVni(hall::test::ProgramFolder(), uniVni));
    }

    void TearDown() override
    {
        // The window was built on m_db, so it is destroyed before the database fixture tears down.
        window.reset();
        DbFixture::TearDown();
    }

    void Open()
    {
        // A fresh window on every Open. The flag is cleared after construction, so ConfigChanged
        // reports only edits the test itself makes.
        window = std::make_unique<frmQueue>(m_db, uniVni, options);
        window->SetConfigChanged(false);
        window->show();
    }

    // Closes the window, answering its messages with OK; returns their texts.
    QStringList Close()
    {
        // Closing writes any row still being edited and may show the restart message, which these
        // OK answers dismiss.
        BoxAnswerer answers({QMessageBox::Ok});
        window->close();
        return answers.Texts();
    }

    QTableView *View(const char *name)
    {
        auto *view = window->findChild<QTableView *>(QString::fromLatin1(name));
        EXPECT_NE(view, nullptr) << name;
        return view;
    }

    // Columns are found by header caption rather than index, because the column set changes with
    // options such as configColumns or MultiTicketSeries.
    static int Column(QTableView *view, const QString &caption)
    {
        return hall::test::CaptionColumn(view, caption);
    }

    static QString Cell(QTableView *view, int row, const char *caption)
    {
        return hall::test::CellText(view, row, caption);
    }

    static void Type(QTableView *view, int row, const char *caption, const QString &text)
    {
        hall::test::TypeIntoCell(view, row, caption, text);
    }

    // Triggers the first of the view's own actions whose text matches exactly. With no match, the
    // test records a non-fatal failure and goes on.
    static void Trigger(QTableView *view, const char *action)
    {
        for (QAction *a : view->actions()) {
            if (a->text() == QString::fromLatin1(action)) {
                a->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no action " << action;
    }

    // The fatal assertion returns only from this helper. The calling test goes on.
    void Click(const char *button)
    {
        auto *b = window->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    // Types a new row into a grid: a (caption, text) per cell.
    static void NewRow(QTableView *view,
                       std::initializer_list<std::pair<const char *, QString>> cells)
    {
        Trigger(view, "New row");
        const int row = view->model()->rowCount() - 1;
        for (const auto &[caption, text] : cells)
            Type(view, row, caption, text);
    }

    // Runs an INSERT … RETURNING and gives back the new id.
    int32_t Insert(const QString &sql, const QVariantList &values)
    {
        return Scalar(sql, values).toInt();
    }
    // Adds a service that is switched on, with number and name as given.
    int32_t Service(int number, const char *name)
    {
        return Insert(QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_Name", "q_On")
                                        VALUES (?, ?, 1) RETURNING "q_Id")"),
                      {number, QString::fromLatin1(name)});
    }
    // Adds a device that is switched on, with its address set to its number plus 10; for example,
    // number 3 gets address 13.
    int32_t Device(int type, int number, const char *name)
    {
        return Insert(QStringLiteral(R"(INSERT INTO "Display" ("d_Type", "d_Number", "d_Address",
                                            "d_name", "d_On") VALUES (?, ?, ?, ?, 1)
                                        RETURNING "d_Id")"),
                      {type, number, number + 10, QString::fromLatin1(name)});
    }
    // `where` is pasted after the table name as it is, and `values` bind its ? placeholders. An
    // empty `where` counts every row.
    int Count(const char *table, const QString &where = {}, const QVariantList &values = {})
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" %2")
                          .arg(QLatin1String(table), where),
                      values)
            .toInt();
    }

    // Drops device row `row` of the devices grid onto the links list, as a drag does.
    void DropDevice(int row)
    {
        hall::test::DragRowOnto(View("TDBGridDisplay"), row, View("TDBGridQD")->viewport());
    }

    hall::UniVniTable uniVni;
    hall::SystemOptions options;
    std::unique_ptr<frmQueue> window;
};

// The path runs from grids to database to the engine's loaders, as the main window reloads after a
// close with ConfigChanged set.
TEST_P(QueueWindow, AHallTypedIntoTheGridsIsWhatTheEngineLoads)
{
    Open();
    QTableView *services = View("TDBGridQueue");
    QTableView *devices = View("TDBGridDisplay");
    NewRow(services,
           {{"Service Name", QStringLiteral("Savings")}, {"Number", QStringLiteral("1")}});
    NewRow(services, {{"Service Name", QStringLiteral("Loans")}, {"Number", QStringLiteral("2")}});
    // Three counters, numbered 1 to 3, at addresses 11 to 13.
    for (int n = 1; n <= 3; ++n)
        NewRow(devices, {{"Counter Name", QStringLiteral("Counter %1").arg(n)},
                         {"Number", QString::number(n)},
                         {"Address", QString::number(10 + n)}});

    // Counter 1 dragged onto the links list of Savings.
    services->setCurrentIndex(
        services->model()->index(0, Column(services, QStringLiteral("Number"))));
    ASSERT_EQ(Cell(services, 0, "Service Name"), QStringLiteral("Savings"));
    ASSERT_EQ(Cell(devices, 0, "Counter Name"), QStringLiteral("Counter 1"));
    DropDevice(0);
    QTableView *links = View("TDBGridQD");
    ASSERT_EQ(links->model()->rowCount(), 1);
    EXPECT_EQ(Cell(links, 0, "Counter Name"), QStringLiteral("Counter 1"));
    // Adding a link flags the configuration as changed at once.
    EXPECT_TRUE(window->ConfigChanged());

    // Its priority raised on the priority tab.
    window->findChild<QTabWidget *>(QStringLiteral("TabStrip1"))->setCurrentIndex(1);
    QTableView *counters = View("TDBGridDisplay3");
    ASSERT_EQ(counters->model()->rowCount(), 3);
    counters->setCurrentIndex(counters->model()->index(0, 0));
    QTableView *counterServices = View("TDBQueue3");
    ASSERT_EQ(counterServices->model()->rowCount(), 1);
    // A link made by drop starts at priority 1.
    EXPECT_EQ(Cell(counterServices, 0, "Priority"), QStringLiteral("1"));
    Type(counterServices, 0, "Priority", QStringLiteral("3"));
    EXPECT_EQ(Cell(counterServices, 0, "Priority"), QStringLiteral("3"));

    // Services were typed, so the close shows the restart message exactly once. The edited rows
    // are then in the database.
    EXPECT_EQ(Close(), QStringList{hall::setuptext::kRestart});
    EXPECT_EQ(Count("Queue"), 2);
    EXPECT_EQ(Count("Display"), 3);
    EXPECT_EQ(Count("Queue-Display", QStringLiteral(R"(WHERE "q_priority" = 3)")), 1);

    // The main window's reload after a close with ConfigChanged set.
    auto tables = std::make_unique<hall::HallTables>();
    // Services load first, so ReloadEngineConfig can map each counter's links onto service
    // indexes.
    ASSERT_TRUE(
        hall::LoadServices(m_db, *tables, options, hall::ProgramProfile{}, tables->ServiceCount));
    ASSERT_EQ(tables->ServiceCount, 2);
    hall::test::MemoryLink link;
    hall::Bus bus(link);
    hall::RunState run;
    hall::QueueEngine engine{*tables, run,     options, bus,
                             m_db,    m_clock, nullptr, hall::EngineSeams{}};
    ASSERT_TRUE(hall::ReloadEngineConfig(engine));
    ASSERT_EQ(tables->QObjectCount, 3);
    const hall::QObject &counter1 = tables->QObjects[0];
    EXPECT_EQ(counter1.d_name, "Counter 1");
    ASSERT_EQ(counter1.SvcCount, 1);
    EXPECT_EQ(tables->QServices[counter1.SvcList[0]].q_Name, "Savings");
    EXPECT_EQ(counter1.SvcPriority[0], 3);
    // A counter starts serving its first linked service. HubIdx is −1 because no hub was
    // configured.
    EXPECT_EQ(counter1.ServiceIdx, counter1.SvcList[0]);
    EXPECT_EQ(counter1.HubIdx, -1);
}

// Two rows never typed into, a third row typed, and an untyped device row: only the typed service
// row is kept, so the grid holds 1 row and the tables hold 1 and 0.
TEST_P(QueueWindow, ANewRowNobodyTypedIntoIsNotWritten)
{
    Open();
    QTableView *services = View("TDBGridQueue");
    Trigger(services, "New row");
    Trigger(services, "New row");
    NewRow(services, {{"Service Name", QStringLiteral("Savings")}});
    Trigger(View("TDBGridDisplay"), "New row");
    EXPECT_EQ(services->model()->rowCount(), 1);
    Close();
    EXPECT_EQ(Count("Queue"), 1);
    EXPECT_EQ(Count("Display"), 0);
}

TEST_P(QueueWindow, ANewRowOpensItsEditorOnAColumnThatTakesText)
{
    // The configuration program's grids show the read-only ids first.
    hall::QueueWindowRules rules;
    rules.configColumns = true;
    window = std::make_unique<frmQueue>(m_db, uniVni, options, nullptr, rules);
    window->show();
    // Captures Qt's own warnings, so the check below catches an edit that Qt refused on a
    // read-only cell.
    hall::test::QtMessageCapture messages;
    for (const char *name : {"TDBGridQueue", "TDBGridDisplay"}) {
        SCOPED_TRACE(name);
        QTableView *view = View(name);
        view->setFocus();
        Trigger(view, "New row");
        const QModelIndex current = view->currentIndex();
        EXPECT_EQ(current.row(), view->model()->rowCount() - 1);
        EXPECT_TRUE(current.flags() & Qt::ItemIsEditable);
        EXPECT_NE(view->indexWidget(current), nullptr);
    }
    EXPECT_TRUE(messages.Containing(QStringLiteral("editing failed")).isEmpty())
        << messages.All().toStdString();
}

// The buttons under the grids add a row as Insert does, clicked as a user clicks them: the
// grid loses its focus to the button, and the new row survives that.
TEST_P(QueueWindow, TheNewButtonsUnderTheGridsAddARow)
{
    Open();
    // The real mouse click needs an active window so the focus really moves from the grid to the
    // button.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case
    {
        const char *grid;
        const char *button;
        const char *caption;
    };
    for (const Case &c : {Case{"TDBGridQueue", "cmdNewService", "Service Name"},
                          Case{"TDBGridDisplay", "cmdNewDevice", "Counter Name"}}) {
        SCOPED_TRACE(c.grid);
        QTableView *view = View(c.grid);
        view->setFocus();
        auto *button = window->findChild<QPushButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents(); // the write that follows a grid left, if any
        ASSERT_EQ(view->model()->rowCount(), 1);
        const QModelIndex current = view->currentIndex();
        EXPECT_EQ(current.row(), 0);
        EXPECT_NE(view->indexWidget(current), nullptr) << "the new row is being edited";
        // Its default values are seen whole (a device's type in a grid that started empty).
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            if (!view->isColumnHidden(column)) {
                EXPECT_GE(view->columnWidth(column),
                          static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column))
                    << column;
            }
        }
        // Typing a name makes the new row count as edited, so each table ends with one row after
        // the close.
        Type(view, 0, c.caption, QStringLiteral("Added"));
    }
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmQueue_newbuttons"));
    Close();
    EXPECT_EQ(Count("Queue"), 1);
    EXPECT_EQ(Count("Display"), 1);
}

TEST_P(QueueWindow, ALinkIsAddedOnceAndNeedsBothSelections)
{
    Open(); // empty tables: no service, no device
    {
        BoxAnswerer answers({QMessageBox::Ok});
        // With no service and no device to select, adding a link asks for both, and nothing is
        // written.
        Click("cmdNew");
        EXPECT_EQ(answers.Texts(), QStringList{hall::setuptext::kSelectBoth});
    }
    // The rows are inserted directly and the window is reopened, so its grids show one service and
    // one counter, both selected.
    window->close();
    Service(1, "Savings");
    Device(0, 1, "Counter 1");
    Open();
    // The first click adds the link silently. The second, for the same pair, is refused with
    // "Counter was assigned." and the link count stays 1.
    Click("cmdNew");
    {
        BoxAnswerer answers({QMessageBox::Ok});
        Click("cmdNew");
        EXPECT_EQ(answers.Texts(), QStringList{QStringLiteral("Counter was assigned. ")});
    }
    EXPECT_EQ(Count("Queue-Display"), 1);
    EXPECT_EQ(View("TDBGridQD")->model()->rowCount(), 1);
}

TEST_P(QueueWindow, RemoveAsksWithTheCounterNameAndRemoveAllTakesTheServicesLinks)
{
    const int32_t savings = Service(1, "Savings");
    const int32_t loans = Service(2, "Loans");
    for (const char *name : {"Counter 1", "Counter 2"}) {
        // The character after "Counter " is the digit, so "Counter 1" gets number 1 and "Counter
        // 2" gets number 2.
        const int32_t d = Device(0, name[8] - '0', name);
        for (const int32_t q : {savings, loans})
            Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("q_Id", "d_Id") VALUES (?, ?))"),
                 {q, d});
    }
    Open();
    QTableView *links = View("TDBGridQD");
    ASSERT_EQ(links->model()->rowCount(), 2);
    // Row 1 of the links grid is Counter 2, whose name the question quotes.
    links->setCurrentIndex(links->model()->index(1, Column(links, QStringLiteral("Counter Name"))));
    {
        BoxAnswerer answers({QMessageBox::No});
        Click("cmdDelete");
        EXPECT_EQ(answers.Texts(), QStringList{QStringLiteral(
                                       "Are you sure to remove counter 'Counter 2' from List ?")});
    }
    // Answering No removes nothing, so all 4 links remain.
    EXPECT_EQ(Count("Queue-Display"), 4);
    {
        BoxAnswerer answers({QMessageBox::Yes});
        Click("cmdDelete");
    }
    EXPECT_EQ(links->model()->rowCount(), 1);
    {
        BoxAnswerer answers({QMessageBox::Yes});
        // Remove All takes only the selected service's links. Loans keeps its 2, and Savings drops
        // to 0.
        Click("cmdDelAll");
        EXPECT_EQ(answers.Texts(), QStringList{hall::setuptext::kRemoveAllQuestion});
    }
    EXPECT_EQ(links->model()->rowCount(), 0);
    EXPECT_EQ(Count("Queue-Display", QStringLiteral(R"(WHERE "q_Id" = ?)"), {savings}), 0);
    EXPECT_EQ(Count("Queue-Display", QStringLiteral(R"(WHERE "q_Id" = ?)"), {loans}), 2);
    EXPECT_FALSE(window->ConfigChanged()); // removals reach the engine at the next start
}

// Each counter has one link to Savings and one ScanPlan row, so deleting counter 1 should leave
// exactly one of each.
TEST_P(QueueWindow, DeletingACounterInTheGridTakesItsLinksAndPlanRows)
{
    const int32_t savings = Service(1, "Savings");
    const int32_t counter1 = Device(0, 1, "Counter 1");
    const int32_t counter2 = Device(0, 2, "Counter 2");
    for (const int32_t d : {counter1, counter2}) {
        Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("q_Id", "d_Id") VALUES (?, ?))"),
             {savings, d});
        Exec(QStringLiteral(
                 R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order") VALUES (?, 0, 1))"),
             {d});
    }
    Open();
    QTableView *devices = View("TDBGridDisplay");
    devices->setCurrentIndex(devices->model()->index(0, Column(devices, QStringLiteral("Number"))));
    {
        // Deleting a grid row asks first. Yes lets the delete go ahead, and it cascades to the
        // link and plan tables.
        BoxAnswerer answers({QMessageBox::Yes});
        Trigger(devices, "Delete row");
    }
    const QString byCounter1 = QStringLiteral(R"(WHERE "d_Id" = ?)");
    EXPECT_EQ(Count("Display", byCounter1, {counter1}), 0);
    EXPECT_EQ(Count("Queue-Display", byCounter1, {counter1}), 0);
    EXPECT_EQ(Count("ScanPlan", byCounter1, {counter1}), 0);
    EXPECT_EQ(Count("Queue-Display"), 1);
    // The other lists are read again: the links and the plan show counter 2 alone.
    EXPECT_EQ(View("TDBGridQD")->model()->rowCount(), 1);
    EXPECT_EQ(View("TDBGridPlan")->model()->rowCount(), 1);
    EXPECT_EQ(devices->model()->rowCount(), 1);
    EXPECT_TRUE(window->ConfigChanged());
    EXPECT_TRUE(Close().isEmpty()); // no service edited: no restart message
}

// The name goes in through the grid as Unicode and must be stored in VNI bytes, then shown back as
// Unicode.
TEST_P(QueueWindow, AVietnameseNameIsStoredAsVniAndShownBack)
{
    Open();
    QTableView *services = View("TDBGridQueue");
    const QString name = QStringLiteral("Tiết kiệm");
    NewRow(services, {{"Service Name", name}, {"Number", QStringLiteral("1")}});
    Close();
    // VNI: a vowel, then its mark byte ("e" + 0xE1 is ế, "e" + 0xE4 is ệ).
    EXPECT_EQ(hall::ValueBytes(Scalar(QStringLiteral(R"(SELECT "q_Name" FROM "Queue")"))),
              QByteArray("Tie\xE1t kie\xE4m"));
    // Reopening reads the stored bytes back, and both the grid cell and the lblService label of
    // the selected service show the Unicode name.
    Open();
    EXPECT_EQ(Cell(View("TDBGridQueue"), 0, "Service Name"), name);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblService"))->text(), name);
}

TEST_P(QueueWindow, AFailedEmptyIsReportedAndChangesNothing)
{
    Service(1, "Savings");
    Device(0, 1, "Counter 1");
    // Renaming qData makes the empty operation fail partway. The table is renamed back afterwards
    // so the second attempt can succeed.
    Exec(QStringLiteral(R"(ALTER TABLE "qData" RENAME TO "qDataAway")"));
    Open();
    {
        BoxAnswerer answers({QMessageBox::Yes});
        Click("cmdEmpty");
        // After Yes to the question, the failure message follows. Services, devices and the grid
        // are all left as they were.
        EXPECT_EQ(answers.Texts(),
                  (QStringList{hall::setuptext::kEmptyQuestion, hall::setuptext::kEmptyFailed}));
    }
    EXPECT_EQ(Count("Queue"), 1);
    EXPECT_EQ(Count("Display"), 1);
    EXPECT_EQ(View("TDBGridQueue")->model()->rowCount(), 1);

    Exec(QStringLiteral(R"(ALTER TABLE "qDataAway" RENAME TO "qData")"));
    {
        BoxAnswerer answers({QMessageBox::Yes});
        Click("cmdEmpty");
        EXPECT_EQ(answers.Texts(), QStringList{hall::setuptext::kEmptyQuestion});
    }
    // The successful empty removes every service and device, and it does not flag a configuration
    // change.
    EXPECT_EQ(Count("Queue") + Count("Display"), 0);
    EXPECT_EQ(View("TDBGridQueue")->model()->rowCount(), 0);
    EXPECT_FALSE(window->ConfigChanged());
}

TEST_P(QueueWindow, BuildAutoFillsThePlanAndTheButtonsEditIt)
{
    // Dispensers have type 1 and numbers 1–2; counters have type 0 and numbers 3–12. The soft
    // counter, type 6 with number 13, is left out of the plan.
    for (int n = 1; n <= 2; ++n)
        Device(1, n, "Dispenser");
    for (int n = 3; n <= 12; ++n)
        Device(0, n, "Counter");
    Device(6, 13, "Soft counter"); // never polled
    Open();
    window->findChild<QTabWidget *>(QStringLiteral("TabStrip1"))->setCurrentIndex(2);
    {
        BoxAnswerer answers({QMessageBox::Yes});
        Click("cmdAuto");
        EXPECT_EQ(answers.Texts(), QStringList{hall::setuptext::kBuildAutoQuestion});
    }
    QTableView *plan = View("TDBGridPlan");
    // 12 polled units plus 2 repeats make 14 rows. Dispensers 1 and 2 appear at orders 1–2 and
    // again at orders 10–11, and number 13 never appears.
    ASSERT_EQ(plan->model()->rowCount(), 14);
    QStringList orders;
    QStringList numbers;
    for (int row = 0; row < 14; ++row) {
        orders << Cell(plan, row, "Order");
        numbers << QString::number(
            Scalar(QStringLiteral(R"(SELECT "d_Number" FROM "Display" WHERE "d_Id" = ?)"),
                   {Cell(plan, row, "CounterID").toInt()})
                .toInt());
    }
    EXPECT_EQ(orders.join(u','), QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14"));
    EXPECT_EQ(numbers.join(u','), QStringLiteral("1,2,3,4,5,6,7,8,9,1,2,10,11,12"));
    EXPECT_FALSE(window->ConfigChanged());

    // "<<--Add" with a plan row selected takes its Order; with none, the unit's number.
    QTableView *deviceList = View("TDBGridDisplayList");
    // Row 12 of the device list is the thirteenth device inserted, the soft counter.
    deviceList->setCurrentIndex(deviceList->model()->index(12, 0)); // the soft counter
    // Plan row 4 has Order 5, so "<<--Add" gives the new row Order 5 as well, making two rows with
    // that Order.
    plan->setCurrentIndex(plan->model()->index(4, 0));
    Click("cmdPlan0");
    EXPECT_EQ(Count("ScanPlan", QStringLiteral(R"(WHERE "Order" = 5)")), 2);
    {
        BoxAnswerer answers({QMessageBox::Yes});
        Click("cmdPlan2");
        EXPECT_EQ(answers.Texts(), QStringList{hall::setuptext::kClearPlanQuestion});
    }
    EXPECT_EQ(plan->model()->rowCount(), 0);
    // With the plan now empty and no plan row selected, the Order comes from the selected unit's
    // number, 13.
    Click("cmdPlan0");
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "Order" FROM "ScanPlan")")).toInt(), 13);

    // An Order edited in the grid is a flagged edit; Remove takes the row.
    plan->setCurrentIndex(plan->model()->index(0, 0));
    // Changing Order in the grid is written at once and, unlike the plan buttons, flags
    // ConfigChanged.
    Type(plan, 0, "Order", QStringLiteral("4"));
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "Order" FROM "ScanPlan")")).toInt(), 4);
    EXPECT_TRUE(window->ConfigChanged());
    Click("cmdPlan1");
    EXPECT_EQ(Count("ScanPlan"), 0);
}

TEST_P(QueueWindow, SeriesIsShownOnlyWithMultipleTicketSeries)
{
    // Each pass reopens the window, so the Series column reflects the option set just before it.
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        options.MultiTicketSeries = multi;
        Open();
        QTableView *services = View("TDBGridQueue");
        EXPECT_EQ(services->isColumnHidden(Column(services, QStringLiteral("Series"))), !multi);
        // ID, DelayTime(s) and Weight are hidden, and Notes is shown, whichever way the option is
        // set.
        for (const char *hidden : {"ID", "DelayTime(s)", "Weight"})
            EXPECT_TRUE(services->isColumnHidden(Column(services, QString::fromLatin1(hidden))))
                << hidden;
        EXPECT_FALSE(services->isColumnHidden(Column(services, QStringLiteral("Notes"))));
        window->close();
    }
}

TEST_P(QueueWindow, ADeviceEditIsFlaggedWithoutTheRestartMessage)
{
    Device(0, 1, "Counter 1");
    Open();
    QTableView *devices = View("TDBGridDisplay");
    Type(devices, 0, "Counter Name", QStringLiteral("Counter A"));
    // The type is chosen by name and stored by code.
    const QModelIndex type = devices->model()->index(0, Column(devices, QStringLiteral("Type")));
    // The type cell stores the code 6 and shows the name "Terminal".
    ASSERT_TRUE(devices->model()->setData(type, 6));
    EXPECT_EQ(type.data().toString(), QStringLiteral("Terminal"));
    // A click anywhere in a check box cell turns it over.
    const QRect voice = devices->visualRect(
        devices->model()->index(0, Column(devices, QStringLiteral("LocalVoice"))));
    // One click toggles LocalVoice, which ends stored as 0.
    QTest::mouseClick(devices->viewport(), Qt::LeftButton, Qt::NoModifier, voice.center());
    EXPECT_FALSE(window->ConfigChanged()); // not written until the row is left
    // The close writes the edited row and flags the change. No service changed, so no restart
    // message appears.
    EXPECT_TRUE(Close().isEmpty());
    EXPECT_TRUE(window->ConfigChanged());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "d_Type" FROM "Display")")).toInt(), 6);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "d_VoiceLocal" FROM "Display")")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "d_name" FROM "Display")")).toString(),
              QStringLiteral("Counter A"));
}

TEST_P(QueueWindow, EnterInTheGridsAddsNoLink)
{
    Service(1, "Savings");
    Device(7, 1, "Kiosk 1");
    Open();
    // No button answers Enter, so Return or Enter in any grid cannot click, for example, the
    // add-link button.
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
    BoxAnswerer answers({QMessageBox::Ok});
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("TabStrip1"));
    // Every tab is visited, so each grid gets Return and Enter while it is visible.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        for (QTableView *view : window->findChildren<QTableView *>()) {
            if (!view->isVisible())
                continue;
            SCOPED_TRACE(view->objectName().toStdString());
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Return);
            QTest::keyClick(view, Qt::Key_Enter);
        }
    }
    tabs->setCurrentIndex(0);

    // A device's type chosen in its list and ended by Enter, then a stray Enter.
    QTableView *devices = View("TDBGridDisplay");
    const QModelIndex type = devices->model()->index(0, Column(devices, QStringLiteral("Type")));
    devices->setFocus();
    devices->setCurrentIndex(type);
    devices->edit(type);
    QWidget *editor = devices->indexWidget(type);
    ASSERT_NE(editor, nullptr);
    // From the kiosk's type 7, Down picks the next entry in the list. Return ends the edit, and a
    // further Return in the grid must add nothing.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::keyClick(devices, Qt::Key_Return);
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmQueue_enter"));

    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join(u'|').toStdString();
    EXPECT_EQ(Count("Queue-Display"), 0);
    EXPECT_EQ(View("TDBGridQD")->model()->rowCount(), 0);
    EXPECT_FALSE(window->ConfigChanged()) << "nothing written outside the row being edited";
    // The list entry chosen shows as "GSM Modem", and after the close it is stored as code 8.
    EXPECT_EQ(type.data().toString(), QStringLiteral("GSM Modem"));
    // The chosen name is seen whole.
    EXPECT_GE(devices->columnWidth(type.column()),
              static_cast<const QAbstractItemView *>(devices)->sizeHintForColumn(type.column()));
    Close();
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "d_Type" FROM "Display")")).toInt(), 8);
    EXPECT_EQ(Count("Queue-Display"), 0);
}

namespace {

// Counts each Reload call made on the page.
class CountingPage : public hall::SetupTabPage
{
public:
    void Reload() override { ++reloads; }
    int reloads = 0;
};

} // namespace

TEST_P(QueueWindow, TheLaterTabsPagesAreReadWithTheWindow)
{
    window = std::make_unique<frmQueue>(m_db, uniVni, options);
    // Both pages become children of fraTask2 and fraTask3, so the window's widget tree owns and
    // deletes them.
    auto *directions = new CountingPage;
    auto *hubs = new CountingPage;
    window->SetMainDisplayPage(directions);
    window->SetHubPage(hubs);
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("fraTask2"))->isAncestorOf(directions));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("fraTask3"))->isAncestorOf(hubs));
    // Showing the window loads it, which reloads each page once.
    window->show(); // the load reads both
    EXPECT_EQ(directions->reloads, 1);
    EXPECT_EQ(hubs->reloads, 1);
    // The hub refresh reloads only the hub page. Switching to tab 3 reloads only the directions
    // page, and "cmdRefresh" reloads both.
    Click("cmdRefreshHub");
    EXPECT_EQ(hubs->reloads, 2);
    window->findChild<QTabWidget *>(QStringLiteral("TabStrip1"))->setCurrentIndex(3);
    EXPECT_EQ(directions->reloads, 2);
    Click("cmdRefresh"); // UpdateAll
    EXPECT_EQ(directions->reloads, 3);
    EXPECT_EQ(hubs->reloads, 3);
}

// Every test here runs against both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, QueueWindow,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
