// The main loop's pass and Timer1 on the seeded hall with the emulated bus and the fake
// clock: what a pass serves and when, the silence reopen, the renew tick, the day flag,
// the run schedule's end, and passes held back while a wait runs.
#include "mainapp/mainloop.h"

#include "engine/qman/scancycle.h"
#include "engine/shared/inifile.h"
#include "engine/shared/wait.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using hall::test::Engine;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

class MainLoopTest : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddUnit(1, UnitKind::CounterKeypad);
        KeepOnly({seeded::Counter1});
        run.ClockCountdown = 5; // no date broadcast in the way
        hall::MainLoopParts parts;
        parts.corsys = &corsys;
        parts.port = &port;
        parts.initQObjects = [this] { ++initQObjects; };
        parts.shutdown = [this] {
            ++shutdowns;
            run.Terminate = true;
        };
        loop = std::make_unique<hall::MainLoop>(engine, std::move(parts));
    }

    void At(QTime time) { m_clock.SetNow(QDateTime(m_clock.Today(), time)); }
    qsizetype Polls() const { return Received(1, 'Q').size(); }
    // One pass with the counter due again and first in the walk.
    void PassWithCounterDue()
    {
        Object(seeded::Counter1).LastPoll = 0;
        run.ScanPosition = 0;
        loop->Pass();
    }

    hall::IniFile corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    std::unique_ptr<hall::MainLoop> loop;
    int initQObjects = 0;
    int shutdowns = 0;
};

} // namespace

TEST_P(MainLoopTest, Timer1CountsTheSilenceTheActivityAndTheObjectTimers)
{
    options.MaxSilentTime = 120;
    bus.SetBusActivityCount(2);
    Object(seeded::Counter2).KeyDelay = 3;
    for (int tick = 0; tick < 3; ++tick)
        loop->Timer1Tick();
    EXPECT_EQ(run.SilentSeconds, 3);
    EXPECT_EQ(bus.BusActivityCount(), 0);
    EXPECT_EQ(Object(seeded::Counter2).KeyDelay, 0);

    options.MaxSilentTime = 0;
    loop->Timer1Tick();
    EXPECT_EQ(run.SilentSeconds, 3);
}

TEST_P(MainLoopTest, Timer1RaisesTheRenewTickAndWakesUnitsEverySixteenTicks)
{
    options.ActiveClients = true;
    Object(seeded::Counter2).Active = false;
    for (int tick = 1; tick <= 40; ++tick) {
        run.RenewTick = false;
        loop->Timer1Tick();
        SCOPED_TRACE(tick);
        EXPECT_EQ(run.RenewTick, tick % 16 == 0);
        if (tick == 15) {
            EXPECT_FALSE(Object(seeded::Counter2).Active);
        }
        if (tick == 16) {
            EXPECT_TRUE(Object(seeded::Counter2).Active);
        }
    }

    options.ActiveClients = false;
    Object(seeded::Counter2).Active = false;
    for (int tick = 0; tick < 16; ++tick)
        loop->Timer1Tick();
    EXPECT_FALSE(Object(seeded::Counter2).Active);
}

TEST_P(MainLoopTest, APassPollsOnlyWhileTheQueueRunsAndTheDayAllows)
{
    loop->Start();
    PassWithCounterDue();
    EXPECT_EQ(Polls(), 1);

    run.QueueStarted = false;
    PassWithCounterDue();
    EXPECT_EQ(Polls(), 1);

    run.QueueStarted = true;
    run.DayFlag = false;
    PassWithCounterDue();
    EXPECT_EQ(Polls(), 1);
}

TEST_P(MainLoopTest, ASilentBusIsReopenedAfterMaxSilentTime)
{
    options.MaxSilentTime = 120;
    loop->Start();
    // The counter does not answer, so the silence is not reset by the pass's own poll.
    KeepOnly({});
    run.SilentSeconds = 120;
    loop->Pass();
    EXPECT_FALSE(LogText().contains("Re-Open Comm"));
    run.SilentSeconds = 121;
    loop->Pass();
    EXPECT_EQ(LogText().count("Re-Open Comm"), 1);
    EXPECT_EQ(run.SilentSeconds, 0);
    EXPECT_TRUE(port.IsOpen());

    options.MaxSilentTime = 0;
    run.SilentSeconds = 5000;
    loop->Pass();
    EXPECT_EQ(LogText().count("Re-Open Comm"), 1);
}

TEST_P(MainLoopTest, TheRenewTickRunsTheRenewCheckOnlyWithResetNew)
{
    loop->Start();
    run.RenewTick = true;
    loop->Pass();
    EXPECT_FALSE(run.RenewTick);
    EXPECT_EQ(initQObjects, 0);

    options.ResetNew = true;
    loop->Pass();
    EXPECT_EQ(initQObjects, 0); // no tick, no check

    run.RenewTick = true;
    loop->Pass();
    EXPECT_EQ(initQObjects, 1);
    QByteArray stored;
    EXPECT_TRUE(corsys.ReadIni("System", "Renew", stored));
    EXPECT_EQ(stored, "2026-04-05");
}

TEST_P(MainLoopTest, TheDayFlagStopsPollingFromOneMinuteBeforeMidnight)
{
    const struct
    {
        QTime time;
        bool flag;
    } cases[] = {{QTime(23, 58, 59), true},
                 {QTime(23, 59, 0), true},
                 {QTime(23, 59, 1), false},
                 {QTime(0, 0, 0), true},
                 {QTime(8, 0, 0), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        At(c.time);
        hall::UpdateDayFlag(engine);
        EXPECT_EQ(run.DayFlag, c.flag);
    }

    options.RunOverNight = true;
    loop->Start();
    At(QTime(23, 59, 30));
    run.DayFlag = true;
    PassWithCounterDue(); // still polls, then finds the day over
    EXPECT_EQ(Polls(), 1);
    EXPECT_FALSE(run.DayFlag);
    PassWithCounterDue();
    EXPECT_EQ(Polls(), 1);
    m_clock.Advance(std::chrono::seconds(40));
    PassWithCounterDue(); // the new day: the flag comes back at the end of this pass
    PassWithCounterDue();
    EXPECT_EQ(Polls(), 2);
}

TEST_P(MainLoopTest, TheRunScheduleEndsTheProgramOnTheFirstPassAfterItsEnd)
{
    options.Schedule = true;
    options.ScheduleEnd = 17 * 3600.0f;
    QSignalSpy ended(loop.get(), &hall::MainLoop::Ended);
    loop->Start();
    At(QTime(16, 59, 59));
    loop->Pass();
    EXPECT_EQ(shutdowns, 0);
    At(QTime(17, 0, 1));
    loop->Pass();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_TRUE(LogText().contains("Exit Orvin by schedule on 2026-04-05 17:00:01"));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(loop->IsRunning());
}

TEST_P(MainLoopTest, PassesRunFromTheEventLoopAndWaitForAWaitToEnd)
{
    loop->Start();
    // The first pass comes due inside this wait, and must not poll there: the wait ends on
    // a marker timer started after the pass's, so the pass came due before it.
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    bool markerFired = false;
    ::QObject::connect(&marker, &QTimer::timeout, [&markerFired] { markerFired = true; });
    marker.start(0);
    EXPECT_TRUE(hall::WaitUntil([&markerFired] { return markerFired; },
                                QDeadlineTimer(std::chrono::seconds(10)), &marker,
                                &QTimer::timeout));
    EXPECT_EQ(Polls(), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Polls() >= 1; }, 10000));

    // The counter comes due again once its 0.2 s have passed: the loop wakes for it.
    m_clock.Advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Polls() >= 2; }, 10000));

    // An exchange of another routine: its time-out passes without a pass in between.
    m_clock.Advance(std::chrono::seconds(1));
    QByteArray reply;
    const qsizetype before = emulator.Frames().size();
    EXPECT_FALSE(bus.SendCommand(50, 'Q', "0000", reply, std::chrono::milliseconds(300), 1));
    EXPECT_EQ(emulator.Frames().size(), before + 1); // only the exchange's own frame
    ASSERT_TRUE(QTest::qWaitFor([this] { return Polls() >= 3; }, 10000));

    // With the queue stopped the loop goes on (its checks) but polls nothing.
    run.QueueStarted = false;
    m_clock.Advance(std::chrono::seconds(1));
    loop->Pass(); // a pass due now: its exchanges are over when it returns
    EXPECT_EQ(Polls(), 3);
    EXPECT_TRUE(loop->IsRunning());

    QSignalSpy ended(loop.get(), &hall::MainLoop::Ended);
    run.Terminate = true;
    loop->Wake();
    EXPECT_TRUE(ended.wait(10000));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, MainLoopTest, testing::Values(Engine::Sqlite),
                         hall::test::EngineName);
