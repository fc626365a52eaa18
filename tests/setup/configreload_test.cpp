// The running engine's configuration reload after System Planning: a reload that meets the
// hall's session ended by a server restart nobody noticed reads on a fresh session at once,
// and one that could not read a table is tried again until it reads everything.
#include "setup/configreload.h"

#include "engine/bus/bus.h"
#include "engine/db/dbwork.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "tests/engine/db/seededhallfixture.h"
#include "tests/support/memorylink.h"
#include "tests/support/printers.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace seeded = hall::test::seeded;

namespace {

class ConfigReloadTest : public hall::test::SeededHallFixture
{
protected:
    // A service renamed by the configuration window.
    void Rename()
    {
        Exec(QStringLiteral(R"(UPDATE "Queue" SET "q_Name" = 'Mortgages' WHERE "q_Id" = 2)"));
    }
    QByteArray ServiceName() const { return tables->QServices[seeded::B].q_Name; }

    hall::test::MemoryLink link;
    hall::Bus bus{link};
    hall::RunState run;
    hall::QueueEngine engine{*tables, run, options, bus, m_db, m_clock, nullptr, {}};
};

TEST_P(ConfigReloadTest, AReloadThatCouldNotReadIsTriedAgainUntilItReadsEverything)
{
    using namespace std::chrono_literals;
    hall::ConfigReload reload(engine, 50ms);
    QSignalSpy reloaded(&reload, &hall::ConfigReload::Reloaded);
    Rename();
    // A service switched on that only a restart brings in.
    Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number", "q_On") VALUES (90, 9, 1))"));
    Exec(QStringLiteral(R"(ALTER TABLE "Queue" RENAME TO "QueueAway")"));
    EXPECT_FALSE(reload.Reload());
    EXPECT_TRUE(reload.Pending());
    EXPECT_NE(ServiceName(), "Mortgages");

    Exec(QStringLiteral(R"(ALTER TABLE "QueueAway" RENAME TO "Queue")"));
    {
        // Not inside a work a handler left open: a timer of four retry spacings, started
        // after the retries', fires after several of them did.
        hall::DbWork held(m_db, "Held");
        QTimer marker;
        marker.setSingleShot(true);
        marker.start(200ms);
        QSignalSpy markerFired(&marker, &QTimer::timeout);
        ASSERT_TRUE(markerFired.wait(20'000));
        EXPECT_EQ(reloaded.count(), 0);
        EXPECT_TRUE(reload.Pending());
    }
    ASSERT_TRUE(reloaded.wait(20'000)) << LogText().constData();
    ASSERT_EQ(reloaded.count(), 1);
    EXPECT_EQ(reloaded.at(0).at(0).value<int16_t>(), 1);
    EXPECT_FALSE(reload.Pending());
    EXPECT_EQ(ServiceName(), "Mortgages");
    EXPECT_EQ(LogLines("The new configuration was read from the database"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigReloadTest,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);

using ConfigReloadAfterRestart = ConfigReloadTest;

TEST_P(ConfigReloadAfterRestart, ReadsOnAFreshSessionWhenTheServerEndedTheHallsOne)
{
    hall::ConfigReload reload(engine);
    Rename();
    EndServerSession();
    EXPECT_TRUE(reload.Reload()) << LogText().constData();
    EXPECT_FALSE(reload.Pending());
    EXPECT_EQ(m_db.Reopens(), 1);
    EXPECT_EQ(ServiceName(), "Mortgages");
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigReloadAfterRestart,
                         ::testing::Values(hall::test::Engine::Postgresql), hall::test::EngineName);

} // namespace
