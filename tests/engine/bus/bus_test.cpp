// Exchanges over an in-memory link: sequence characters, broadcast, attempts, routed
// sends, a closed link, and the queue that keeps exchanges from nesting.
#include "engine/bus/bus.h"

#include "tests/support/frames.h"
#include "tests/support/memorylink.h"
#include "tests/support/printers.h"

#include <QTimer>

#include <gtest/gtest.h>

using hall::Bus;
using hall::BusError;
using hall::test::Framed;
using hall::test::MemoryLink;
using hall::test::Stx;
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

    MemoryLink link;
    Bus bus{link};
};

} // namespace

TEST_F(BusTest, SequenceNineIsSentAndWrapsToZero)
{
    bus.SetSequenceTable(1, 9);
    QByteArray reply;
    bus.SendCommand(1, 'Q', "0000", reply, kShort, 1);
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
    EXPECT_FALSE(bus.CommBusy());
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
    EXPECT_EQ(bus.LastError(), BusError::NoReply);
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
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, 10s, 3));
    EXPECT_EQ(FramesWritten().size(), 1); // no further attempts on a lost link
    EXPECT_EQ(bus.LastError(), BusError::LinkLost);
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

TEST_F(BusTest, SendInsideAWaitIsRefusedWithoutHarm)
{
    // A timer handler that calls SendCommand directly while an exchange waits.
    bool nested = true;
    QTimer::singleShot(5ms, &link, [&] {
        QByteArray r;
        nested = bus.SendCommand(2, 'Q', "0000", r, kShort, 1);
        QTimer::singleShot(5ms, &link, [this] { link.Inject(Framed("1005Q0.00D7")); });
    });
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, 1s, 1));
    EXPECT_FALSE(nested);
    EXPECT_EQ(reply, Framed("1005Q0.00D7"));
    EXPECT_EQ(FramesWritten().size(), 1);
}

TEST_F(BusTest, WorkPostedDuringAWaitRunsWhenTheExchangeEnds)
{
    QList<QByteArray> log;
    QTimer::singleShot(5ms, &link, [&] {
        const bool ranNow = bus.RunWhenFree([&] {
            log.append("queued work starts");
            QByteArray r;
            log.append(bus.SendCommand(2, 'Q', "0000", r, kShort, 1) ? r : "no reply");
        });
        log.append(ranNow ? "ran now" : "queued");
        QTimer::singleShot(5ms, &link, [this] { link.Inject(Framed("1005Q0.00D7")); });
    });
    link.SetOnWrite([this](const QByteArray &bytes) {
        if (bytes.startsWith(Stx("2")))
            QTimer::singleShot(0, &link, [this] { link.Inject(Framed("2005Q0.00D8")); });
    });
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, 1s, 1));
    log.append("first reply " + reply);
    EXPECT_EQ(log, (QList<QByteArray>{"queued", "queued work starts", Framed("2005Q0.00D8"),
                                      "first reply " + Framed("1005Q0.00D7")}));
    EXPECT_EQ(bus.PendingWork(), 0);
    // With the bus free the work runs at once.
    bool ran = false;
    EXPECT_TRUE(bus.RunWhenFree([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(BusTest, QueuedWorkLeavesTheSendersErrorAlone)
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
    EXPECT_TRUE(queuedOk);
    EXPECT_EQ(bus.LastError(), BusError::NoReply);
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
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
}
