// The bus over a real pseudo-terminal, with the unit emulator on the far end: replies,
// acknowledgements, bad sums, attempts, routed sends, a late reply, the port's open and its
// loss, and a socket handler that wants the bus while an exchange waits.
#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/busport.h"

#include "tests/support/busemulator.h"
#include "tests/support/frames.h"
#include "tests/support/printers.h"
#include "tests/support/rawpty.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLockFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using hall::Bus;
using hall::BusPort;
using hall::test::Answer;
using hall::test::BusEmulator;
using hall::test::Framed;
using hall::test::Stx;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

constexpr auto kShort = 150ms;     // a short reply time-out; production keeps its own
constexpr int kMarkerAddress = 99; // no test adds a unit here

class BusOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emulator.IsOpen());
        ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}))
            << port.LastErrorText().toStdString();
    }
    // Waits until the emulator has seen `n` ACK bytes, then sends a marker frame to a unit
    // that never answers: once the emulator has the marker, every byte written before it
    // has arrived, so an extra ACK would be counted.
    qint64 AcksAfterSettling(qint64 n)
    {
        (void)QTest::qWaitFor([&] { return emulator.AckCount() >= n; }, 1000);
        const qsizetype frames = emulator.Frames().size();
        QByteArray reply;
        static_cast<void>(bus.SendCommand(kMarkerAddress, 'Q', "0000", reply, 1ms, 1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return emulator.Frames().size() > frames; }, 1000));
        EXPECT_TRUE(emulator.Frames().constLast().contains("Q0000"));
        return emulator.AckCount();
    }

    BusEmulator emulator;
    BusPort port;
    Bus bus{port};
};

} // namespace

TEST_F(BusOverPty, GoodReplyIsTakenWithExactlyOneAck)
{
    emulator.AddUnit(1, UnitKind::CounterKeypad).QueueAnswer(Answer::Reply("0.00"));
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, hall::kCommandTimeout, 1));
    EXPECT_EQ(reply, Framed("1005Q0.00D7"));
    EXPECT_EQ(AcksAfterSettling(1), 1);
    ASSERT_EQ(emulator.Unit(1)->Received().size(), 1);
    EXPECT_EQ(emulator.Unit(1)->Received().first().frame, Framed("1005Q0000D9"));
}

TEST_F(BusOverPty, EotInEscapedDataReachesTheUnit)
{
    // Escaping leaves 0x04 as it is, so a unit must take it as data inside a frame.
    auto &unit = emulator.AddUnit(3, UnitKind::TicketDispenser);
    unit.QueueAnswer(Answer::Reply({}));
    const QByteArray data = hall::EscapeMsg(QByteArray::fromHex("1b 04 02 41"));
    ASSERT_EQ(data, QByteArray::fromHex("1b 04 c0 22 41"));
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(3, 'O', data, reply, kShort, 1));
    ASSERT_EQ(unit.Received().size(), 1);
    EXPECT_EQ(unit.Received().first().data, data);
    EXPECT_EQ(AcksAfterSettling(1), 1);
}

TEST_F(BusOverPty, ChecksumOffByOneFailsAfterTheTimeOutWithoutAck)
{
    emulator.AddUnit(1, UnitKind::CounterKeypad).QueueAnswer(Answer::BadSum("0.00"));
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
    EXPECT_GE(elapsed.elapsed(), 140);
    EXPECT_EQ(AcksAfterSettling(0), 0);
}

TEST_F(BusOverPty, TwoSilentAttemptsSendConsecutiveSequences)
{
    bus.SetSequenceTable(3, 4);
    emulator.AddUnit(3, UnitKind::TicketDispenser).SetResponder([](const auto &) {
        return Answer::Silent();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(3, 'Q', "0000", reply, kShort, 2));
    EXPECT_GE(elapsed.elapsed(), 2 * 140);
    const auto &got = emulator.Unit(3)->Received();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0).sequence, '4');
    EXPECT_EQ(got.at(1).sequence, '5');
    EXPECT_EQ(bus.SequenceTable(3), 6);
}

TEST_F(BusOverPty, RoutedSendThroughHubFiveToUnitNine)
{
    auto &hub = emulator.AddUnit(5, UnitKind::Hub);
    hub.AddMember(9).QueueAnswer(Answer::Reply("0e0012"));
    QByteArray reply;
    EXPECT_TRUE(bus.SendPrinterCommand({9, true, true, 5}, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(reply, Framed("5008Q0e0012C6"));
    ASSERT_EQ(hub.Received().size(), 1);
    EXPECT_EQ(hub.Received().first().letter, 'N');
    EXPECT_EQ(hub.Received().first().data, "9Q0000");
    ASSERT_EQ(hub.Member(9)->Received().size(), 1);
    EXPECT_EQ(hub.Member(9)->Received().first().data, "0000");
}

TEST_F(BusOverPty, NoiseBeforeTheReplyAndBroadcastsToAll)
{
    Answer noisy = Answer::Reply("0.00");
    noisy.noise = QByteArray::fromHex("ff 01 04 06 7a");
    emulator.AddUnit(1, UnitKind::CounterKeypad).QueueAnswer(noisy);
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(reply, Framed("1005Q0.00D7"));
    EXPECT_TRUE(bus.SendCommand(127, 'U', "1234", reply, kShort, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return emulator.Frames().size() == 2; }, 1000));
    ASSERT_EQ(emulator.Frames().size(), 2);
    EXPECT_EQ(emulator.Frames().last(),
              QByteArray::fromHex("02 af 2a 30 35 55 31 32 33 34 35 46 03"));
}

TEST_F(BusOverPty, LateReplyOfOneUnitIsNotTakenAsAnothersReply)
{
    // Unit 1 reports a key 150 ms after its poll gave up at 100 ms, while the bus waits
    // for unit 2, which is silent.
    auto &first = emulator.AddUnit(1, UnitKind::CounterKeypad);
    Answer late = Answer::Reply("0e0001");
    late.delay = 150ms;
    first.QueueAnswer(late);
    first.QueueAnswer(Answer::Reply("0.00"));
    emulator.AddUnit(2, UnitKind::CounterKeypad).QueueAnswer(Answer::Silent());
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, 100ms, 1));
    EXPECT_FALSE(bus.SendCommand(2, 'Q', "0000", reply, 400ms, 1));
    EXPECT_FALSE(reply.contains("0e0001"));
    EXPECT_EQ(bus.LastError(), hall::BusError::Timeout);
    // The next exchange with unit 1 gets its own reply, acknowledged once.
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(reply.mid(5, 5), "Q0.00");
    EXPECT_EQ(AcksAfterSettling(1), 1);
}

TEST_F(BusOverPty, PacedLineTakesItsTime)
{
    // 1200 baud: the 12-byte command and 14-byte reply take 26 x 10 / 1200 s = 217 ms.
    emulator.SetPacing(1200);
    emulator.AddUnit(1, UnitKind::CounterKeypad).SetResponder([](const auto &) {
        return Answer::Reply("0.00");
    });
    // The late reply has passed once its ETX has reached the port.
    QByteArray arrived;
    QObject watcher;
    QObject::connect(&port, &hall::BusPort::BytesArrived, &watcher,
                     [&arrived](const QByteArray &bytes) { arrived += bytes; });
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, 100ms, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived.contains('\x03'); }, 2000));
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, hall::kCommandTimeout, 1));
}

TEST_F(BusOverPty, SocketHandlerWantingTheBusWaitsItsTurn)
{
    // Unit 1 answers only once the socket handler has run, so the message surely comes
    // during the first exchange's wait.
    auto &first = emulator.AddUnit(1, UnitKind::CounterKeypad);
    Answer held = Answer::Reply("A111");
    held.held = true;
    first.QueueAnswer(held);
    emulator.AddUnit(2, UnitKind::CounterKeypad).QueueAnswer(Answer::Reply("B222"));

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QList<QByteArray> events;
    QByteArray secondReply;
    QTcpSocket *peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            peer->readAll();
            events.append(bus.BusInUse() ? "message during the wait" : "message while free");
            bus.RunWhenFree([&] {
                events.append("second exchange");
                EXPECT_TRUE(bus.SendCommand(2, 'Q', "0000", secondReply, hall::kCommandTimeout, 1));
            });
            emulator.ReleaseHeld();
        });
    });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(1000));
    // The message goes out once the first exchange has started waiting.
    QTimer::singleShot(20ms, &client, [&] { client.write("O1||"); });

    QByteArray firstReply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", firstReply, 5s, 1));
    events.append("first exchange returned");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.PendingWork() == 0; }, 2000));

    EXPECT_EQ(events, (QList<QByteArray>{"message during the wait", "first exchange returned",
                                         "second exchange"}));
    EXPECT_EQ(firstReply.mid(5, 5), "QA111");
    EXPECT_EQ(secondReply.mid(1, 1), "2");
    EXPECT_EQ(secondReply.mid(5, 5), "QB222");
    ASSERT_EQ(emulator.Frames().size(), 2);
    EXPECT_EQ(emulator.Frames().at(0).at(1), '1');
    EXPECT_EQ(emulator.Frames().at(1).at(1), '2');
    EXPECT_EQ(AcksAfterSettling(2), 2);
}

TEST_F(BusOverPty, UnitSwitchedOffGivesFalseAndAnotherPortOpens)
{
    emulator.AddUnit(1, UnitKind::CounterKeypad).SetResponder([](const auto &) {
        return Answer::Silent();
    });
    QSignalSpy lost(&port, &hall::BusLink::LinkLost);
    QTimer::singleShot(30ms, &emulator, [&] { emulator.SwitchOff(); });
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray reply;
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, 5s, 3));
    EXPECT_LT(elapsed.elapsed(), 2000);
    EXPECT_TRUE(lost.count() == 1 || lost.wait(2000));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.ReopenPending());
    EXPECT_FALSE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));

    BusEmulator fresh;
    fresh.AddUnit(1, UnitKind::CounterKeypad).QueueAnswer(Answer::Reply("0.00"));
    ASSERT_TRUE(port.OpenPort({fresh.DevicePath(), "9600"}));
    EXPECT_FALSE(port.ReopenPending());
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(reply.mid(5, 5), "Q0.00");
    EXPECT_EQ(bus.SequenceTable(1), 2); // one failed attempt, one answered
}

TEST_F(BusOverPty, ReopenPortKeepsTheSettings)
{
    emulator.AddUnit(1, UnitKind::CounterKeypad).QueueAnswer(Answer::Reply("0.00"));
    EXPECT_TRUE(port.ReopenPort());
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
}

TEST(BusPortOpen, PortThatCannotBeOpenedGivesTheMessage)
{
    const hall::CommSettings refused[] = {
        {"/dev/pts/999999", "9600"}, // no such device
        {"LPT1", "9600"},            // not a port name
        {"", "9600"},                // no name at all
    };
    for (const auto &settings : refused) {
        SCOPED_TRACE(settings.Device.constData());
        BusPort port;
        EXPECT_FALSE(port.OpenPort(settings));
        EXPECT_FALSE(port.PortOpenOk());
        EXPECT_EQ(port.LastErrorText(), QStringLiteral("COM port used by another program!"));
    }
}

TEST(BusPortOpen, PortHeldByAnotherProgramIsRefused)
{
    BusEmulator emulator;
    BusPort holder;
    ASSERT_TRUE(holder.OpenPort({emulator.DevicePath(), "9600"}));
    BusPort second;
    EXPECT_FALSE(second.OpenPort({emulator.DevicePath(), "9600"}));
    EXPECT_EQ(second.LastError(), hall::BusError::PortInUse);
}

// A lock file for the number of a pty just opened is left over from an earlier pty of that
// number; when a live process of the same name has taken the writer's PID it looks held
// (here: held by this process) and the open fails, as it did for the engine fixtures on a
// busy machine. The test lines clear it when they open their pty.
TEST(BusPortOpen, ALockLeftForAReusedPtyNumberIsCleared)
{
    BusEmulator emulator;
    const QString path = hall::test::SerialLockPath(emulator.DevicePath());
    ASSERT_FALSE(path.isEmpty());
    QLockFile left(path);
    ASSERT_TRUE(left.tryLock());
    BusPort port;
    EXPECT_FALSE(port.OpenPort({emulator.DevicePath(), "9600"}));
    EXPECT_TRUE(hall::test::ClearSerialLock(emulator.DevicePath()));
    EXPECT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    port.ClosePort();
}

TEST(BusPortOpen, BadSpeedClosesThePortAndKeepsPortOpenOk)
{
    BusEmulator emulator;
    BusPort port;
    ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    EXPECT_FALSE(port.OpenPort({emulator.DevicePath(), "fast"}));
    EXPECT_TRUE(port.PortOpenOk());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastError(), hall::BusError::BadSpeed);
    EXPECT_EQ(port.LastErrorText(), QStringLiteral("Invalid baud rate: fast"));
    // The main loop's reopen does not guess a speed either.
    EXPECT_FALSE(port.ReopenPort());
    EXPECT_FALSE(port.IsOpen());
}

TEST(BusPortOpen, EmptyNameLeavesThePortAsItIs)
{
    BusEmulator emulator;
    emulator.AddUnit(1, UnitKind::CounterKeypad).QueueAnswer(Answer::Reply("0.00"));
    BusPort port;
    Bus bus{port};
    ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    EXPECT_TRUE(port.OpenPort({"", ""}));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.PortOpenOk());
    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, kShort, 1));
    EXPECT_EQ(port.Settings().Device, emulator.DevicePath());
}
