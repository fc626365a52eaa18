// Exchanges over an in-memory link: sequence characters, broadcast, attempts, routed
// sends, a closed link, replies taken only from the asked address, dropped frames in the
// log, and the rules that keep exchanges from nesting: refused sends and waits, holds,
// and queued work that runs from the event loop.
#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/shared/wait.h"

#include "tests/support/fakeclock.h"
#include "tests/support/frames.h"
#include "tests/support/logcapture.h"
#include "tests/support/memorylink.h"
#include "tests/support/printers.h"
#include "tests/support/waitbreach.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using hall::Bus;
using hall::BusError;
using hall::test::FakeClock;
using hall::test::Framed;
using hall::test::LogCapture;
using hall::test::MemoryLink;
using hall::test::Stx;
using hall::test::WaitBreachCatcher;
using namespace std::chrono_literals;

namespace {

constexpr auto kShort = 60ms; // the tests' reply time-out; the bus takes any

class BusTest : public ::testing::Test
{
protected:
    // Every frame the bus writes is answered with `reply` from the event loop.
    void AnswerWith(QByteArray reply)
    {
        link.SetOnWrite([this, reply](const QByteArray &bytes) {
            if (bytes.startsWith('\x02'))
                QTimer::singleShot(0, &link, [this, reply] { link.Inject(reply); });
        });
    }
    QList<QByteArray> FramesWritten() const
    {
        QList<QByteArray> frames;
        for (const QByteArray &w : link.Written())
            if (w.startsWith('\x02'))
                frames.append(w);
        return frames;
    }

    // Runs the event loop until queued bus work has run.
    bool WorkDrained()
    {
        return QTest::qWaitFor([this] { return bus.PendingWork() == 0; }, 2000);
    }

    FakeClock clock;
    LogCapture log{clock};
    MemoryLink link;
    Bus bus{link, clock};
};

} // namespace

TEST_F(BusTest, SequenceNineIsSentAndWrapsToZero)
{
    bus.SetSequenceTable(1, 9);
    QByteArray reply;
    (void)bus.SendCommand(1, 'Q', "0000", reply, kShort, 1); // only the frame written counts
    ASSERT_FALSE(FramesWritten().isEmpty());
    EXPECT_EQ(FramesWritten().first(), Framed("1905Q0000E2"));
    EXPECT_EQ(bus.SequenceTable(1), 0);
}

TEST_F(BusTest, GoodReplyIsHandedBackAndAcknowledged)
{
    const QByteArray unitReply = Framed("1005Q0.00D7");
    AnswerWith(unitReply);
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(reply, unitReply);
    EXPECT_EQ(link.Written().last(), "\x06");
    EXPECT_EQ(bus.SequenceTable(1), 1);
    EXPECT_FALSE(bus.BusInUse());
    EXPECT_FALSE(bus.FrameReceived());
    EXPECT_EQ(bus.BusActivityCount(), 5);
}

TEST_F(BusTest, BroadcastIsWrittenWithoutWaiting)
{
    bus.SetSequenceTable(127, 3);
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(127, 'U', "1234", reply, 10s, 1));
    EXPECT_EQ(link.AllWritten(), QByteArray::fromHex("02 af 2a 30 35 55 31 32 33 34 35 46 03"));
    EXPECT_EQ(bus.SequenceTable(127), 3);
}

TEST_F(BusTest, NoReplyInTwoAttemptsSendsConsecutiveSequences)
{
    bus.SetSequenceTable(1, 4);
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(1, 'Q', {}, reply, kShort, 2));
    EXPECT_EQ(FramesWritten(), (QList<QByteArray>{Framed("1401Q19"), Framed("1501Q1A")}));
    EXPECT_EQ(bus.SequenceTable(1), 6);
    EXPECT_EQ(bus.LastError(), BusError::Timeout);
    EXPECT_TRUE(hall::CountsAsUnitFailure(bus.LastError()));
    EXPECT_TRUE(bus.ReceiveBuffer().isEmpty());
}

TEST_F(BusTest, ClosedLinkSendsNothing)
{
    link.SetOpen(false);
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 2));
    EXPECT_FALSE(bus.SendCommand(127, 'R', "0000", reply, kShort, 1));
    EXPECT_TRUE(link.Written().isEmpty());
    EXPECT_EQ(bus.LastError(), BusError::PortClosed);
    EXPECT_EQ(bus.SequenceTable(1), 0);
}

TEST_F(BusTest, LostLinkEndsTheWaitAtOnce)
{
    link.SetOnWrite(
        [this](const QByteArray &) { QTimer::singleShot(0, &link, [this] { link.Lose(); }); });
    QByteArray reply;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, 10s, 3));
    EXPECT_LT(elapsed.elapsed(), 5000);   // far from the 30 s of three time-outs
    EXPECT_EQ(FramesWritten().size(), 1); // no further attempts on a lost link
    EXPECT_EQ(bus.LastError(), BusError::LinkLost);
    EXPECT_FALSE(hall::CountsAsUnitFailure(bus.LastError()));
}

TEST_F(BusTest, RoutedSendThroughAHubTrimsTheReply)
{
    AnswerWith(Framed("5008NQ0e0012C6"));
    QByteArray reply;
    const hall::UnitRoute route{9, true, true, 5};
    EXPECT_TRUE(bus.SendPrinterCommand(route, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(FramesWritten().first(), Framed("5007N9Q000066"));
    EXPECT_EQ(reply, Framed("5008Q0e0012C6"));
    EXPECT_EQ(bus.SequenceTable(5), 1);
    EXPECT_EQ(bus.SequenceTable(9), 0);
}

TEST_F(BusTest, RoutedSendNeedsAHubOnTheBus)
{
    QByteArray reply;
    EXPECT_FALSE(bus.SendPrinterCommand({9, true, false, 5}, 'Q', "0000", reply, kShort, 1));
    EXPECT_TRUE(link.Written().isEmpty());
    EXPECT_EQ(bus.LastError(), BusError::NoRoute);
    AnswerWith(Framed("1005Q0.00D7"));
    EXPECT_TRUE(bus.SendPrinterCommand({1, false, false, 0}, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(reply, Framed("1005Q0.00D7"));
}

TEST_F(BusTest, ResetSequenceTableClearsOnlyTheLowAddresses)
{
    bus.SetSequenceTable(0, 5);
    bus.SetSequenceTable(31, 5);
    bus.SetSequenceTable(32, 5);
    bus.ResetSequenceTable();
    EXPECT_EQ(bus.SequenceTable(0), 0);
    EXPECT_EQ(bus.SequenceTable(31), 0);
    EXPECT_EQ(bus.SequenceTable(32), 5);
}

TEST_F(BusTest, RoutedSendTakesTheReplyFromTheHubAlone)
{
    // The member answering on the bus itself is not the hub: its frame is dropped.
    AnswerWith(hall::BuildCommandFrame(9, '0', 'Q', "0e0012") + Framed("5008NQ0e0012C6"));
    QByteArray reply;
    EXPECT_TRUE(bus.SendPrinterCommand({9, true, true, 5}, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(reply, Framed("5008Q0e0012C6"));
}

TEST_F(BusTest, LateReplyOfOneUnitIsNeverTakenAsAnothersReply)
{
    // Unit 1 gave up on; its reply (a Next key) comes while the bus waits for unit 2.
    const QByteArray late = Framed("1005Q0.00D7");
    const QByteArray second = Framed("2005Q0.00D8");
    const QByteArray secondPart = second.left(6);
    struct Case
    {
        const char *name;
        QList<QByteArray> chunks; // arriving one after the other during unit 2's wait
        bool ok;
        QByteArray reply;
    };
    const Case cases[] = {
        {"unit 2 silent", {late}, false, {}},
        {"unit 2 answers after it", {late, second}, true, second},
        {"both in one chunk", {late + second}, true, second},
        {"unit 2 first, then the late one", {second + late}, true, second},
        {"unit 2 still sending at the time-out", {late + secondPart}, false, secondPart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        link.SetOnWrite([](const QByteArray &) {});
        QByteArray reply;
        ASSERT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
        link.SetOnWrite([this, &c](const QByteArray &bytes) {
            if (!bytes.startsWith(Stx("2")))
                return;
            for (const QByteArray &chunk : c.chunks)
                QTimer::singleShot(0, &link, [this, chunk] { link.Inject(chunk); });
        });
        const QList<QByteArray> before = log.Lines();
        EXPECT_EQ(bus.SendCommand(2, 'Q', "0000", reply, kShort, 1), c.ok);
        EXPECT_EQ(reply, c.reply);
        EXPECT_FALSE(bus.FrameReceived());
        EXPECT_EQ(bus.LastError(), c.ok ? BusError::None : BusError::Timeout);
        // One line for the dropped frame (the first drop of this minute).
        if (before.isEmpty()) {
            EXPECT_EQ(log.Lines(),
                      QList<QByteArray>{"Bus frame dropped, from address 1 while waiting for 2, "
                                        "13 bytes: 02 31 30 30 35 51 30 2e 30 30 44 37 03"});
        }
    }
}

TEST_F(BusTest, HalfFrameLeftBehindNeverReachesTheNextReply)
{
    // Half a frame of unit 1 arrives, then the line falls silent: once during unit 1's own
    // exchange, once with no exchange waiting. Silent unit 2 is asked next.
    const QByteArray half = Framed("1005Q0.00D7").left(6);
    for (const bool duringAnExchange : {true, false}) {
        SCOPED_TRACE(duringAnExchange ? "during unit 1's exchange" : "with nothing waiting");
        QByteArray reply;
        if (duringAnExchange) {
            link.SetOnWrite([this, half](const QByteArray &bytes) {
                if (bytes.startsWith(Stx("1")))
                    QTimer::singleShot(0, &link, [this, half] { link.Inject(half); });
            });
            EXPECT_FALSE(bus.SendFrameAndWait(1, Framed("1001Q18"), reply, kShort));
            EXPECT_EQ(reply, half); // what was arriving at the time-out
        } else {
            link.Inject(half);
        }
        link.SetOnWrite([](const QByteArray &) {});
        EXPECT_FALSE(bus.SendFrameAndWait(2, Framed("2001Q19"), reply, kShort));
        EXPECT_TRUE(reply.isEmpty()) << reply.toHex(' ').constData();
        EXPECT_TRUE(bus.ReceiveBuffer().isEmpty());
    }
}

TEST_F(BusTest, FrameWithNoExchangeWaitingIsDropped)
{
    link.Inject(Framed("1005Q0.00D7"));
    EXPECT_FALSE(bus.FrameReceived());
    EXPECT_TRUE(bus.ReceiveBuffer().isEmpty());
    EXPECT_EQ(log.Lines(), QList<QByteArray>{"Bus frame dropped, from address 1 with no exchange "
                                             "waiting, 13 bytes: 02 31 30 30 35 51 30 2e 30 30 "
                                             "44 37 03"});
}

TEST_F(BusTest, DroppedFramesWriteOneLineAMinute)
{
    // A noisy line: every frame has a bad checksum.
    const QByteArray bad = Framed("1005Q0.00D8");
    for (int i = 0; i < 5; ++i)
        link.Inject(bad);
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines().first().startsWith("Bus frame dropped, checksum mismatch, 13 bytes"));
    clock.Advance(59s);
    link.Inject(bad);
    EXPECT_EQ(log.Lines().size(), 1);
    clock.Advance(1s);
    link.Inject(bad);
    ASSERT_EQ(log.Lines().size(), 2);
    EXPECT_TRUE(log.Lines().last().endsWith("(5 more since the last line)"));
}

TEST_F(BusTest, SendInsideAWaitIsRefusedLoudlyAndIsNoUnitFailure)
{
    // A timer handler that calls SendCommand directly while an exchange waits.
    WaitBreachCatcher breaches;
    bool nested = true;
    BusError nestedError = BusError::None;
    QTimer::singleShot(5ms, &link, [&] {
        QByteArray r;
        nested = bus.SendCommand(2, 'Q', "0000", r, kShort, 1);
        nestedError = bus.LastError();
        QTimer::singleShot(5ms, &link, [this] { link.Inject(Framed("1005Q0.00D7")); });
    });
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, 1s, 1));
    EXPECT_FALSE(nested);
    EXPECT_EQ(nestedError, BusError::Busy);
    EXPECT_FALSE(hall::CountsAsUnitFailure(nestedError));
    EXPECT_EQ(breaches.Breaches(), QList<QByteArray>{"Bus busy, nested send to 2 refused"});
    EXPECT_EQ(reply, Framed("1005Q0.00D7"));
    EXPECT_EQ(FramesWritten().size(), 1);
    EXPECT_EQ(log.Lines(), QList<QByteArray>{"Bus busy, nested send to 2 refused"});
}

TEST_F(BusTest, WaitInsideAnExchangeIsRefusedAndDelaysNothing)
{
    // A timer handler pausing while an exchange waits would hold the reply's ACK back.
    WaitBreachCatcher breaches;
    bool paused = false;
    bool loopRanInPause = false;
    QTimer::singleShot(5ms, &link, [&] {
        // A marker due at once: a pause that ran an event loop would see it fire.
        QTimer::singleShot(0ms, &link, [&] { loopRanInPause = !paused; });
        hall::DelayMs(2000);
        paused = true;
        link.Inject(Framed("1005Q0.00D7"));
    });
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, 5s, 1));
    EXPECT_TRUE(paused);
    EXPECT_FALSE(loopRanInPause);
    EXPECT_EQ(link.Written().last(), "\x06");
    EXPECT_EQ(breaches.Breaches(), QList<QByteArray>{"Wait started inside another wait, refused"});
}

TEST_F(BusTest, WorkPostedDuringAWaitRunsFromTheEventLoopAfterTheCallerIsDone)
{
    QList<QByteArray> events;
    QTimer::singleShot(5ms, &link, [&] {
        const bool ranNow = bus.RunWhenFree([&] {
            events.append("queued work starts");
            QByteArray r;
            events.append(bus.SendCommand(2, 'Q', "0000", r, kShort, 1) ? r : "no reply");
        });
        events.append(ranNow ? "ran now" : "queued");
        QTimer::singleShot(5ms, &link, [this] { link.Inject(Framed("1005Q0.00D7")); });
    });
    link.SetOnWrite([this](const QByteArray &bytes) {
        if (bytes.startsWith(Stx("2")))
            QTimer::singleShot(0, &link, [this] { link.Inject(Framed("2005Q0.00D8")); });
    });
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, 1s, 1));
    // The caller (a scan step) uses its reply before anything else reaches the bus.
    events.append("first reply " + reply);
    EXPECT_EQ(bus.PendingWork(), 1);
    ASSERT_TRUE(WorkDrained());
    EXPECT_EQ(events, (QList<QByteArray>{"queued", "first reply " + Framed("1005Q0.00D7"),
                                         "queued work starts", Framed("2005Q0.00D8")}));
    // With the bus free the work runs at once.
    bool ran = false;
    EXPECT_TRUE(bus.RunWhenFree([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// A turn of the event loop runs the work queued before it: the work that work queues (a
// client's next message) waits behind what came meanwhile, on the free bus as at a held
// sequence's steps, so one peer's burst cannot hold the hall's thread. At the end it all
// runs, with what it queues.
TEST_F(BusTest, WorkQueuedByQueuedWorkWaitsForTheNextTurn)
{
    QList<QByteArray> order;
    // Work `n` of a chain of three, each queuing the next as a connection's messages do;
    // the first also posts an event of somebody else's.
    std::function<void(int, bool)> chain = [&](int n, bool offBus) {
        order.append("work " + QByteArray::number(n));
        if (n == 1)
            QMetaObject::invokeMethod(
                &link, [&] { order.append("other event"); }, Qt::QueuedConnection);
        if (n < 3) {
            auto next = [&chain, n, offBus] { chain(n + 1, offBus); };
            if (offBus)
                bus.PostOffBus(next);
            else
                bus.Post(next);
        }
    };
    const QList<QByteArray> turns{"work 1", "other event", "work 2", "work 3"};

    bus.Post([&] { chain(1, false); });
    ASSERT_TRUE(WorkDrained());
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 4; }, 2000));
    EXPECT_EQ(order, turns);

    // A held sequence's pause runs the off-bus work queued when the pause began.
    order.clear();
    {
        Bus::Hold hold(bus);
        bus.PostOffBus([&] { chain(1, true); });
        bus.Pause(20ms);
        EXPECT_EQ(order, (QList<QByteArray>{"work 1", "other event"}));
        bus.Pause(20ms);
        EXPECT_EQ(order, (QList<QByteArray>{"work 1", "other event", "work 2"}));
    }
    ASSERT_TRUE(WorkDrained());
    EXPECT_EQ(order, turns);

    order.clear();
    bus.PostOffBus([&] { chain(1, true); });
    bus.RunOffBusWorkAtEnd();
    EXPECT_EQ(order, (QList<QByteArray>{"work 1", "work 2", "work 3"}));
    EXPECT_EQ(bus.PendingWork(), 0);
    QCoreApplication::sendPostedEvents(&link);
}

TEST_F(BusTest, QueuedWorkLeavesTheSendersErrorToItsCaller)
{
    // Unit 1 is silent; the work a handler queued during that wait reaches unit 2.
    link.SetOnWrite([this](const QByteArray &bytes) {
        if (bytes.startsWith(Stx("2")))
            QTimer::singleShot(0, &link, [this] { link.Inject(Framed("2005Q0.00D8")); });
    });
    bool queuedOk = false;
    QTimer::singleShot(5ms, &link, [&] {
        bus.RunWhenFree([&] {
            QByteArray r;
            queuedOk = bus.SendCommand(2, 'Q', "0000", r, kShort, 1);
        });
    });
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(bus.LastError(), BusError::Timeout);
    EXPECT_FALSE(queuedOk);
    ASSERT_TRUE(WorkDrained());
    EXPECT_TRUE(queuedOk);
}

TEST_F(BusTest, HoldKeepsWorkBackUntilTheSequenceEnds)
{
    QList<int> order;
    {
        Bus::Hold hold(bus);
        EXPECT_FALSE(bus.RunWhenFree([&] { order.append(2); }));
        EXPECT_FALSE(bus.RunWhenFree([&] { order.append(3); }));
        order.append(1);
    }
    ASSERT_TRUE(WorkDrained());
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
}

TEST_F(BusTest, HeldSequenceKeepsHandlersOffTheBusDuringItsPause)
{
    // Step 1, a pause, step 2: a handler's direct send in the pause is refused, and the
    // work it posts reaches the bus only after the hold.
    AnswerWith(Framed("1005Q0.00D7"));
    WaitBreachCatcher breaches;
    QByteArray reply;
    {
        Bus::Hold hold(bus);
        ASSERT_TRUE(bus.SendCommand(1, 'O', "step 1", reply, kShort, 2));
        QTimer::singleShot(0, &link, [this] {
            QByteArray r;
            EXPECT_FALSE(bus.SendCommand(2, 'Q', "direct", r, kShort, 1));
            bus.RunWhenFree([this] {
                QByteArray r2;
                // Unit 2 never answers: only the frame's place in the order counts.
                (void)bus.SendCommand(2, 'Q', "posted", r2, kShort, 1);
            });
        });
        bus.Pause(50ms);
        ASSERT_TRUE(bus.SendCommand(1, 'V', "step 2", reply, kShort, 2));
    }
    ASSERT_TRUE(WorkDrained());
    QList<QByteArray> letters;
    for (const QByteArray &frame : FramesWritten())
        letters.append(frame.mid(1, 1) + frame.mid(5, frame.size() - 8));
    EXPECT_EQ(letters, (QList<QByteArray>{"1Ostep 1", "1Vstep 2", "2Qposted"}));
    EXPECT_EQ(breaches.Breaches(), QList<QByteArray>{"Bus busy, nested send to 2 refused"});
}
