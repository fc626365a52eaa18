// The configuration window's statements and lists on both engines: deletes that take the
// rows naming a service or device with them, the all-or-nothing empty, links, the
// automatic scan plan over the Display table, the direction matrix and the hub lists.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/setupedits.h"
#include "engine/db/setuplists.h"
#include "tests/support/printers.h"

#include <map>

using hall::test::DbFixture;
using hall::test::Engine;

namespace {

// Row counts of the tables a delete may touch, named for failure output.
using TableCounts = std::map<std::string, int>;

} // namespace

// Fixture run once per engine. Every test starts from the same set of rows: four links in
// "Queue-Display", two "Info-Direction" rows and four "ScanPlan" rows. The later tests' counts are
// worked from these numbers.
class SetupEdits : public DbFixture
{
protected:
    // Two services; counters A and B, a main display and a dispenser, each linked, planned
    // and (the counters) directed on the main display.
    void SetUp() override
    {
        // Returns before touching the database when the fixture was skipped or failed. Without
        // this, the inserts below would run with no usable connection.
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        savings = Service(1, "Savings");
        loans = Service(2, "Loans");
        // Types as the later tests read them: 0 for the counters, 2 for the main display, 1 for
        // the dispenser. Each device gets its own number and address.
        counterA = Device(0, 1, 11);
        counterB = Device(0, 2, 12);
        mainDisplay = Device(2, 3, 13);
        dispenser = Device(1, 4, 14);
        // Each counter is linked to both services and gets one direction row with the main display
        // as "inf_Id". That gives four links and two directions with "Dir_Id" 1.
        for (const int32_t d : {counterA, counterB}) {
            Link(savings, d);
            Link(loans, d);
            Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                                   VALUES (?, ?, 1))"),
                 {mainDisplay, d});
        }
        // Plan orders 1 to 4, with the dispenser first and every row at "d_HubId" 0. The
        // plan-order test relies on the dispenser being row 0 of the view.
        int32_t order = 1;
        for (const int32_t d : {dispenser, counterA, counterB, mainDisplay})
            Exec(QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                                   VALUES (?, 0, ?))"),
                 {d, order++});
    }

    // Inserts a service and returns its new "q_Id" through RETURNING, so the tests never assume
    // which ids the engine hands out.
    int32_t Service(int number, const char *name)
    {
        return Scalar(QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_Name") VALUES (?, ?)
                                        RETURNING "q_Id")"),
                      {number, QString::fromLatin1(name)})
            .toInt();
    }

    // Inserts a device named 'unit' and returns its "d_Id". Columns not given, "d_HubId" among
    // them, take the table's defaults.
    int32_t Device(int type, int number, int address)
    {
        return Scalar(QStringLiteral(R"(INSERT INTO "Display" ("d_Type", "d_Number", "d_Address",
                                            "d_name") VALUES (?, ?, ?, 'unit') RETURNING "d_Id")"),
                      {type, number, address})
            .toInt();
    }

    void Link(int32_t qId, int32_t dId)
    {
        Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("q_Id", "d_Id") VALUES (?, ?))"),
             {qId, dId});
    }

    // The table name is quoted and the where text is appended as it stands; values bind its
    // placeholders. With the default empty where, the whole table is counted.
    int Count(const char *table, const QString &where = {}, const QVariantList &values = {})
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" %2")
                          .arg(QLatin1String(table), where),
                      values)
            .toInt();
    }

    // Snapshot of every table a delete or an empty may touch. Kept as a map so that one equality
    // compares all eight, and a failure names the table.
    TableCounts AllCounts()
    {
        TableCounts counts;
        for (const char *table : {"Queue", "Display", "Queue-Display", "ScanPlan", "Info-Direction",
                                  "Hub", "rData", "qData"})
            counts[table] = Count(table);
        return counts;
    }

    // Stay 0 until SetUp stores the generated ids.
    int32_t savings = 0, loans = 0, counterA = 0, counterB = 0, mainDisplay = 0, dispenser = 0;
};

// Deleting counterA removes its rows in all four tables and leaves counterB's two links alone.
TEST_P(SetupEdits, DeletingADeviceTakesItsLinksPlanRowsAndDirections)
{
    ASSERT_TRUE(hall::DeleteDevice(m_db, counterA));
    const QString byDevice = QStringLiteral(R"(WHERE "d_Id" = ?)");
    EXPECT_EQ(Count("Display", byDevice, {counterA}), 0);
    EXPECT_EQ(Count("Queue-Display", byDevice, {counterA}), 0);
    EXPECT_EQ(Count("ScanPlan", byDevice, {counterA}), 0);
    EXPECT_EQ(Count("Info-Direction", byDevice, {counterA}), 0);
    // The other counter keeps everything.
    EXPECT_EQ(Count("Queue-Display", byDevice, {counterB}), 2);
    // Four plan rows minus counterA's leaves 3. Two directions minus counterA's leaves 1.
    EXPECT_EQ(Count("ScanPlan"), 3);
    EXPECT_EQ(Count("Info-Direction"), 1);

    // A main display is named on the other side of its directions.
    ASSERT_TRUE(hall::DeleteDevice(m_db, mainDisplay));
    EXPECT_EQ(Count("Info-Direction"), 0);
    EXPECT_EQ(Count("ScanPlan"), 2);
}

// Only savings's two links go; loans keeps its two. Plan and directions have no service column and
// stay at 4 and 2.
TEST_P(SetupEdits, DeletingAServiceTakesItsLinksOnly)
{
    ASSERT_TRUE(hall::DeleteService(m_db, savings));
    EXPECT_EQ(Count("Queue"), 1);
    EXPECT_EQ(Count("Queue-Display", QStringLiteral(R"(WHERE "q_Id" = ?)"), {savings}), 0);
    EXPECT_EQ(Count("Queue-Display", QStringLiteral(R"(WHERE "q_Id" = ?)"), {loans}), 2);
    EXPECT_EQ(Count("ScanPlan"), 4);
    EXPECT_EQ(Count("Info-Direction"), 2);
}

TEST_P(SetupEdits, EmptyDatabaseEmptiesEveryTable)
{
    // Gives "Hub", "rData" and "qData" a row each, so every table AllCounts reads has something to
    // empty.
    Exec(QStringLiteral(R"(INSERT INTO "Hub" ("d_Id") VALUES (1))"));
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo") VALUES (101))"));
    Exec(QStringLiteral(R"(INSERT INTO "qData" ("ID", "TicketNo") VALUES (1, 100))"));
    ASSERT_TRUE(hall::EmptyDatabase(m_db));
    for (const auto &[table, count] : AllCounts())
        EXPECT_EQ(count, 0) << table;
}

// Renaming "qData" away makes its delete fail after the other tables' deletes have run.
TEST_P(SetupEdits, AFailedEmptyLeavesEveryTableAsItWas)
{
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo") VALUES (101))"));
    const TableCounts before = AllCounts();
    // The last statement of the empty fails: every earlier delete must be undone.
    Exec(QStringLiteral(R"(ALTER TABLE "qData" RENAME TO "qDataAway")"));

    EXPECT_FALSE(hall::EmptyDatabase(m_db));
    // Renamed back before counting, because AllCounts queries "qData" by that name.
    Exec(QStringLiteral(R"(ALTER TABLE "qDataAway" RENAME TO "qData")"));
    EXPECT_EQ(AllCounts(), before);
    EXPECT_TRUE(LogText().contains("EmptyDatabase")) << LogText().toStdString();
}

// counterC starts with no links. The second add reports AlreadyAssigned and writes nothing, so
// exactly one row with priority 1 exists.
TEST_P(SetupEdits, ALinkIsAddedOnceWithTheDefaultPriority)
{
    const int32_t counterC = Device(0, 5, 15);
    EXPECT_EQ(hall::AddServiceCounterLink(m_db, savings, counterC), hall::LinkAddResult::Added);
    EXPECT_EQ(hall::AddServiceCounterLink(m_db, savings, counterC),
              hall::LinkAddResult::AlreadyAssigned);
    EXPECT_EQ(Count("Queue-Display", QStringLiteral(R"(WHERE "d_Id" = ?)"), {counterC}), 1);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "q_priority" FROM "Queue-Display" WHERE "d_Id" = ?)"),
                     {counterC})
                  .toInt(),
              1);
}

TEST_P(SetupEdits, AnOrphanLinkDoesNotCountAsAssigned)
{
    // A link left behind by a service deleted elsewhere names a q_Id no Queue row has; a
    // new service must not inherit it.
    Link(9999, counterA);
    // After this delete, counterA's only link names q_Id 9999, which has no "Queue" row. Adding
    // savings must still report Added.
    Exec(QStringLiteral(R"(DELETE FROM "Queue-Display" WHERE "q_Id" = ? AND "d_Id" = ?)"),
         {savings, counterA});
    EXPECT_EQ(hall::AddServiceCounterLink(m_db, savings, counterA), hall::LinkAddResult::Added);
}

TEST_P(SetupEdits, LinksAreRemovedOneByOneOrByService)
{
    // Savings's links come back in "d_Id" order: counterA, then counterB. Each row carries the
    // link's own "ID", which the removal takes.
    std::vector<QSqlRecord> links;
    ASSERT_TRUE(hall::ReadServiceLinks(m_db, savings, links));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].value(QStringLiteral("d_Id")).toInt(), counterA);
    EXPECT_EQ(links[1].value(QStringLiteral("d_Id")).toInt(), counterB);
    ASSERT_TRUE(hall::RemoveServiceCounterLink(m_db, links[0].value(QStringLiteral("ID")).toInt()));
    ASSERT_TRUE(hall::ReadServiceLinks(m_db, savings, links));
    ASSERT_EQ(links.size(), 1u);

    // Four links minus the one removed by "ID" and loans's two leaves only savings–counterB.
    ASSERT_TRUE(hall::RemoveServiceLinks(m_db, loans));
    EXPECT_EQ(Count("Queue-Display"), 1);
}

TEST_P(SetupEdits, PriorityAndPlanOrderAreSetByRowId)
{
    std::vector<QSqlRecord> services;
    // counterB's services come back as savings, then loans. Priority is set on the second row
    // through its "ID"; the first keeps the default 1.
    ASSERT_TRUE(hall::ReadCounterServices(m_db, counterB, services));
    ASSERT_EQ(services.size(), 2u);
    ASSERT_TRUE(hall::SetLinkPriority(m_db, services[1].value(QStringLiteral("ID")).toInt(), 5));
    ASSERT_TRUE(hall::ReadCounterServices(m_db, counterB, services));
    EXPECT_EQ(services[0].value(QStringLiteral("q_priority")).toInt(), 1);
    EXPECT_EQ(services[1].value(QStringLiteral("q_priority")).toInt(), 5);
    EXPECT_EQ(services[1].value(QStringLiteral("q_Name")).toString(), QStringLiteral("Loans"));

    std::vector<QSqlRecord> plan;
    ASSERT_TRUE(hall::ReadScanPlanView(m_db, plan));
    ASSERT_EQ(plan.size(), 4u);
    // The dispenser's plan row moves from order 1 to 9. The view, read again, lists it last of the
    // four.
    ASSERT_TRUE(hall::SetScanPlanOrder(m_db, plan[0].value(QStringLiteral("ID")).toInt(), 9));
    ASSERT_TRUE(hall::ReadScanPlanView(m_db, plan));
    EXPECT_EQ(plan[3].value(QStringLiteral("d_Id")).toInt(), dispenser);
}

TEST_P(SetupEdits, ScanUnitsComeInIdOrderWithoutNetworkDevices)
{
    // Types 6, 3 and 5 are added. Types 1 and 5 land in dispensers, types 0, 2 and 3 in others,
    // and type 6 in neither; each list is ascending by "d_Id".
    Device(6, 6, 16); // a software counter is never polled
    const int32_t hub = Device(3, 7, 17);
    const int32_t asking = Device(5, 8, 18);
    std::vector<int32_t> dispensers;
    std::vector<int32_t> others;
    ASSERT_TRUE(hall::ReadScanUnits(m_db, dispensers, others));
    EXPECT_EQ(dispensers, (std::vector<int32_t>{dispenser, asking}));
    EXPECT_EQ(others, (std::vector<int32_t>{counterA, counterB, mainDisplay, hub}));
}

TEST_P(SetupEdits, AFailedPlanWriteKeepsTheOldPlan)
{
    // Replacing writes rows not behind a hub in one transaction: a failing row keeps all.
    Exec(QStringLiteral(R"(ALTER TABLE "ScanPlan" RENAME COLUMN "Order" TO "Gone")"));
    EXPECT_FALSE(hall::ReplaceScanPlan(m_db, {{counterA, 1}, {counterB, 2}}));
    Exec(QStringLiteral(R"(ALTER TABLE "ScanPlan" RENAME COLUMN "Gone" TO "Order")"));
    EXPECT_EQ(Count("ScanPlan"), 4);
    ASSERT_TRUE(hall::ReplaceScanPlan(m_db, {{counterA, 1}, {counterB, 2}}));
    EXPECT_EQ(Count("ScanPlan", QStringLiteral(R"(WHERE "d_HubId" = 0)")), 2);
}

TEST_P(SetupEdits, DirectionsAreReplacedWholeOrNotAtAll)
{
    // Four entries over two "inf_Id" values, one with "Dir_Id" 0. After the successful replace,
    // the count of 4 shows that the 0 entry is stored too.
    const std::vector<hall::InfoDirectionEntry> matrix = {{mainDisplay, counterA, 0},
                                                          {mainDisplay, counterB, 3},
                                                          {dispenser, counterA, 4},
                                                          {dispenser, counterB, 1}};
    // With inserts refused, the replace fails and leaves SetUp's two "Dir_Id" 1 rows. The log line
    // is tagged UpdateDataDir.
    RefuseWrites("Info-Direction", "INSERT", 3);
    EXPECT_FALSE(hall::ReplaceInfoDirection(m_db, matrix));
    EXPECT_EQ(Count("Info-Direction", QStringLiteral(R"(WHERE "Dir_Id" = 1)")), 2);
    EXPECT_EQ(Count("Info-Direction"), 2);
    EXPECT_TRUE(LogText().contains("UpdateDataDir")) << LogText().toStdString();

    LetWritesThrough("Info-Direction", "INSERT");
    ASSERT_TRUE(hall::ReplaceInfoDirection(m_db, matrix));
    EXPECT_EQ(Count("Info-Direction"), 4);
    EXPECT_EQ(Count("Info-Direction", QStringLiteral(R"(WHERE "inf_Id" = ? AND "d_Id" = ?
                                                       AND "Dir_Id" = 3)"),
                    {mainDisplay, counterB}),
              1);
    // An empty matrix is a valid replacement and clears the table.
    ASSERT_TRUE(hall::ReplaceInfoDirection(m_db, {}));
    EXPECT_EQ(Count("Info-Direction"), 0);
}

// hub is type 3 and otherHub type 10. counterA is put behind otherHub directly, so it must not use
// one of hub's sixteen slots.
TEST_P(SetupEdits, AHubTakesSixteenCounterUnitsAndOtherKindsWithoutCounting)
{
    const int32_t hub = Device(3, 60, 60);
    const int32_t otherHub = Device(10, 61, 61);
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_HubId" = ? WHERE "d_Id" = ?)"),
         {otherHub, counterA});
    // counterB plus fifteen new type-0 devices make sixteen counter units, each accepted.
    std::vector<int32_t> counters{counterB};
    for (int n = 0; n < 15; ++n)
        counters.push_back(Device(0, 20 + n, 20 + n));
    for (const int32_t d : counters)
        ASSERT_EQ(hall::PutBehindHub(m_db, hub, d), hall::HubAddResult::Added) << d;
    // Putting a member there again takes no second slot; other kinds take none.
    EXPECT_EQ(hall::PutBehindHub(m_db, hub, counters.back()), hall::HubAddResult::Added);
    EXPECT_EQ(hall::PutBehindHub(m_db, hub, dispenser), hall::HubAddResult::Added);
    EXPECT_EQ(hall::PutBehindHub(m_db, hub, otherHub), hall::HubAddResult::Added);
    // The seventeenth type-0 unit is refused with HubFull, and its "d_HubId" keeps the default 0.
    const int32_t seventeenth = Device(0, 40, 40);
    EXPECT_EQ(hall::PutBehindHub(m_db, hub, seventeenth), hall::HubAddResult::HubFull);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "d_HubId" FROM "Display" WHERE "d_Id" = ?)"), {seventeenth})
            .toInt(),
        0);
    // A counter behind another hub does not count against this one.
    EXPECT_EQ(Count("Display", QStringLiteral(R"(WHERE "d_HubId" = ?)"), {hub}), 18);
    EXPECT_EQ(hall::PutBehindHub(m_db, otherHub, seventeenth), hall::HubAddResult::Added);
}

TEST_P(SetupEdits, HubListsAndRemovalsWhichWriteZero)
{
    // The lists must treat a NULL "d_HubId" on counterA as being behind no hub.
    const int32_t hub = Device(3, 60, 60);
    const int32_t netHub = Device(10, 61, 61);
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_HubId" = NULL WHERE "d_Id" = ?)"), {counterA});
    for (const int32_t d : {counterB, dispenser})
        ASSERT_EQ(hall::PutBehindHub(m_db, hub, d), hall::HubAddResult::Added);
    ASSERT_EQ(hall::PutBehindHub(m_db, netHub, mainDisplay), hall::HubAddResult::Added);
    // Keeps the rows' order, so each comparison below checks order as well as membership.
    const auto ids = [](const std::vector<QSqlRecord> &rows) {
        std::vector<int32_t> found;
        for (const QSqlRecord &row : rows)
            found.push_back(row.value(QStringLiteral("d_Id")).toInt());
        return found;
    };
    std::vector<QSqlRecord> rows;
    ASSERT_TRUE(hall::ReadHubList(m_db, rows));
    // Only types 3 and 10 are listed as hubs.
    EXPECT_EQ(ids(rows), (std::vector<int32_t>{hub, netHub}));
    // A network hub is a hub and also an object that may sit behind one; NULL is no hub.
    ASSERT_TRUE(hall::ReadHubFreeObjects(m_db, rows));
    EXPECT_EQ(ids(rows), (std::vector<int32_t>{counterA, netHub}));
    ASSERT_TRUE(hall::ReadHubMembers(m_db, hub, rows));
    EXPECT_EQ(ids(rows), (std::vector<int32_t>{counterB, dispenser}));

    // Removal writes 0, not NULL, so counterA stays the only NULL row.
    ASSERT_TRUE(hall::RemoveFromHub(m_db, dispenser));
    EXPECT_EQ(
        Count("Display", QStringLiteral(R"(WHERE "d_HubId" = 0 AND "d_Id" = ?)"), {dispenser}), 1);
    // Clears only hub's members: mainDisplay stays behind netHub, and counterB and dispenser join
    // the free objects.
    ASSERT_TRUE(hall::RemoveAllFromHub(m_db, hub));
    EXPECT_EQ(Count("Display", QStringLiteral(R"(WHERE "d_HubId" = ?)"), {hub}), 0);
    EXPECT_EQ(Count("Display", QStringLiteral(R"(WHERE "d_HubId" = ?)"), {netHub}), 1);
    EXPECT_EQ(Count("Display", QStringLiteral(R"(WHERE "d_HubId" IS NULL)")), 1);
    ASSERT_TRUE(hall::ReadHubFreeObjects(m_db, rows));
    EXPECT_EQ(ids(rows), (std::vector<int32_t>{counterA, counterB, dispenser, netHub}));
}

// Every test runs on SQLite and PostgreSQL, with each run named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, SetupEdits, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
