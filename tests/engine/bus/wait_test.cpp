// The shared wait: ends on its condition or its deadline, lets timers run inside, and
// refuses to nest.
#include "engine/shared/wait.h"

#include "tests/support/instantpauses.h"
#include "tests/support/printers.h"
#include "tests/support/waitbreach.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Setting the flag emits Changed, the object and signal handed to each WaitUntil below, so the
// wait looks at its condition again when the flag turns true.
class Flag : public QObject
{
    Q_OBJECT
public:
    void Set()
    {
        // The value is stored before the emit, so a condition checked in answer to Changed already
        // reads true.
        value = true;
        emit Changed();
    }
    bool value = false;
signals:
    void Changed();
};

} // namespace

TEST(WaitUntil, EndsWhenTheSignalMakesTheConditionTrue)
{
    Flag flag;
    // The timer is due at 20 ms, inside the wait below; ending well under 2 s, far from the 5 s
    // deadline, shows that the signal ended the wait and not the deadline.
    QTimer::singleShot(20ms, &flag, [&] { flag.Set(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(
        hall::WaitUntil([&] { return flag.value; }, QDeadlineTimer(5s), &flag, &Flag::Changed));
    EXPECT_LT(elapsed.elapsed(), 2000);
}

TEST(WaitUntil, EndsAtTheDeadline)
{
    Flag flag;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // With a 5 ms ticker over an 80 ms deadline there is room for about 16 ticks; more than 2
    // shows that timers fire while the wait runs.
    ticker.start(5ms);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(
        hall::WaitUntil([&] { return flag.value; }, QDeadlineTimer(80ms), &flag, &Flag::Changed));
    // One millisecond below the deadline allows for elapsed() counting whole milliseconds.
    EXPECT_GE(elapsed.elapsed(), 79);
    EXPECT_GT(ticks, 2); // timers run inside the wait
}

TEST(WaitUntil, ConditionAlreadyTrueReturnsAtOnce)
{
    Flag flag;
    flag.value = true;
    // The deadline has already passed, yet the result is true: the condition is looked at before
    // the deadline ends the wait.
    EXPECT_TRUE(
        hall::WaitUntil([&] { return flag.value; }, QDeadlineTimer(0ms), &flag, &Flag::Changed));
}

TEST(WaitUntil, DelayMsWaitsItsTime)
{
    QElapsedTimer elapsed;
    elapsed.start();
    hall::DelayMs(40);
    EXPECT_GE(elapsed.elapsed(), 39);
    // A negative or zero pause returns without waiting; the 1000 ms bound holds for these together
    // with the 40 ms above.
    hall::DelayMs(-5);
    hall::DelaySeconds(0);
    EXPECT_LT(elapsed.elapsed(), 1000);
}

TEST(WaitUntil, PausesGoThroughTheInstalledPolicyWhichIsStillRefusedInsideAWait)
{
    hall::test::FakeClock clock;
    const auto start = clock.Elapsed();
    Flag flag;
    {
        // While installed, pauses are recorded and move the fake clock instead of sleeping: 120 ms
        // and 2 s give 120 + 2000 = 2120 ms, and the zero pause leaves no record.
        hall::test::InstantPauses instant(&clock);
        hall::DelayMs(120);
        hall::DelaySeconds(2);
        hall::DelayMs(0);
        EXPECT_EQ(instant.pauses, (QList<std::chrono::milliseconds>{120ms, 2000ms}));
        EXPECT_EQ(clock.Elapsed() - start, 2120ms);

        // A pause inside a wait is a breach under any policy, and the policy never hears it.
        hall::test::WaitBreachCatcher breaches;
        // This 0 ms timer runs inside the WaitUntil below, so its 50 ms pause is the breach
        // counted there, and the pause list stays at two entries.
        QTimer::singleShot(0ms, &flag, [&] {
            hall::DelayMs(50);
            flag.Set();
        });
        EXPECT_TRUE(
            hall::WaitUntil([&] { return flag.value; }, QDeadlineTimer(5s), &flag, &Flag::Changed));
        EXPECT_EQ(instant.pauses.size(), 2);
        EXPECT_EQ(breaches.Breaches(),
                  QList<QByteArray>{"Wait started inside another wait, refused"});
    }
    // Uninstalled, a pause waits its time again.
    QElapsedTimer elapsed;
    elapsed.start();
    hall::DelayMs(20);
    EXPECT_GE(elapsed.elapsed(), 19);
}

TEST(WaitUntil, AWaitInsideAWaitReturnsAtOnceWithItsCondition)
{
    hall::test::WaitBreachCatcher breaches;
    // Three waits run in this case, but the spy expects one notice, because the two nested waits
    // are not outermost.
    QSignalSpy outermostEnded(&hall::Waits(), &hall::WaitNotices::OutermostWaitEnded);
    Flag flag;
    int depthInside = -1;
    bool innerTrue = false;
    bool innerFalse = true;
    qint64 innerMs = -1;
    // Inside the outer wait the depth is 1; each nested wait is refused, returns at once with its
    // condition's current value (true, then false) instead of waiting its 2 s, and adds one
    // breach, two in all.
    QTimer::singleShot(5ms, &flag, [&] {
        depthInside = hall::WaitDepth();
        QElapsedTimer inner;
        inner.start();
        innerTrue = hall::WaitUntil([] { return true; }, QDeadlineTimer(2s), &flag, &Flag::Changed);
        innerFalse =
            hall::WaitUntil([] { return false; }, QDeadlineTimer(2s), &flag, &Flag::Changed);
        innerMs = inner.elapsed();
        // Setting the flag is what ends the outer wait, after the nested ones have returned.
        flag.Set();
    });
    EXPECT_TRUE(
        hall::WaitUntil([&] { return flag.value; }, QDeadlineTimer(5s), &flag, &Flag::Changed));
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(hall::WaitDepth(), 0);
    EXPECT_TRUE(innerTrue);
    EXPECT_FALSE(innerFalse);
    EXPECT_LT(innerMs, 1000);
    EXPECT_EQ(breaches.Breaches().size(), 2);
    EXPECT_EQ(outermostEnded.count(), 1);
}

#include "wait_test.moc"
