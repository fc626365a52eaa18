// The "Main Display" and "HUB Assignment" tabs of the queue configuration window, driven
// offscreen on both engines over a running engine: the direction matrix chosen in the grid,
// saved and taken by the engine at once, a failed save, the rebuild on selecting the tab;
// the hub lists with Add, the drag, Remove, Remove All and the refused 17th counter.
#include "setup/ui/queuetabs.h"

#include "engine/bus/bus.h"
#include "engine/db/dbwork.h"
#include "engine/db/univnidb.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"
#include "setup/directionmatrix.h"
#include "setup/hubassignment.h"
#include "setup/queuesetup.h"
#include "setup/ui/frmqueue.h"
#include "setup/ui/hubpage.h"
#include "tests/engine/db/dbfixture.h"
#include "tests/setup/gridcells.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/memorylink.h"
#include "tests/support/printers.h"
#include "tests/support/programfolder.h"
#include "tests/support/screenshot.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <memory>
#include <tuple>
#include <vector>

using hall::test::BoxAnswerer;
using hall::test::DbFixture;
using hall::test::Engine;

namespace {

// Index of the "Main Display" tab in TabStrip1.
constexpr int kMainDisplayTab = 3;
// Index of the "HUB Assignment" tab in TabStrip1.
constexpr int kHubTab = 4;
// Device 12's name is stored as the VNI bytes of this text, and the grids are expected to show it
// as this Unicode text again.
const QString kCounter12 = QStringLiteral("Qu\u1ea7y 12"); // stored as VNI bytes

using DirectionRows = std::vector<std::tuple<int, int, int>>;

// The fixture runs on each database engine and seeds eight Display rows. It starts a queue engine
// on a bus over an in-memory link, and opens the window on one tab per test, counting the engine's
// table rebuilds.
class QueueTabs : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is needed before the rows are inserted, because Device 12's name is converted
        // with it.
        ASSERT_TRUE(hall::LoadUniVni(hall::test::ProgramFolder(), uniVni));
        // Inserted out of order: every list comes in d_Id order on both engines.
        Device(14, 0, "Counter 14");
        // Display 8 is inserted switched off (d_On 0).
        Device(8, 4, "Display 8", 0);
        Device(3, 6, "Terminal 3");
        Device(21, 10, "Soft hub 21");
        Device(9, 1, "Dispenser");
        Device(5, 2, "Display 5");
        Device(12, 0, hall::UnicodeToVni(uniVni, kCounter12));
        Device(20, 3, "Hub 20");
        // Runs after every row is in, so the engine starts with all eight devices. The hook after
        // it counts each rebuild of the engine's tables.
        ASSERT_TRUE(hall::InitQman(engine)) << LogText().toStdString();
        ::QObject::connect(&engine.seams.tablesRebuilt, &hall::TablesRebuiltHook::Rebuilt,
                           [this] { ++rebuilt; });
    }

    void TearDown() override
    {
        // The window is destroyed before the fixture's database is torn down, because it was built
        // on `m_db`.
        window.reset();
        DbFixture::TearDown();
    }

    // A Display row with its own d_Id as number and address (a hub's + 100).
    void Device(int id, int type, const QByteArray &name, int on = 1)
    {
        // Type 0 rows use their own d_Id as address, and every other type gets d_Id + 100 (Hub 20
        // gets 120). Each row starts behind no hub, d_HubId 0.
        Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_On", "d_Address", "d_Type",
                                   "d_name", "d_Number", "d_HubId") VALUES (?, ?, ?, ?, ?, ?, 0))"),
             {id, on, type == 0 ? id : id + 100, type, hall::BytesValue(name), id});
    }

    void Open(int tab)
    {
        // Each call builds a new window and drops any earlier one. Its tabs are wired to the
        // running engine.
        window = std::make_unique<hall::frmQueue>(m_db, uniVni, options);
        hall::InstallQueueTabs(*window, engine, uniVni);
        // Cleared after installing, so a later `ConfigChanged` check sees only what the test did.
        window->SetConfigChanged(false);
        window->resize(1000, 700);
        // The window is sized and shown so its views lay out and can open editors and take
        // screenshots.
        window->show();
        // Selecting the tab is what fills its grids, as reselecting it in the first test shows.
        window->findChild<QTabWidget *>(QStringLiteral("TabStrip1"))->setCurrentIndex(tab);
    }

    template <typename T = QTableView> T *Find(const char *name)
    {
        // Checked with EXPECT, so a missing name is reported, and the caller gets nullptr.
        auto *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void Click(const char *button) { Find<QPushButton>(button)->click(); }

    // The logical columns shown, in the order shown.
    static std::vector<int> Shown(QTableView *view)
    {
        std::vector<int> shown;
        const QHeaderView *header = view->horizontalHeader();
        // Goes through the header's visual positions, maps each one to its logical column and
        // skips hidden sections.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                shown.push_back(logical);
        }
        return shown;
    }

    static QStringList Captions(QTableView *view)
    {
        QStringList captions;
        for (const int c : Shown(view))
            captions << view->model()->headerData(c, Qt::Horizontal).toString();
        return captions;
    }

    // The text of column `column` of every row.
    static QStringList Column(QTableView *view, int column)
    {
        QStringList texts;
        // Reads the display text of every model row, in model order.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            texts << view->model()->index(r, column).data().toString();
        return texts;
    }

    // The names of a hub grid: its first shown column.
    static QStringList Names(QTableView *view) { return Column(view, Shown(view).front()); }

    static void Choose(QTableView *view, int row, int column, const char *name)
    {
        const QModelIndex index = view->model()->index(row, column);
        view->setCurrentIndex(index);
        // The editor is opened and left open, so the choice is committed only later, when
        // something else ends the edit.
        view->edit(index);
        auto *box = qobject_cast<QComboBox *>(view->indexWidget(index));
        ASSERT_NE(box, nullptr);
        // A name not in the box gives index -1, which leaves the box with no choice.
        box->setCurrentIndex(box->findText(QString::fromLatin1(name)));
    }

    static void SelectName(QTableView *view, const QString &name)
    {
        const int row = static_cast<int>(Names(view).indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        // Making the name cell current is the selection the window's buttons act on.
        view->setCurrentIndex(view->model()->index(row, Shown(view).front()));
    }

    DirectionRows StoredDirections()
    {
        DirectionRows rows;
        QSqlQuery query(m_db.Connection());
        // Sorted, so the rows compare the same on both engines whatever order they were stored in.
        EXPECT_TRUE(query.exec(QStringLiteral(R"(SELECT "inf_Id", "d_Id", "Dir_Id"
                                                 FROM "Info-Direction"
                                                 ORDER BY "inf_Id", "d_Id")")));
        while (query.next())
            rows.emplace_back(query.value(0).toInt(), query.value(1).toInt(),
                              query.value(2).toInt());
        return rows;
    }

    QVariant HubOf(int dId)
    {
        // A null QVariant means no such d_Id. A hub id of 0 means the object is behind no hub.
        return Scalar(QStringLiteral(R"(SELECT "d_HubId" FROM "Display" WHERE "d_Id" = ?)"), {dId});
    }

    // Drops object `name` of the available list onto the hub's list, as a drag does.
    void DropObject(const QString &name)
    {
        QTableView *available = Find("TDBGridCounters");
        const int row = static_cast<int>(Names(available).indexOf(name));
        ASSERT_GE(row, 0);
        // The drop goes onto the member grid's viewport, the widget that receives drag events in a
        // QTableView.
        hall::test::DragRowOnto(available, row, Find("TDBGridHubCounters")->viewport());
    }

    hall::UniVniTable uniVni;
    hall::SystemOptions options;
    // The engine holds a reference to these tables, so the tests read the engine's live state
    // through `tables`.
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::test::MemoryLink link;
    hall::Bus bus{link};
    hall::RunState run;
    // Declared after everything it refers to (tables, run state, options, bus, database, clock),
    // so those already exist when the engine is built. The bus likewise comes after its link.
    hall::QueueEngine engine{*tables, run, options, bus, m_db, m_clock, nullptr, {}};
    std::unique_ptr<hall::frmQueue> window;
    int rebuilt = 0;
};

} // namespace

TEST_P(QueueTabs, AChosenDirectionIsStoredAndTheRunningEngineTakesIt)
{
    Open(kMainDisplayTab);
    QTableView *grid = Find("TDBGrid1");
    // The columns are the name column and then the counters in d_Id order: Terminal 3, counter 12,
    // Counter 14.
    EXPECT_EQ(Captions(grid),
              (QStringList{QStringLiteral("Display \\ Counter"), QStringLiteral("Terminal 3"),
                           kCounter12, QStringLiteral("Counter 14")}));
    // Displays 5 and 8 come in d_Id order, Display 8 although it is switched off, then the closing
    // row.
    EXPECT_EQ(Column(grid, 0),
              (QStringList{QStringLiteral("Display 5"), QStringLiteral("Display 8"),
                           QStringLiteral("--------")}));
    EXPECT_EQ(Column(grid, 2), (QStringList(3, QStringLiteral("None"))));

    // Display 5 shows counter 12 on the left; the editor is still open at the click. The
    // closing row's choice is never saved.
    Choose(grid, 2, 3, "Down");
    Choose(grid, 0, 2, "Left");
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmQueue-MainDisplay"));
    {
        BoxAnswerer answers;
        Click("cmdUpdate");
        ASSERT_EQ(answers.Boxes().size(), 1);
        EXPECT_EQ(answers.Boxes()[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(answers.Boxes()[0].text, QStringLiteral("Update Done."));
    }
    // Each of the 2 display rows × 3 counters is stored, 6 rows, with None as 0 and Left as 1. The
    // closing row adds none.
    EXPECT_EQ(
        StoredDirections(),
        (DirectionRows{{5, 3, 0}, {5, 12, 1}, {5, 14, 0}, {8, 3, 0}, {8, 12, 0}, {8, 14, 0}}));
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 12), 1);
    EXPECT_EQ(tables->InfoDirectionCount, 6);

    // An edit not saved is gone when the tab is selected again; the saved one shows.
    Choose(grid, 1, 1, "Up");
    // Leaving the tab and selecting it again rebuilds the grid from the database, which drops the
    // unsaved "Up".
    window->findChild<QTabWidget *>(QStringLiteral("TabStrip1"))->setCurrentIndex(0);
    window->findChild<QTabWidget *>(QStringLiteral("TabStrip1"))->setCurrentIndex(kMainDisplayTab);
    EXPECT_EQ(Column(grid, 1), (QStringList(3, QStringLiteral("None"))));
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("Left"));
    EXPECT_FALSE(window->ConfigChanged());
}

TEST_P(QueueTabs, WithoutCountersOrDisplaysUpdateEmptiesTheTable)
{
    struct Case
    {
        const char *name;
        const char *removedTypes;
        QStringList captions;
        QStringList rows;
    };
    // Both cases insert a direction row before opening. The first deletes types 0 and 6, which are
    // Terminal 3 and both counters. The second deletes types 2 and 4, which are both displays. The
    // first deletion stays in the database, so the second case has neither counters nor displays.
    const Case cases[] = {
        {"no counter: the name column only",
         "0, 6",
         {QStringLiteral("Display \\ Counter")},
         {QStringLiteral("Display 5"), QStringLiteral("Display 8"), QStringLiteral("--------")}},
        {"no main display: the closing row only",
         "2, 4",
         {QStringLiteral("Display \\ Counter")},
         {QStringLiteral("--------")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                               VALUES (5, 12, 2))"));
        Exec(QStringLiteral(R"(DELETE FROM "Display" WHERE "d_Type" IN (%1))")
                 .arg(QLatin1String(c.removedTypes)));
        Open(kMainDisplayTab);
        QTableView *grid = Find("TDBGrid1");
        EXPECT_EQ(Captions(grid), c.captions);
        EXPECT_EQ(Column(grid, 0), c.rows);
        BoxAnswerer answers;
        Click("cmdUpdate");
        // With no pair to store, Update still reports success and clears both the table and the
        // engine's copy.
        EXPECT_EQ(answers.Texts(), QStringList{QStringLiteral("Update Done.")});
        EXPECT_TRUE(StoredDirections().empty());
        EXPECT_EQ(tables->InfoDirectionCount, 0);
        // The window is closed before the next case opens a new one.
        window.reset();
    }
    // The missing grid is logged once or more across the cases.
    EXPECT_TRUE(LogText().contains("Main Display direction not built."));
}

TEST_P(QueueTabs, AFailedSaveIsShownAndChangesNothing)
{
    Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                           VALUES (5, 12, 2))"));
    Open(kMainDisplayTab);
    // Reload makes the engine take the direction row inserted above, stored as 2 and shown as
    // "Right".
    Click("cmdReloadDir"); // the engine reads the row
    ASSERT_EQ(hall::FindInfoDirection(*tables, 5, 12), 2);
    QTableView *grid = Find("TDBGrid1");
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("Right"));
    Choose(grid, 0, 2, "Up");
    // From here on, INSERTs into "Info-Direction" are refused.
    RefuseWrites("Info-Direction", "INSERT", 3);
    {
        BoxAnswerer answers;
        Click("cmdUpdate");
        ASSERT_EQ(answers.Boxes().size(), 1);
        EXPECT_EQ(answers.Boxes()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers.Boxes()[0].text, hall::directiontext::kSaveFailed);
    }
    // The failed save left the stored row, the engine's entry and its count of 1 as they were.
    EXPECT_EQ(StoredDirections(), (DirectionRows{{5, 12, 2}}));
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 12), 2);
    EXPECT_EQ(tables->InfoDirectionCount, 1);
    // The grid keeps the edit, to be saved again.
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("Up"));
}

TEST_P(QueueTabs, RefreshReloadsTheEngineWithoutLosingItsTickets)
{
    const int16_t counter = hall::FindQObjectById(*tables, 14);
    ASSERT_GE(counter, 0);
    hall::TicketItem waiting;
    waiting.TicketNo = 7;
    // Ticket 7 waits in Counter 14's normal queue before the reload, to check it survives the
    // rebuild.
    ASSERT_TRUE(hall::RingEnqueue(waiting, tables->QObjects[counter].NormalQ));
    Open(kMainDisplayTab);
    Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                           VALUES (8, 14, 3))"));
    // Both changes are made after the window opened, so only the reload can bring them in.
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_On" = 0 WHERE "d_Id" = 3)"));
    {
        BoxAnswerer answers;
        Click("cmdReloadDir");
        EXPECT_TRUE(answers.Texts().isEmpty());
    }
    // Exactly one rebuild, from the reload, and no box shown.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(Find("TDBGrid1")->model()->index(1, 3).data().toString(), QStringLiteral("Up"));
    // The counter is looked up again after the rebuild instead of reusing the earlier index.
    EXPECT_EQ(hall::RingTicketList(tables->QObjects[hall::FindQObjectById(*tables, 14)].NormalQ),
              "0007");
}

TEST_P(QueueTabs, ObjectsArePutBehindAHubByButtonOrDragAndTakenAwayAgain)
{
    Open(kHubTab);
    QTableView *hubs = Find("TDBGridHUB");
    QTableView *available = Find("TDBGridCounters");
    QTableView *members = Find("TDBGridHubCounters");
    // Hub 20 and Soft hub 21 are the two hubs, in d_Id order.
    EXPECT_EQ(Names(hubs), (QStringList{QStringLiteral("Hub 20"), QStringLiteral("Soft hub 21")}));
    EXPECT_EQ(Captions(hubs), (QStringList{QStringLiteral("Name"), QStringLiteral("Number"),
                                           QStringLiteral("Address")}));
    // Every object that is no bus hub and sits behind none, a network hub included.
    const QStringList everyObject{QStringLiteral("Terminal 3"),
                                  QStringLiteral("Display 5"),
                                  QStringLiteral("Display 8"),
                                  QStringLiteral("Dispenser"),
                                  kCounter12,
                                  QStringLiteral("Counter 14"),
                                  QStringLiteral("Soft hub 21")};
    EXPECT_EQ(Names(available), everyObject);
    // The label shows the hub that is selected when the tab opens, the first one.
    EXPECT_EQ(Find<QLabel>("lblHub")->text(), QStringLiteral("Hub 20"));
    EXPECT_EQ(members->model()->rowCount(), 0);

    // One object is added with the button and one by dragging.
    SelectName(available, kCounter12);
    {
        BoxAnswerer answers;
        Click("cmdAddCounterToHub");
        EXPECT_TRUE(answers.Texts().isEmpty());
    }
    DropObject(QStringLiteral("Dispenser"));
    // The members come in d_Id order, Dispenser (9) before counter 12, whatever order they were
    // added in.
    EXPECT_EQ(Names(members), (QStringList{QStringLiteral("Dispenser"), kCounter12}));
    EXPECT_FALSE(Names(available).contains(kCounter12));
    EXPECT_EQ(HubOf(12).toInt(), 20);
    hall::test::SaveScreenshot(window.get(), QStringLiteral("frmQueue-HUB"));

    // The other hub has its own list.
    SelectName(hubs, QStringLiteral("Soft hub 21"));
    EXPECT_EQ(Find<QLabel>("lblHub")->text(), QStringLiteral("Soft hub 21"));
    SelectName(available, QStringLiteral("Counter 14"));
    Click("cmdAddCounterToHub");
    EXPECT_EQ(Names(members), QStringList{QStringLiteral("Counter 14")});
    // Nothing to add: the message, nothing written.
    available->setCurrentIndex({});
    {
        BoxAnswerer answers;
        Click("cmdAddCounterToHub");
        ASSERT_EQ(answers.Boxes().size(), 1);
        EXPECT_EQ(answers.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.Boxes()[0].text,
                  QStringLiteral("Must Select Service and Counter in Lists!"));
    }

    // Remove asks with the name; No changes nothing, Yes writes 0.
    SelectName(hubs, QStringLiteral("Hub 20"));
    SelectName(members, kCounter12);
    // The same Remove is answered No and then Yes. After No the object is still behind hub 20, and
    // after Yes its d_HubId is 0, not NULL.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        BoxAnswerer answers({answer});
        Click("cmdRemCounterFromHub");
        ASSERT_EQ(answers.Boxes().size(), 1);
        EXPECT_EQ(answers.Boxes()[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(answers.Boxes()[0].text, QStringLiteral("Are you sure to remove counter '") +
                                               kCounter12 + QStringLiteral("' from List ?"));
        EXPECT_EQ(HubOf(12).toInt(), answer == QMessageBox::Yes ? 0 : 20);
    }
    EXPECT_FALSE(HubOf(12).isNull());
    EXPECT_TRUE(Names(available).contains(kCounter12));

    // Remove All takes only the selected hub's objects.
    SelectName(available, kCounter12);
    Click("cmdAddCounterToHub");
    // Remove All also asks first. Only the Yes pass empties the list.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        BoxAnswerer answers({answer});
        Click("cmdRemAll");
        EXPECT_EQ(answers.Texts(),
                  QStringList{QStringLiteral("Are you sure to remove all counter from List ?")});
    }
    EXPECT_EQ(members->model()->rowCount(), 0);
    EXPECT_EQ(HubOf(12).toInt(), 0);
    EXPECT_EQ(HubOf(9).toInt(), 0);
    // Counter 14, behind Soft hub 21, is left where it was.
    EXPECT_EQ(HubOf(14).toInt(), 21);
    // Hub changes go straight to the database and never mark the configuration as changed.
    EXPECT_FALSE(window->ConfigChanged());
}

TEST_P(QueueTabs, ASeventeenthCounterIsRefusedAndAFailedStatementShown)
{
    // Sixteen counters, ids 30–45, are put behind hub 20 directly in the database, so the hub is
    // full when the tab opens.
    for (int id = 30; id < 46; ++id) {
        Device(id, 0, "Member " + QByteArray::number(id));
        Exec(QStringLiteral(R"(UPDATE "Display" SET "d_HubId" = 20 WHERE "d_Id" = ?)"), {id});
    }
    Open(kHubTab);
    QTableView *available = Find("TDBGridCounters");
    EXPECT_EQ(Find("TDBGridHubCounters")->model()->rowCount(), 16);
    SelectName(available, kCounter12);
    {
        BoxAnswerer answers;
        Click("cmdAddCounterToHub");
        ASSERT_EQ(answers.Boxes().size(), 1);
        EXPECT_EQ(answers.Boxes()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.Boxes()[0].text, hall::hubtext::kHubFull);
    }
    // The refused counter is still behind no hub.
    EXPECT_EQ(HubOf(12).toInt(), 0);
    // A dispenser takes no slot.
    SelectName(available, QStringLiteral("Dispenser"));
    Click("cmdAddCounterToHub");
    EXPECT_EQ(HubOf(9).toInt(), 20);

    // From here on, UPDATEs of "Display" are refused, so the next add fails at the statement.
    RefuseWrites("Display", "UPDATE");
    SelectName(available, QStringLiteral("Display 5"));
    {
        BoxAnswerer answers;
        Click("cmdAddCounterToHub");
        ASSERT_EQ(answers.Boxes().size(), 1);
        EXPECT_EQ(answers.Boxes()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers.Boxes()[0].text, hall::hubtext::kAddFailed);
    }
    EXPECT_EQ(HubOf(5).toInt(), 0);
    // The failed statement is logged under the name AddHubCounter.
    EXPECT_TRUE(LogText().contains("AddHubCounter")) << LogText().toStdString();
}

// Every QueueTabs test runs once on SQLite and once on PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, QueueTabs, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
