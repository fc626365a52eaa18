// The diagnostics program's bus control against emulated units over a pseudo-terminal:
// frames, retries of the same frame, sequence digits, broadcasts, a looped-back line,
// answers that must not end a wait, the port, and the waits themselves.
#include "tools/orvdiag/qcomm.h"

#include "tests/support/busemulator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/frames.h"
#include "tests/support/printers.h"
#include "tests/support/waitbreach.h"
#include "tests/tools/orvdiag/commline.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using hall::QComm;
using hall::QCommSettings;
using hall::test::Answer;
using hall::test::BusEmulator;
using hall::test::FakeClock;
using hall::test::Framed;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

using hall::test::kQuickReplyWait;
using hall::test::OpenOnEmulator;

// These are the test line's settings with its short reply wait; errorRetry sets how many times one
// call sends the same frame.
QCommSettings Quick(int16_t errorRetry = 1)
{
    return hall::test::QuickCommSettings(errorRetry);
}

// This answer goes out as these exact bytes, so a test can hand the control broken or foreign
// frames.
Answer RawAnswer(QByteArray bytes)
{
    Answer answer;
    answer.kind = Answer::Kind::Raw;
    answer.data = std::move(bytes);
    return answer;
}

class QCommTest : public ::testing::Test
{
protected:
    // A control on the emulator's line at 9600, opened.
    QComm &Open(const QCommSettings &settings = Quick())
    {
        // Each call replaces any earlier control, and the new control must open on the emulator's
        // line.
        comm = std::make_unique<QComm>(clock, settings);
        EXPECT_TRUE(OpenOnEmulator(*comm, emulator));
        return *comm;
    }
    // What unit `address` answers every command with: its letter and `data`.
    void Answering(int address, QByteArray data = {})
    {
        emulator.AddUnit(address, UnitKind::CounterKeypad).SetResponder([data](const auto &) {
            return Answer::Reply(data);
        });
    }
    void Silent(int address)
    {
        emulator.AddUnit(address, UnitKind::CounterKeypad).SetResponder([](const auto &) {
            return Answer::Silent();
        });
    }
    // Lets the bytes of a send without a wait reach the emulator.
    void WaitForFrames(qsizetype count)
    {
        // Frames() keeps every frame of the test, so count is the running total rather than the
        // number from one send.
        EXPECT_TRUE(QTest::qWaitFor([&] { return emulator.Frames().size() >= count; }, 2000));
    }

    BusEmulator emulator;
    FakeClock clock;
    std::unique_ptr<QComm> comm;
};

} // namespace

TEST_F(QCommTest, FramesAreBuiltAsTheUnitsReadThem)
{
    QComm &c = Open();
    struct Case
    {
        const char *name;
        int address;
        char letter;
        QByteArray data;
        QByteArray expected;
    };
    // A frame reads STX, address + 48, the sequence digit, two hex digits for the letter plus data
    // count, the letter, the data, two checksum digits and ETX. For example, "0012" makes 1 + 4 =
    // 05, and 255 bytes make 256, written 00.
    const Case cases[] = {
        {"no data", 5, 'P', "", Framed("5001P18")},
        {"data as it stands", 5, 'H', "0012", Framed("5005H0012D7")},
        // Only the last two hex digits of 255 + 1 remain.
        {"255 data bytes", 5, 'I', QByteArray(255, 'A'),
         hall::test::Stx("5000I") + QByteArray(255, 'A') + "CF\x03"},
        {"the broadcast address with a digit", 127, 'U', "900J<72",
         Framed("\xaf"
                "008U900J<7226")},
    };
    // Frames from earlier cases stay on the emulator, so the expected count grows by one per case.
    qsizetype sent = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(c.SendCommandU(k.address, k.letter, k.data));
        WaitForFrames(++sent);
        ASSERT_EQ(emulator.Frames().size(), sent);
        EXPECT_EQ(emulator.Frames().last(), k.expected);
    }
    EXPECT_EQ(c.SequenceTable(5), 0) << "SendCommandU never advances the digit";
}

TEST_F(QCommTest, BroadcastGoesOutOnceWithStarWithoutWaiting)
{
    QCommSettings settings;
    // A 10 s reply wait would show up in the elapsed time if the broadcast waited for an answer.
    settings.ReplyWait = 10s;
    QComm &c = Open(settings);
    QElapsedTimer timer;
    timer.start();
    QByteArray reply = "untouched";
    EXPECT_TRUE(c.SendCommand(127, 'U', "900J<72", reply));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(reply, "untouched");
    EXPECT_EQ(c.SequenceTable(127), 0);
    WaitForFrames(1);
    // The broadcast carries '*' where the digit goes, so its checksum differs from the
    // SendCommandU frame to 127 above, and the digit kept for 127 stays 0.
    EXPECT_EQ(emulator.Frames(), QList<QByteArray>{Framed("\xaf*08U900J<7220")});
}

TEST_F(QCommTest, SilentUnitGetsTheSameFrameErrorRetryTimes)
{
    Silent(5);
    QComm &c = Open(Quick(3));
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    EXPECT_FALSE(c.SendCommand(5, 'P', {}, reply));
    // With ErrorRetry 3, the call waits out three reply waits, less 5 ms of slack, and sends the
    // same frame with the same digit each time.
    EXPECT_GE(timer.elapsed(), 3 * kQuickReplyWait.count() - 5);
    EXPECT_EQ(emulator.Frames(), QList<QByteArray>(3, Framed("5001P18")));
    EXPECT_FALSE(c.Busy());

    // The call is over: the next one carries the next digit.
    EXPECT_FALSE(c.SendCommand(5, 'P', {}, reply));
    // There are six frames, three from each call. The second call's frames carry digit '1', so the
    // digit advances per call and not per retry.
    ASSERT_EQ(emulator.Frames().size(), 6);
    EXPECT_EQ(emulator.Frames().last().at(2), '1');
}

TEST_F(QCommTest, SequenceDigitRunsZeroToNineAndWraps)
{
    Answering(5);
    QComm &c = Open();
    QByteArray digits;
    // Eleven answered calls run the digit 0 through 9 and back to 0.
    for (int call = 0; call < 11; ++call) {
        QByteArray reply;
        ASSERT_TRUE(c.SendCommand(5, 'P', {}, reply));
        digits.append(emulator.Frames().last().at(2));
    }
    EXPECT_EQ(digits, "01234567890");
    // An answered call acknowledges the answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return emulator.AckCount() == 11; }, 2000));
}

TEST_F(QCommTest, OpeningResetsTheLowAddressesOnly)
{
    Answering(5);
    Answering(40);
    QComm &c = Open();
    QByteArray reply;
    ASSERT_TRUE(c.SendCommand(5, 'P', {}, reply));
    ASSERT_TRUE(c.SendCommand(40, 'P', {}, reply));
    // After one answered call each, addresses 5 and 40 both stand at 1; reopening puts 5 back to 0
    // and leaves 40 at 1.
    ASSERT_TRUE(c.VCommOpen());
    EXPECT_EQ(c.SequenceTable(5), 0);
    EXPECT_EQ(c.SequenceTable(40), 1);
}

TEST_F(QCommTest, LoopedBackLineIsToldFromAnAnswer)
{
    struct Case
    {
        const char *name;
        bool echo;
        bool unit;
        int16_t expected;
    };
    const Case cases[] = {
        {"the line echoes", true, false, QComm::kLoopedBack},
        {"the unit answers", false, true, QComm::kAnswered},
        {"nothing comes back", false, false, QComm::kNoAnswer},
    };
    // Each case builds its own line so that echo and units do not carry over. SendCommandX returns
    // one of three codes rather than a bool.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        BusEmulator line;
        line.SetEcho(k.echo);
        if (k.unit)
            line.AddUnit(5, UnitKind::CounterKeypad).SetResponder([](const auto &) {
                return Answer::Reply("0.0000");
            });
        QComm c(clock, Quick());
        ASSERT_TRUE(OpenOnEmulator(c, line));
        QByteArray reply;
        EXPECT_EQ(c.SendCommandX(5, 'P', "!Loop!", reply), k.expected);
    }

    // SendCommand takes the echo for an answer: the frame comes back as the reply.
    emulator.SetEcho(true);
    QComm &c = Open();
    QByteArray reply;
    // The echoed frame carries unit 5's address and letter P, so it passes as unit 5's reply.
    EXPECT_TRUE(c.SendCommand(5, 'P', {}, reply));
    EXPECT_EQ(reply, Framed("5001P18"));
}

TEST_F(QCommTest, OnlyAGoodFrameFromTheAskedUnitEndsTheWait)
{
    const QByteArray good = Framed("5001P18");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool taken;
    };
    // Only the first case ends the wait. Another unit's address, a checksum one digit off, bytes
    // with no STX, and a good frame followed by a new STX all leave SendCommand false, with an
    // empty reply and no ACK.
    const Case cases[] = {
        {"a good frame", good, true},
        {"another unit's frame", Framed("6001P19"), false},
        {"a bad checksum", Framed("5001P19"), false},
        {"bytes outside a frame", "5001P18\x03", false},
        {"a new STX before the frame was taken", good + "\x02", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        BusEmulator line;
        line.AddUnit(5, UnitKind::CounterKeypad).QueueAnswer(RawAnswer(k.bytes));
        QComm c(clock, Quick());
        ASSERT_TRUE(OpenOnEmulator(c, line));
        QByteArray reply;
        EXPECT_EQ(c.SendCommand(5, 'P', {}, reply), k.taken);
        EXPECT_EQ(reply, k.taken ? good : QByteArray());
        // An ACK goes out only for a frame taken, and it can reach the emulator after SendCommand
        // returns, hence the wait.
        if (k.taken)
            EXPECT_TRUE(QTest::qWaitFor([&] { return line.AckCount() == 1; }, 2000));
        else
            EXPECT_EQ(line.AckCount(), 0);
    }
}

TEST_F(QCommTest, ConvenienceSendersUseTheirLetters)
{
    Answering(5);
    QComm &c = Open();
    EXPECT_TRUE(c.SendData(5, "0012"));
    EXPECT_TRUE(c.SendRealTime(5));
    EXPECT_TRUE(c.CheckItem(5));
    // Answering(5) makes each of the three calls succeed, and the unit keeps the commands in the
    // order received.
    const auto &received = emulator.Unit(5)->Received();
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0].letter, 'H');
    EXPECT_EQ(received[0].data, "0012");
    // 2026-12-07 09:00:00, a Monday: each field + 48, Sunday 1.
    EXPECT_EQ(received[1].letter, 'T');
    EXPECT_EQ(received[1].data, "900J<72");
    EXPECT_EQ(received[2].letter, 'P');
    EXPECT_EQ(received[2].data, "");
}

TEST_F(QCommTest, ClosedPortSendsNothing)
{
    // Before the control is opened, every send fails and WritePort keeps nothing aside for later.
    comm = std::make_unique<QComm>(clock, Quick());
    QByteArray reply;
    EXPECT_FALSE(comm->SendCommand(5, 'P', {}, reply));
    EXPECT_EQ(comm->SendCommandX(5, 'P', {}, reply), QComm::kNoAnswer);
    EXPECT_FALSE(comm->SendCommandU(5, 'P', {}));
    comm->WritePort("\x02");
    EXPECT_FALSE(comm->RxBusy());
    // Opened afterwards, the port's first bytes are a marker: nothing was kept back and
    // nothing went out before it.
    ASSERT_TRUE(OpenOnEmulator(*comm, emulator));
    // If the six marker bytes are all the emulator received, no earlier byte went out when the
    // port opened.
    comm->WritePort("marker");
    EXPECT_TRUE(QTest::qWaitFor([&] { return emulator.ReceivedBytes().size() >= 6; }, 2000));
    EXPECT_EQ(emulator.ReceivedBytes(), "marker");
}

TEST_F(QCommTest, OpeningRaisesChangeStatusWithItsResult)
{
    QComm fails(clock);
    // Port number 250 makes the name COM250, and the speed stays the control's default of 38400.
    fails.SetPortNumber(250); // no such serial device
    QSignalSpy failed(&fails, &QComm::ChangeStatus);
    EXPECT_FALSE(fails.VCommOpen());
    ASSERT_EQ(failed.size(), 1);
    // The signal carries the port name, the speed and two flags. Both flags are false when the
    // open fails and both are true when it succeeds.
    EXPECT_EQ(failed[0], (QVariantList{QByteArray("COM250"), QByteArray("38400"), false, false}));

    QComm opens(clock);
    opens.SetDevicePath(emulator.DevicePath());
    opens.SetBaudRate("9600");
    QSignalSpy opened(&opens, &QComm::ChangeStatus);
    EXPECT_TRUE(opens.VCommOpen());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], (QVariantList{emulator.DevicePath(), QByteArray("9600"), true, true}));
    EXPECT_TRUE(opens.IsOpened());

    // A speed that is not a number opens nothing.
    opens.SetBaudRate("fast");
    // A speed that is not a number fails the open and leaves the port closed, although it was open
    // before.
    EXPECT_FALSE(opens.VCommOpen());
    EXPECT_FALSE(opens.IsOpened());
}

TEST_F(QCommTest, OpeningDropsBytesThatCameBefore)
{
    Silent(5);
    // A good answer waiting before the open would end the wait if it were kept. The open drops it,
    // so the silent unit's call fails.
    emulator.SendRaw(Framed("5001P18"));
    QComm &c = Open();
    QByteArray reply;
    EXPECT_FALSE(c.SendCommand(5, 'P', {}, reply));
}

TEST_F(QCommTest, WaitBegunBeforeMidnightEndsOnTime)
{
    Silent(5);
    // The wait starts one second before midnight on the fake clock and must still last its full 2
    // s of real time. The upper bound fails a wait that never ends.
    clock.SetNow(QDateTime(QDate(2026, 12, 7), QTime(23, 59, 59)));
    QCommSettings settings; // the control's own 2.0 s
    settings.ErrorRetry = 1;
    QComm &c = Open(settings);
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    EXPECT_FALSE(c.SendCommand(5, 'P', {}, reply));
    EXPECT_GE(timer.elapsed(), 1995);
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST_F(QCommTest, SendStartedInsideAWaitIsRefused)
{
    Answer late = Answer::Reply({});
    late.delay = 200ms;
    emulator.AddUnit(5, UnitKind::CounterKeypad).QueueAnswer(late);
    Answering(6);
    QCommSettings settings;
    settings.ReplyWait = 2s;
    QComm &c = Open(settings);
    // nested starts true, so the test also fails if the timer never fires inside the wait.
    bool nested = true;
    hall::test::WaitBreachCatcher breaches;
    // The timer fires 50 ms into the wait for unit 5, whose answer comes at 200 ms. It runs
    // because the wait processes events.
    QTimer::singleShot(50ms, [&] {
        QByteArray inner;
        nested = c.SendCommand(6, 'P', {}, inner) || c.SendCommandU(6, 'P', {});
    });
    QByteArray reply;
    EXPECT_TRUE(c.SendCommand(5, 'P', {}, reply)) << "the late answer is within the wait";
    EXPECT_FALSE(nested);
    EXPECT_TRUE(emulator.Unit(6)->Received().isEmpty());
    // Each refused nested send is reported once, two in all, and nothing reaches unit 6.
    EXPECT_EQ(breaches.Breaches(), (QList<QByteArray>(2, "QComm busy, nested send to 6 refused")));
}

TEST_F(QCommTest, LostPortEndsTheWaitAtOnce)
{
    Silent(5);
    QCommSettings settings;
    settings.ReplyWait = 10s;
    QComm &c = Open(settings);
    QSignalSpy lost(&c, &QComm::PortLost);
    // Switching the emulator off mid-wait ends the 10 s wait well before its time, closes the port
    // and raises PortLost once.
    QTimer::singleShot(50ms, [&] { emulator.SwitchOff(); });
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    EXPECT_FALSE(c.SendCommand(5, 'P', {}, reply));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(c.IsOpened());
    EXPECT_EQ(lost.size(), 1);
}

TEST_F(QCommTest, ReceivedBytesAreLoggedAndTypedBytesGoOut)
{
    Answering(5);
    QCommSettings settings = Quick();
    settings.LogData = true;
    QComm &c = Open(settings);
    QByteArray reply;
    ASSERT_TRUE(c.SendCommand(5, 'P', {}, reply));
    // The answer is logged; the frame sent and its ACK are not.
    EXPECT_EQ(c.Log().Text(), QStringLiteral("<2>5001P18<3>\r\n"));

    // Typed bytes go out as they stand, without being framed.
    c.WritePort("\x02"
                "A");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return emulator.ReceivedBytes().endsWith("\x02"
                                                     "A");
        },
        2000));

    // With logging off, the second answer adds nothing to the log.
    c.SetLogData(false);
    ASSERT_TRUE(c.SendCommand(5, 'P', {}, reply));
    EXPECT_EQ(c.Log().Text(), QStringLiteral("<2>5001P18<3>\r\n"));
}
