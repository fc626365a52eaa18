// The paced send over a pseudo-terminal with the printer's end in the test: XOFF stops it,
// XON lets the rest go, every byte arrives once and in order; the printer's bytes are
// logged; a stop, a closed port or a vanished line end a send.
#include "tools/pimbrel/logosender.h"

#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/tools/pimbrel/printerend.h"
#include "tools/pimbrel/printerport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using hall::LogoSender;
using hall::PrinterPort;
using hall::test::FakeClock;
using hall::test::PrinterEnd;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 10'000; // ms: a deadline, not a timing margin

QByteArray Block(qsizetype size)
{
    QByteArray block(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        block[i] = char(i * 7 + 3);
    return block;
}

class LogoSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(printer.line.IsOpen());
        ASSERT_TRUE(port.Open(printer.line.DevicePath()));
        QObject::connect(&sender, &LogoSender::Received,
                         [this](const QString &line) { lines.append(line); });
    }

    // A byte from the printer, and the program's log line for it: one round trip, after
    // which every byte the program handed over before it has reached the printer.
    void RoundTrip(char byte, const QString &line)
    {
        const qsizetype before = lines.size();
        printer.line.Write(QByteArray(1, byte));
        ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() > before; }, kWait));
        EXPECT_EQ(lines.last(), line);
    }

    PrinterEnd printer;
    FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9))};
    PrinterPort port;
    LogoSender sender{port, clock};
    QStringList lines;
};

} // namespace

TEST_F(LogoSenderTest, XoffStopsTheSendAndXonLetsTheRestGo)
{
    const QByteArray block = Block(735);
    printer.xoffAfter = 100;
    QSignalSpy xon(&sender, &LogoSender::XonChanged);
    QSignalSpy finished(&sender, &LogoSender::Finished);
    sender.Send(block);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sender.XonFlag(); }, kWait));
    EXPECT_TRUE(sender.Sending());
    ASSERT_EQ(xon.size(), 1);
    EXPECT_FALSE(xon.at(0).at(0).toBool());
    EXPECT_EQ(lines, QStringList{u"XOFF:2026-12-13 08:05:09"_s});

    // Stopped: two round trips later nothing more has come.
    RoundTrip('\x1b', u"1B"_s);
    const qsizetype stopped = printer.received.size();
    RoundTrip('\x0a', u"A"_s);
    EXPECT_EQ(printer.received.size(), stopped);
    EXPECT_GE(stopped, 100);
    EXPECT_LT(stopped, 200);
    EXPECT_TRUE(finished.isEmpty());

    clock.Advance(std::chrono::seconds(2));
    printer.line.Write("\x11");
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(sender.XonFlag());
    EXPECT_EQ(lines.last(), u"XON:2026-12-13 08:05:11"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.received.size() >= block.size(); }, kWait));
    EXPECT_EQ(printer.received, block);
}

TEST_F(LogoSenderTest, ProgressCountsWhatTheDriverTook)
{
    const QByteArray block = Block(50);
    QSignalSpy progress(&sender, &LogoSender::Progress);
    QSignalSpy finished(&sender, &LogoSender::Finished);
    sender.Send(block);
    ASSERT_TRUE(finished.wait(kWait));
    ASSERT_EQ(progress.size(), 51); // 0, then after every byte
    for (int i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress.at(i).at(0).value<qsizetype>(), i);
        EXPECT_EQ(progress.at(i).at(1).value<qsizetype>(), 50);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.received.size() == 50; }, kWait));
    EXPECT_EQ(printer.received, block);
}

TEST_F(LogoSenderTest, AStopWhileWaitingForXonEndsTheSend)
{
    printer.xoffAfter = 10;
    QSignalSpy finished(&sender, &LogoSender::Finished);
    sender.Send(Block(300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sender.XonFlag(); }, kWait));
    sender.Stop();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(sender.Sending());

    RoundTrip('\x11', u"XON:2026-12-13 08:05:09"_s);
    const qsizetype stopped = printer.received.size();
    RoundTrip('\x1b', u"1B"_s);
    EXPECT_EQ(printer.received.size(), stopped);
    EXPECT_LT(stopped, 300);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(LogoSenderTest, AClosedPortOrAVanishedLineEndsTheSend)
{
    QSignalSpy finished(&sender, &LogoSender::Finished);
    port.Close();
    sender.Send(Block(10));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());

    ASSERT_TRUE(port.Open(printer.line.DevicePath()));
    printer.xoffAfter = 5;
    QSignalSpy lost(&port, &PrinterPort::LineLost);
    sender.Send(Block(100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sender.XonFlag(); }, kWait));
    printer.line.Close();
    ASSERT_TRUE(lost.wait(kWait));
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(finished.size(), 2);
    EXPECT_FALSE(finished.at(1).at(0).toBool());
}

TEST_F(LogoSenderTest, AnEmptyBlockSendsNothing)
{
    QSignalSpy finished(&sender, &LogoSender::Finished);
    sender.Send({});
    EXPECT_FALSE(sender.Sending());
    EXPECT_TRUE(finished.isEmpty());
    RoundTrip('\x1b', u"1B"_s);
    EXPECT_TRUE(printer.received.isEmpty());
}
