// The direction matrix without a window: its build from the device list and the engine's
// copy, its save with the engine's reload, and the reloads of the running engine (the
// tab's Refresh, the main window's reload after the configuration window) that keep every
// ticket.
#include "setup/directionmatrix.h"

#include "engine/bus/bus.h"
#include "engine/db/setuplists.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "setup/queuesetup.h"
#include "tests/engine/db/seededhallfixture.h"
#include "tests/support/memorylink.h"
#include "tests/support/printers.h"

#include <QSqlField>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace seeded = hall::test::seeded;

namespace {

struct Device
{
    int32_t id;
    int type;
    const char *name;
};

// Builds one device-list row per entry with the fields d_Id, d_name and d_Type, appended in that
// order so that setValue indexes 0, 1 and 2 land on id, name and type; the name is taken as
// Latin-1 bytes.
std::vector<QSqlRecord> Devices(std::initializer_list<Device> devices)
{
    std::vector<QSqlRecord> rows;
    for (const Device &d : devices) {
        QSqlRecord row;
        row.append(QSqlField(QStringLiteral("d_Id"), QMetaType(QMetaType::Int)));
        row.append(QSqlField(QStringLiteral("d_name"), QMetaType(QMetaType::QString)));
        row.append(QSqlField(QStringLiteral("d_Type"), QMetaType(QMetaType::Int)));
        row.setValue(0, d.id);
        row.setValue(1, QString::fromLatin1(d.name));
        row.setValue(2, d.type);
        rows.push_back(row);
    }
    return rows;
}

using Cells = std::vector<std::vector<int16_t>>;

} // namespace

// Counters (types 0 and 6) become the columns and main displays (types 2 and 4) become the rows,
// each kept in the device list's order. Types 1 and 3 become neither. One closing row always ends
// the rows. Each cell takes its direction from the engine's copy by display and counter. In the
// first case display 8 with counter 3 gives row 0, column 1, value 4, and display 5 with counter
// 12 gives row 1, column 2, value 1.
TEST(DirectionMatrix, CountersBecomeColumnsAndMainDisplaysRowsInTheListsOrder)
{
    // The engine's copy: display 5 shows counter 12 on the left, display 8 counter 3 down.
    auto tables = std::make_unique<hall::HallTables>();
    // The entry for counter 99 matches no counter in any case's list, so no cell takes its
    // direction 2.
    tables->InfoDirection = {{5, 12, 1}, {8, 3, 4}, {5, 99, 2}};
    // The count is set by hand to match the three entries, since the tables do not derive it from
    // the vector.
    tables->InfoDirectionCount = 3;
    struct Case
    {
        const char *name;
        std::vector<QSqlRecord> devices;
        std::vector<int32_t> counters;
        std::vector<int32_t> displays;
        std::vector<QByteArray> rowNames;
        Cells cells;
    };
    const Case cases[] = {
        {"kinds mixed, in the list's order; others neither",
         Devices({{14, 0, "C14"},
                  {8, 4, "PC 8"},
                  {3, 6, "Soft 3"},
                  {9, 1, "Dispenser"},
                  {5, 2, "Board 5"},
                  {12, 0, "C12"},
                  {20, 3, "Hub"}}),
         {14, 3, 12},
         {8, 5, hall::kClosingRowId},
         {"PC 8", "Board 5", "--------"},
         {{0, 4, 0}, {0, 0, 1}, {0, 0, 0}}},
        {"no main display: the closing row only",
         Devices({{12, 0, "C12"}, {9, 1, "Dispenser"}}),
         {12},
         {hall::kClosingRowId},
         {"--------"},
         {{0}}},
        {"no counter: the names only",
         Devices({{5, 2, "Board 5"}}),
         {},
         {5, hall::kClosingRowId},
         {"Board 5", "--------"},
         {{}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hall::DirectionMatrix m;
        // A build from a non-empty list reports true, whether or not it has counters or main
        // displays.
        ASSERT_TRUE(hall::BuildDirectionMatrix(c.devices, *tables, m));
        EXPECT_EQ(m.counterIds, c.counters);
        // Only the count of names is checked: there is one name per counter column.
        EXPECT_EQ(m.counterNames.size(), c.counters.size());
        EXPECT_EQ(m.displayIds, c.displays);
        EXPECT_EQ(m.rowNames, c.rowNames);
        EXPECT_EQ(m.cells, c.cells);
    }

    // No device at all: the matrix is left as it was.
    hall::DirectionMatrix m;
    ASSERT_TRUE(hall::BuildDirectionMatrix(Devices({{12, 0, "C12"}}), *tables, m));
    // An empty list reports false and leaves the earlier build's columns in place, so a caller can
    // keep showing the last matrix.
    EXPECT_FALSE(hall::BuildDirectionMatrix({}, *tables, m));
    EXPECT_EQ(m.counterIds, std::vector<int32_t>{12});
}

// Entries go row by row and column by column, and a zero cell is written too. Row 5 {0, 1} gives
// (5, 3, 0) and (5, 12, 1), and row 40000 {3, 0} gives (40000, 3, 3) and (40000, 12, 0). The
// closing row's {4, 4} gives nothing.
TEST(DirectionMatrix, ASaveWritesEveryCellButThoseOfTheClosingRow)
{
    hall::DirectionMatrix m;
    m.counterIds = {3, 12};
    m.counterNames = {"a", "b"};
    m.displayIds = {5, 40000, hall::kClosingRowId};
    m.rowNames = {"x", "y", "--------"};
    m.cells = {{0, 1}, {3, 0}, {4, 4}};
    std::vector<std::tuple<int32_t, int32_t, int32_t>> written;
    for (const hall::InfoDirectionEntry &e : hall::DirectionEntries(m))
        written.emplace_back(e.inf_Id, e.d_Id, e.Dir_Id);
    // Ids pass whole, 40000 included.
    EXPECT_EQ(written, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{
                           {5, 3, 0}, {5, 12, 1}, {40000, 3, 3}, {40000, 12, 0}}));
}

// Each test runs on the seeded hall against one database engine, with a queue engine over the
// fixture's tables. It counts every tables-rebuilt signal so a test can tell how many reloads
// rebuilt the tables.
class EngineReload : public hall::test::SeededHallFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first so the seeded tables and the database exist before the hook is
        // connected.
        SeededHallFixture::SetUp();
        ::QObject::connect(&engine.seams.tablesRebuilt, &hall::TablesRebuiltHook::Rebuilt,
                           [this] { ++rebuilt; });
    }

    // The seeded hall's matrix as the tab builds it.
    hall::DirectionMatrix Matrix()
    {
        // This reads the device list from the database and builds against the engine's own copy,
        // as the tab does. EXPECT is used rather than ASSERT because the helper returns a value.
        std::vector<QSqlRecord> devices;
        EXPECT_TRUE(hall::ReadDeviceList(m_db, devices));
        hall::DirectionMatrix m;
        EXPECT_TRUE(hall::BuildDirectionMatrix(devices, *tables, m));
        return m;
    }

    // The table name is quoted because names such as "Info-Direction" contain a hyphen.
    int Count(const char *table)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)))
            .toInt();
    }

    // The members are initialised in declaration order, so the link exists before the bus that
    // uses it, and the bus, run state and database before the engine built on them.
    hall::test::MemoryLink link;
    hall::Bus bus{link};
    hall::RunState run;
    hall::QueueEngine engine{*tables, run, options, bus, m_db, m_clock, nullptr, {}};
    int rebuilt = 0;
};

TEST_P(EngineReload, AFailedSaveKeepsTheTableAndTheEnginesCopy)
{
    // Counters 1, 2, 7, 9 by two displays (5, 10): eight cells.
    hall::DirectionMatrix m = Matrix();
    // The three rows are displays 5 and 10 plus the closing row; column 1 is counter 2.
    ASSERT_EQ(m.cells.size(), 3u);
    m.cells[0][1] = 3; // display 5 shows counter 2 upwards
    // The third insert is refused. The table still ends with its two seeded rows and the engine's
    // copy keeps two entries, so a failed save changes neither.
    RefuseWrites("Info-Direction", "INSERT", 3);
    EXPECT_EQ(hall::UpdateDataDir(engine, m), hall::DirectionSaveResult::SaveFailed);
    EXPECT_EQ(Count("Info-Direction"), 2);
    EXPECT_EQ(tables->InfoDirectionCount, 2);
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 2), 0);
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 1), 2);

    LetWritesThrough("Info-Direction", "INSERT");
    // Once the inserts go through, every non-closing cell is written, four counters by two
    // displays gives eight rows, and the engine's copy is reloaded to match.
    EXPECT_EQ(hall::UpdateDataDir(engine, m), hall::DirectionSaveResult::Done);
    EXPECT_EQ(Count("Info-Direction"), 8);
    EXPECT_EQ(tables->InfoDirectionCount, 8);
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 2), 3);
    EXPECT_EQ(hall::FindInfoDirection(*tables, 10, 2), 1);
    EXPECT_EQ(hall::DirectionSaveText(hall::DirectionSaveResult::Done),
              QStringLiteral("Update Done."));
}

TEST_P(EngineReload, ASaveWithoutDisplaysEmptiesTheTable)
{
    // Deleting types 2 and 4 removes every main display. The matrix keeps only the closing row,
    // which is never written, so the save leaves the table empty and logs that no main-display
    // direction was built.
    Exec(QStringLiteral(R"(DELETE FROM "Display" WHERE "d_Type" IN (2, 4))"));
    const hall::DirectionMatrix m = Matrix();
    EXPECT_EQ(m.rowNames, std::vector<QByteArray>{"--------"});
    EXPECT_EQ(hall::UpdateDataDir(engine, m), hall::DirectionSaveResult::Done);
    EXPECT_EQ(Count("Info-Direction"), 0);
    EXPECT_EQ(tables->InfoDirectionCount, 0);
    EXPECT_TRUE(LogText().contains("Main Display direction not built."));
}

// Counter 2 holds ticket 16 as current and ticket 17 waiting. Switching off counter 1 makes
// counter 2 move to slot 0, and both tickets must follow it through each kind of reload.
TEST_P(EngineReload, TheConfigurationReloadsKeepEveryTicket)
{
    hall::QObject &counter2 = tables->QObjects[seeded::Counter2];
    hall::TicketItem transferred;
    transferred.TicketNo = 17;
    transferred.SvcIdx = seeded::B;
    ASSERT_TRUE(hall::RingEnqueue(transferred, counter2.NormalQ));
    counter2.CurTicket.TicketNo = 16;
    // Counter 1 is switched off, so counter 2 moves to its slot; a service is renamed.
    Exec(QStringLiteral(R"(UPDATE "Display" SET "d_On" = 0 WHERE "d_Id" = 1)"));
    Exec(QStringLiteral(R"(UPDATE "Queue" SET "q_Name" = 'Mortgages' WHERE "q_Id" = 2)"));
    // This direction row is added behind the engine's back. It shows up only after the reload that
    // also rereads directions.
    Exec(QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                           VALUES (5, 2, 4))"));

    // The main window's reload after the configuration window closed.
    ASSERT_TRUE(hall::ReloadEngineConfig(engine)) << LogText().toStdString();
    // The configuration reload rebuilds the tables once, picks up the renamed service, and moves
    // counter 2 with its current and waiting tickets to slot 0.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(tables->QServices[seeded::B].q_Name, "Mortgages");
    ASSERT_EQ(hall::FindQObjectById(*tables, 2), 0);
    EXPECT_EQ(tables->QObjects[0].CurTicket.TicketNo, 16);
    EXPECT_EQ(hall::RingTicketList(tables->QObjects[0].NormalQ), "0017");
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 2), 0); // directions are not reloaded here

    // The tab's Refresh: the directions too.
    ASSERT_TRUE(hall::ReloadDirectionsAndObjects(engine));
    // The Refresh reload rebuilds again, now with the new direction 4 for display 5 and counter 2.
    // The waiting ticket survives this second rebuild too.
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 2), 4);
    EXPECT_EQ(hall::RingTicketList(tables->QObjects[0].NormalQ), "0017");
}

// Every EngineReload test runs once on SQLite and once on PostgreSQL, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, EngineReload,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
