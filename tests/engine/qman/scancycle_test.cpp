// The scan walk in steps: the 0.2 s spacing on the seconds of the day, the date and time
// broadcast at most every 10 s, dead units taking their turn, and the announcer after
// every unit.
#include "engine/qman/scancycle.h"

#include "engine/bus/busframe.h"
#include "engine/bus/unitclock.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::ScanStep;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;
using namespace std::chrono_literals;

namespace {

class ScanCycle : public hall::test::EngineFixture
{
protected:
    // Counter 1 answers; every other unit is dead, so it takes its turn without a send.
    void SetUp() override
    {
        EngineFixture::SetUp();
        AddUnit(1, UnitKind::CounterKeypad);
        KeepOnly({seeded::Counter1});
    }
    // Steps until the walk ends; the number of units served.
    int Walk()
    {
        int served = 0;
        for (ScanStep step = hall::ScanCycle(engine); step != ScanStep::WalkEnded;
             step = hall::ScanCycle(engine)) {
            EXPECT_EQ(step, ScanStep::Served);
            if (step != ScanStep::Served)
                break;
            ++served;
        }
        return served;
    }
    int Broadcasts() const
    {
        int n = 0;
        for (const QByteArray &frame : emulator.Frames())
            if (frame.size() > 5 && frame.at(1) == hall::AddressChar(127) && frame.at(5) == 'U')
                ++n;
        return n;
    }
    int Polls() const { return static_cast<int>(Received(1, 'Q').size()); }
};

} // namespace

TEST_P(ScanCycle, EveryUnitOfThePlanIsServedOncePerSpacing)
{
    // Nine plan entries; the dead ones take their turn without an exchange.
    EXPECT_EQ(Walk(), 9);
    EXPECT_EQ(Polls(), 1);
    EXPECT_EQ(seams.dispatches, 9);
    EXPECT_EQ(run.SilentSeconds, 0);
    EXPECT_EQ(Walk(), 0); // nothing is due within 0.2 s
    EXPECT_GT(hall::TimeUntilNextDue(engine), 0ms);
    // The spacing, plus at most one step of the single-precision seconds of the stamps.
    EXPECT_LE(hall::TimeUntilNextDue(engine), 210ms);
    m_clock.Advance(150ms);
    EXPECT_EQ(Walk(), 0);
    m_clock.Advance(60ms);
    EXPECT_EQ(hall::TimeUntilNextDue(engine), 0ms);
    EXPECT_EQ(Walk(), 9);
    EXPECT_EQ(Polls(), 2);
}

TEST_P(ScanCycle, TheNextDueTimeIsTheFirstMillisecondAUnitIsDue)
{
    // The stamps are single-precision seconds of the day, whose step grows through the day
    // (about 8 ms in its last hours): the time computed is exact at any hour.
    const QTime times[] = {QTime(0, 0, 1, 3),      QTime(9, 0, 0, 0),     QTime(13, 37, 21, 123),
                           QTime(18, 12, 45, 999), QTime(21, 30, 0, 501), QTime(23, 58, 59, 997)};
    for (const QTime &time : times) {
        SCOPED_TRACE(time.toString(QStringLiteral("hh:mm:ss.zzz")).toStdString());
        m_clock.SetNow(QDateTime(QDate(2026, 4, 6), time));
        Walk();
        const std::chrono::milliseconds due = hall::TimeUntilNextDue(engine);
        ASSERT_GT(due, 0ms);
        EXPECT_LE(due, 210ms);
        m_clock.Advance(due - 1ms);
        EXPECT_GT(hall::TimeUntilNextDue(engine), 0ms);
        EXPECT_EQ(Walk(), 0);
        m_clock.Advance(1ms);
        EXPECT_EQ(hall::TimeUntilNextDue(engine), 0ms);
        EXPECT_EQ(Walk(), 9);
    }
}

TEST_P(ScanCycle, TheFirstWalkAfterMidnightServesEveryUnit)
{
    m_clock.SetNow(QDateTime(QDate(2026, 4, 5), QTime(23, 59, 59, 950)));
    EXPECT_EQ(Walk(), 9);
    m_clock.Advance(100ms); // 00:00:00.050: 0.1 s later, but the seconds of the day fell back
    EXPECT_EQ(Walk(), 9);
    EXPECT_EQ(Polls(), 2);
}

TEST_P(ScanCycle, TheDateAndTimeGoOutAtMostEveryTenSeconds)
{
    Walk();
    ASSERT_EQ(Broadcasts(), 1);
    const QByteArray first = emulator.Frames().last();
    EXPECT_EQ(first, hall::BuildCommandFrame(127, '*', 'U', "8N?J451"));
    for (int second = 1; second <= 9; ++second) {
        m_clock.Advance(1s);
        hall::TickQObjectTimers(engine);
        Walk();
    }
    EXPECT_EQ(Broadcasts(), 1);
    m_clock.Advance(1s);
    hall::TickQObjectTimers(engine);
    Walk();
    EXPECT_EQ(Broadcasts(), 2);
    EXPECT_EQ(emulator.Frames().last(),
              hall::BuildCommandFrame(127, '*', 'U', hall::clock7(m_clock)));
}

TEST_P(ScanCycle, TheOneSecondTickCountsTheObjectTimersDown)
{
    Object(seeded::Counter1).KeyDelay = 2;
    Object(seeded::Hub).HubStatusDelay = 1;
    run.ClockCountdown = 1;
    hall::TickQObjectTimers(engine);
    hall::TickQObjectTimers(engine);
    EXPECT_EQ(Object(seeded::Counter1).KeyDelay, 0);
    EXPECT_EQ(Object(seeded::Hub).HubStatusDelay, 0);
    EXPECT_EQ(run.ClockCountdown, 0);
}

TEST_P(ScanCycle, AStoppedQueueEndsTheWalk)
{
    ASSERT_EQ(hall::ScanCycle(engine), ScanStep::Served);
    run.QueueStarted = false;
    EXPECT_EQ(hall::ScanCycle(engine), ScanStep::WalkEnded);
    EXPECT_EQ(run.ScanPosition, 0);
    run.EngineBusy = true; // a step or the main loop's pass is running
    EXPECT_EQ(hall::ScanCycle(engine), ScanStep::Skipped);
}

TEST_P(ScanCycle, TheLaterBuildStampsOnlyTheBusUnitsAndNeverPollsOneBehindAHub)
{
    engine.profile = hall::MakeProgramProfile(hall::Program::Orvinsql);
    AddUnit(9, UnitKind::CounterKeypad); // it would answer, were it asked
    Wake(seeded::HubCounter);
    // The hub's counter stands in the plan as well; the software counter is in it already.
    tables->ScanPlan.push_back(seeded::HubCounter);
    tables->ScanPlanCount = static_cast<int16_t>(tables->ScanPlan.size());
    const float start = engine.SecondsOfDay();

    EXPECT_EQ(Walk(), 9); // the eight bus units and the hub's counter
    EXPECT_EQ(seams.dispatches, 10);
    EXPECT_EQ(Object(seeded::HubCounter).LastPoll, start);
    EXPECT_EQ(Object(seeded::SoftCounter).LastPoll, 0.0f); // the network loop's to stamp
    // The unstamped entry never makes the walk due: it waits for the spacing.
    EXPECT_GT(hall::TimeUntilNextDue(engine), 0ms);
    EXPECT_EQ(Walk(), 0);
    EXPECT_EQ(seams.dispatches, 11);

    m_clock.Advance(210ms);
    EXPECT_EQ(Walk(), 9);
    EXPECT_GT(Object(seeded::HubCounter).LastPoll, start);
    EXPECT_TRUE(Received(9, 'Q').isEmpty());
    EXPECT_EQ(Polls(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScanCycle, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
