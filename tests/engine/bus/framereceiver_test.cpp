// The receive state machine: noise, control bytes, restarts, bad sums, split chunks, caps.
#include "engine/bus/framereceiver.h"

#include "tests/support/frames.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::FrameReceiver;
using hall::test::Framed;
using hall::test::Stx;

namespace {

// One good frame, from STX to ETX, which the tests read whole, in pieces, or damaged.
const QByteArray kGood = Framed("P10AQ1000/0000F5");

class FrameReceiverTest : public ::testing::Test
{
protected:
    FrameReceiverTest()
    {
        // Each drop becomes "reason count" text, so a test can compare the whole list of reports.
        // The count is the number of bytes thrown away.
        receiver.SetReporter([this](qsizetype dropped, const char *reason, const QByteArray &) {
            reports.append(QByteArray(reason) + ' ' + QByteArray::number(dropped));
        });
    }

    FrameReceiver receiver;
    QList<QByteArray> reports;
};

// Adding one to a single byte is enough to break the sum, whether that byte is data or a checksum
// digit.
QByteArray CorruptByte(QByteArray frame, qsizetype at)
{
    frame[at] = static_cast<char>(frame.at(at) + 1);
    return frame;
}

} // namespace

TEST_F(FrameReceiverTest, ReadsAWholeFrameAndHoldsIt)
{
    // Feed returns the frames this chunk completed and also holds the last one until TakeFrame
    // empties the buffer.
    EXPECT_EQ(receiver.Feed(kGood), QList<QByteArray>{kGood});
    EXPECT_TRUE(receiver.FrameReceived());
    EXPECT_FALSE(receiver.InFrame());
    EXPECT_EQ(receiver.ReceiveBuffer(), kGood);
    EXPECT_EQ(receiver.TakeFrame(), kGood);
    EXPECT_FALSE(receiver.FrameReceived());
    EXPECT_TRUE(receiver.ReceiveBuffer().isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(FrameReceiverTest, NoiseBeforeStxIsDropped)
{
    EXPECT_EQ(receiver.Feed("zz\x01\xff" + kGood), QList<QByteArray>{kGood});
}

TEST_F(FrameReceiverTest, AckAndEotAreNeverStored)
{
    // Inside the frame as well as outside it; the ACK is noted.
    QByteArray noisy = kGood;
    // Index 5 is inside the header, just before the letter Q, so the ACK and EOT fall within the
    // frame.
    noisy.insert(5, "\x06\x04");
    EXPECT_EQ(receiver.Feed("\x04" + noisy), QList<QByteArray>{kGood});
    EXPECT_TRUE(receiver.AckReceived());
    EXPECT_EQ(receiver.AckCount(), 1);
}

TEST_F(FrameReceiverTest, SecondStxRestartsTheFrame)
{
    EXPECT_EQ(receiver.Feed("\x02P10AQ10" + kGood), QList<QByteArray>{kGood});
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(FrameReceiverTest, BadChecksumDropsTheFrameAndReportsIt)
{
    EXPECT_TRUE(receiver.Feed(CorruptByte(kGood, kGood.size() - 2)).isEmpty());
    EXPECT_FALSE(receiver.FrameReceived());
    EXPECT_TRUE(receiver.ReceiveBuffer().isEmpty());
    // 18 is the whole frame, STX plus 16 characters plus ETX, all of it dropped.
    EXPECT_EQ(reports, QList<QByteArray>{"checksum mismatch 18"});
    // A damaged data byte is caught the same way, and the next frame reads.
    EXPECT_EQ(receiver.Feed(CorruptByte(kGood, 8) + kGood), QList<QByteArray>{kGood});
}

TEST_F(FrameReceiverTest, FrameSplitAcrossChunks)
{
    QList<QByteArray> frames;
    // Feeding one byte at a time shows that the receiver's state carries across Feed calls.
    for (char c : kGood)
        frames += receiver.Feed(QByteArray(1, c));
    EXPECT_EQ(frames, QList<QByteArray>{kGood});
}

TEST_F(FrameReceiverTest, StrayEtxAfterAGoodFrameKeepsIt)
{
    // An ETX that arrives after a frame is complete does not empty the held frame.
    receiver.Feed(kGood + "\x03");
    EXPECT_TRUE(receiver.FrameReceived());
    EXPECT_EQ(receiver.TakeFrame(), kGood);
}

TEST_F(FrameReceiverTest, NextStxEmptiesAnUntakenFrame)
{
    // A new STX throws away a frame that has not been taken, so the caller must call TakeFrame
    // before the next frame starts.
    receiver.Feed(kGood + Stx("12"));
    EXPECT_FALSE(receiver.FrameReceived());
    EXPECT_EQ(receiver.ReceiveBuffer(), Stx("12"));
    EXPECT_TRUE(receiver.InFrame());
}

TEST_F(FrameReceiverTest, EndlessFrameIsCappedAndReportedOnce)
{
    receiver.Feed("\x02");
    for (int i = 0; i < 100; ++i)
        receiver.Feed(QByteArray(1000, 'A'));
    // The buffer stops at the cap, and the too-long report comes once for the whole 100 000 bytes,
    // not once per chunk.
    EXPECT_LE(receiver.ReceiveBuffer().size(), hall::kMaxFrameBytes);
    EXPECT_EQ(reports, QList<QByteArray>{"frame too long 4096"});
    // Its ETX ends it without a frame; the next frame reads.
    EXPECT_TRUE(receiver.Feed("00\x03").isEmpty());
    EXPECT_EQ(receiver.Feed(kGood), QList<QByteArray>{kGood});
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(FrameReceiverTest, SoftResetClearsEverything)
{
    // The new STX empties the held frame, so the reset meets a frame in progress and a noted ACK
    // and must clear both.
    receiver.Feed(kGood + Stx("1\x06"));
    receiver.TransacSoftReset();
    EXPECT_FALSE(receiver.AckReceived());
    EXPECT_FALSE(receiver.InFrame());
    EXPECT_FALSE(receiver.FrameReceived());
    EXPECT_TRUE(receiver.ReceiveBuffer().isEmpty());
}
