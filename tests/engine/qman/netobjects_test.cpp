// The networked objects: status texts sent on change or every 15 s, the main-display
// PC's table and the hall's queue details.
#include "engine/qman/netobjects.h"

#include "engine/qman/counterdisplay.h"

#include "engine/queue/infotable.h"
#include "engine/queue/reachability.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

class NetObjects : public hall::test::EngineFixture
{
};

} // namespace

TEST_P(NetObjects, StatusTextsGoOutWhenChangedOrEveryFifteenSeconds)
{
    const int16_t q = seeded::SoftCounter;
    EXPECT_TRUE(hall::NetUpdateCounterWaiting(engine, q));
    EXPECT_EQ(seams.net.last().message, "Q0000");
    EXPECT_TRUE(Object(q).Alive);
    EXPECT_FALSE(hall::NetUpdateCounterWaiting(engine, q));
    Issue(seeded::A, 5, 100);
    EXPECT_TRUE(hall::NetUpdateCounterWaiting(engine, q));
    EXPECT_EQ(seams.net.last().message, "Q0001");
    m_clock.Advance(15s);
    EXPECT_FALSE(hall::NetUpdateCounterWaiting(engine, q));
    m_clock.Advance(100ms);
    EXPECT_TRUE(hall::NetUpdateCounterWaiting(engine, q));

    // A client that is not there: nothing is recorded as sent, so the next pass tries again.
    seams.clientsAnswer = false;
    Issue(seeded::A, 6, 200);
    EXPECT_FALSE(hall::NetUpdateCounterWaiting(engine, q));
    seams.clientsAnswer = true;
    EXPECT_TRUE(hall::NetUpdateCounterWaiting(engine, q));

    // A silent printer is never sent its text: only told it is due, until the text is kept.
    EXPECT_TRUE(hall::NetPrinterNeedsUpdate(engine, q));
    EXPECT_TRUE(hall::NetPrinterNeedsUpdate(engine, q));
    const qsizetype sent = seams.net.size();
    EXPECT_TRUE(hall::NetUpdatePrinter(engine, q));
    EXPECT_EQ(seams.net.last().message, "Q001"
                                        "01000000020000");
    EXPECT_FALSE(hall::NetPrinterNeedsUpdate(engine, q));
    EXPECT_EQ(seams.net.size(), sent + 1);
}

TEST_P(NetObjects, AMainDisplayPcGetsItsTableUntilItTakesIt)
{
    options.MaxTxFail = 1;
    hall::QObject &display = Object(seeded::MainDisplay);
    display.d_Type = hall::DeviceType::NetMainDisplay;
    display.InfTbl->AddItem(1, 5, 2);
    run.WaitingChanged = true;
    seams.clientsAnswer = false;
    EXPECT_FALSE(hall::NetRefreshDisplay(engine, seeded::MainDisplay));
    EXPECT_TRUE(display.InfTbl->IsDirty());
    EXPECT_EQ(seams.net.last().message, "rS"); // the queue details go out once
    EXPECT_FALSE(run.WaitingChanged);
    EXPECT_FALSE(hall::NetRefreshDisplay(engine, seeded::MainDisplay));
    EXPECT_FALSE(hall::IsReachable(display)); // dead after MaxTxFail + 1 failures

    display.Active = true;
    seams.clientsAnswer = true;
    EXPECT_TRUE(hall::NetRefreshDisplay(engine, seeded::MainDisplay));
    EXPECT_EQ(seams.net.last().message, "l0001" + display.InfTbl->GetStrInf(0));
    EXPECT_FALSE(display.InfTbl->IsDirty());
    EXPECT_TRUE(display.Alive);
    EXPECT_EQ(seams.views.last().text, display.InfTbl->GetStrInf(0));
}

TEST_P(NetObjects, TheObjectMapShowsStatusOnlyWhileTheQueueRuns)
{
    Object(seeded::Dispenser).Alive = true;
    Object(seeded::Dispenser).Status = 2;
    Object(seeded::Dispenser).StatusShown = false;
    Object(seeded::Hub).d_Type = hall::DeviceType::NetHub;
    run.QueueStarted = false;
    hall::RefreshObjectsView(engine);
    ASSERT_EQ(seams.drawn.size(), seeded::kObjects);
    EXPECT_FALSE(seams.drawn[seeded::Dispenser].alive);
    EXPECT_TRUE(seams.net.isEmpty());

    seams.drawn.clear();
    run.QueueStarted = true;
    hall::RefreshObjectsView(engine);
    const auto &dispenser = seams.drawn[seeded::Dispenser];
    EXPECT_TRUE(dispenser.alive);
    EXPECT_TRUE(dispenser.changed);
    EXPECT_EQ(dispenser.status, 2);
    EXPECT_TRUE(Object(seeded::Dispenser).StatusShown);
    ASSERT_EQ(seams.net.size(), 1); // the network hub is asked for its members
    EXPECT_EQ(seams.net[0].workstation, seeded::Hub);
    EXPECT_EQ(seams.net[0].message, "I");
}

TEST_P(NetObjects, ServiceTextsNameTheCountersOfTheServiceOrItsRouteTarget)
{
    // D is routed to A, which counter 1 and the software counter 12 serve.
    EXPECT_EQ(hall::GetServiceCountersText(engine, "Go to $1$", seeded::D), "Go to 1, 12");
    EXPECT_EQ(hall::GetServiceCountersText(engine, "$2 $1", seeded::C), "2 2, 3");
}

INSTANTIATE_TEST_SUITE_P(Engines, NetObjects, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
