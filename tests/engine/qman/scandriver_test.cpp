// The scan driven from the event loop: steps between event loop turns, nothing started
// inside another routine's wait, the walk going on after it, and the stop.
#include "engine/qman/scandriver.h"

#include "engine/shared/wait.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <QTest>

#include <gtest/gtest.h>

using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 5000; // ms a test waits for the scan to get somewhere

class ScanDriver : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        AddUnit(1, UnitKind::CounterKeypad);
        KeepOnly({seeded::Counter1});
    }
    qsizetype Polls() const { return Received(1, 'Q').size(); }
    bool PollsReach(qsizetype n)
    {
        return QTest::qWaitFor([&] { return Polls() >= n; }, kPatience);
    }

    hall::ScanDriver driver{engine};
};

} // namespace

TEST_P(ScanDriver, NoStepStartsInsideAnotherRoutinesWait)
{
    driver.Start(); // the first step is due at once, from the event loop
    const qsizetype frames = emulator.Frames().size();
    hall::DelayMs(300);
    EXPECT_EQ(emulator.Frames().size(), frames); // the timer fired inside the pause
    ASSERT_TRUE(PollsReach(1));                  // and the walk went on after it

    // An exchange of another routine: its time-out passes without a step in between.
    m_clock.Advance(1s);
    QByteArray reply;
    const qsizetype before = emulator.Frames().size();
    EXPECT_FALSE(bus.SendCommand(50, 'Q', "0000", reply, 300ms, 1));
    EXPECT_EQ(emulator.Frames().size(), before + 1); // only the exchange's own frame
    EXPECT_TRUE(PollsReach(2));
}

TEST_P(ScanDriver, AnIdleHallWaitsForTheNextUnitToComeDue)
{
    driver.Start();
    ASSERT_TRUE(PollsReach(1));
    // The fake clock stands: the unit never comes due again, whatever the driver's timer.
    QTest::qWait(500);
    EXPECT_EQ(Polls(), 1);
    m_clock.Advance(250ms);
    EXPECT_TRUE(PollsReach(2));
}

TEST_P(ScanDriver, AStoppedQueueStopsTheDriver)
{
    driver.Start();
    ASSERT_TRUE(PollsReach(1));
    run.QueueStarted = false;
    m_clock.Advance(1s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.IsRunning(); }, kPatience));
    EXPECT_EQ(Polls(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScanDriver, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
