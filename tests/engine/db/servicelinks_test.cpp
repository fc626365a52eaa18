// The service-counter grid written back on both engines, on the seeded hall: exactly the
// grid's ticks among what it shows, links that stay keeping their row and priority, all in
// one transaction; and the links read back into the loaded objects.
#include "engine/db/loaders.h"
#include "engine/db/schema.h"
#include "engine/db/servicelinks.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/programprofile.h"
#include "tests/engine/db/seededhallfixture.h"
#include "tests/support/printers.h"

#include <QSqlQuery>

#include <map>

using hall::ServiceLinkGrid;
using hall::test::Engine;
namespace seeded = hall::test::seeded;

class ServiceLinks : public hall::test::SeededHallFixture
{
protected:
    void SetUp() override
    {
        SeededHallFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The seeded links bring their own IDs.
        ASSERT_TRUE(hall::SyncIdentity(m_db, "Queue-Display"));
    }

    int32_t QId(int16_t s) const { return tables->QServices[s].q_Id; }
    int32_t DId(int16_t q) const { return tables->QObjects[q].d_id; }

    // (q_Id, d_Id) -> (row ID, q_priority) of every link.
    std::map<std::pair<int32_t, int32_t>, std::pair<int, int>> Links()
    {
        std::map<std::pair<int32_t, int32_t>, std::pair<int, int>> links;
        QSqlQuery q(m_db.Connection());
        EXPECT_TRUE(q.exec(
            QStringLiteral(R"(SELECT "ID", "q_Id", "d_Id", "q_priority" FROM "Queue-Display")")));
        while (q.next())
            links[{q.value(1).toInt(), q.value(2).toInt()}] = {q.value(0).toInt(),
                                                               q.value(3).toInt()};
        return links;
    }

    // The grid of the two counters over services A, B and C, as loaded.
    ServiceLinkGrid Grid()
    {
        ServiceLinkGrid grid;
        grid.serviceIds = {QId(seeded::A), QId(seeded::B), QId(seeded::C)};
        grid.objectIds = {DId(seeded::Counter1), DId(seeded::Counter2)};
        grid.ticked = {{QId(seeded::A), DId(seeded::Counter1)},
                       {QId(seeded::B), DId(seeded::Counter1)},
                       {QId(seeded::B), DId(seeded::Counter2)},
                       {QId(seeded::C), DId(seeded::Counter2)}};
        return grid;
    }

    void RefuseNewLinks()
    {
        if (GetParam() == Engine::Postgresql) {
            Exec(QStringLiteral(R"(CREATE FUNCTION refuse_link() RETURNS trigger LANGUAGE plpgsql
                                   AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$)"));
            Exec(QStringLiteral(R"(CREATE TRIGGER refuse_link BEFORE INSERT ON "Queue-Display"
                                   FOR EACH ROW EXECUTE FUNCTION refuse_link())"));
        } else {
            Exec(QStringLiteral(R"(CREATE TRIGGER refuse_link BEFORE INSERT ON "Queue-Display"
                                   BEGIN SELECT RAISE(ABORT, 'refused by the test'); END)"));
        }
    }
};

TEST_P(ServiceLinks, WritesExactlyTheTicksAndKeepsTheLinksThatStay)
{
    const auto before = Links();
    const std::pair<int32_t, int32_t> counter1B{QId(seeded::B), DId(seeded::Counter1)};
    ASSERT_EQ(before.at(counter1B).second, 2) << "the seeded priority of B at counter 1";
    // A link of an object the grid does not show (the soft counter serves A).
    const std::pair<int32_t, int32_t> soft{QId(seeded::A), DId(seeded::SoftCounter)};
    ASSERT_TRUE(before.count(soft));

    ServiceLinkGrid grid = Grid();
    grid.ticked = {{QId(seeded::A), DId(seeded::Counter1)},
                   {QId(seeded::B), DId(seeded::Counter1)},
                   {QId(seeded::A), DId(seeded::Counter2)}};
    ASSERT_TRUE(hall::SaveServiceCounterLinks(m_db, grid)) << LogText().toStdString();

    const auto after = Links();
    EXPECT_EQ(after.at(counter1B), before.at(counter1B)) << "same row, same priority";
    EXPECT_EQ(after.count({QId(seeded::B), DId(seeded::Counter2)}), 0u);
    EXPECT_EQ(after.count({QId(seeded::C), DId(seeded::Counter2)}), 0u);
    EXPECT_EQ(after.at({QId(seeded::A), DId(seeded::Counter2)}).second, 1) << "the default";
    EXPECT_EQ(after.at(soft), before.at(soft)) << "not in the grid: not touched";

    // Writing the same grid again changes nothing.
    ASSERT_TRUE(hall::SaveServiceCounterLinks(m_db, grid));
    EXPECT_EQ(Links(), after);
}

TEST_P(ServiceLinks, AFailureChangesNothing)
{
    const auto before = Links();
    RefuseNewLinks();
    ServiceLinkGrid grid = Grid();
    grid.ticked = {{QId(seeded::C), DId(seeded::Counter1)}}; // removes four, adds one
    EXPECT_FALSE(hall::SaveServiceCounterLinks(m_db, grid));
    EXPECT_EQ(Links(), before);
    EXPECT_TRUE(LogText().contains("SaveServiceCounterLinks")) << LogText().toStdString();
}

TEST_P(ServiceLinks, ReadBackIntoTheLoadedObjectsInPriorityOrder)
{
    // Counter 2 loses B and C, then gets C back behind a higher priority than A.
    ServiceLinkGrid grid = Grid();
    grid.ticked = {{QId(seeded::A), DId(seeded::Counter1)},
                   {QId(seeded::A), DId(seeded::Counter2)},
                   {QId(seeded::C), DId(seeded::Counter2)}};
    ASSERT_TRUE(hall::SaveServiceCounterLinks(m_db, grid));
    Exec(QStringLiteral(
             R"(UPDATE "Queue-Display" SET "q_priority" = 0 WHERE "q_Id" = ? AND "d_Id" = ?)"),
         {QId(seeded::C), DId(seeded::Counter2)});
    hall::QObject &counter2 = tables->QObjects[seeded::Counter2];
    counter2.CurTicket.TicketNo = 7; // run-time state stays

    ASSERT_TRUE(hall::LoadServiceCounterLinks(m_db, *tables, hall::ProgramProfile{}));
    ASSERT_EQ(counter2.SvcCount, 2);
    EXPECT_EQ(counter2.SvcList[0], seeded::C);
    EXPECT_EQ(counter2.SvcPriority[0], 0);
    EXPECT_EQ(counter2.SvcList[1], seeded::A);
    EXPECT_EQ(counter2.ServiceId, QId(seeded::C));
    EXPECT_EQ(counter2.ServiceIdx, seeded::C);
    EXPECT_EQ(counter2.CurTicket.TicketNo, 7);
    const hall::QObject &counter1 = tables->QObjects[seeded::Counter1];
    ASSERT_EQ(counter1.SvcCount, 1);
    EXPECT_EQ(counter1.SvcList[0], seeded::A);

    // Without links an object serves nothing and has no service of its own.
    ASSERT_TRUE(hall::SaveServiceCounterLinks(m_db, {grid.serviceIds, grid.objectIds, {}}));
    ASSERT_TRUE(hall::LoadServiceCounterLinks(m_db, *tables, hall::ProgramProfile{}));
    EXPECT_EQ(counter2.SvcCount, 0);
    EXPECT_EQ(counter2.ServiceId, -1);
    EXPECT_EQ(counter2.ServiceIdx, -1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceLinks,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
