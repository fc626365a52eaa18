// The log limiter: one line per interval, the rest counted and written with the next line
// or by a flush.
#include "engine/shared/loglimiter.h"

#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::LogLimiter;
using hall::test::FakeClock;
using hall::test::LogCapture;
using namespace std::chrono_literals;

TEST(LogLimiter, HeldBackLinesAreCountedAndFlushedOnce)
{
    FakeClock clock;
    LogCapture log(clock);
    LogLimiter limiter("Frames dropped", clock, 60s);
    EXPECT_EQ(limiter.UntilNextLine(), 0ms);
    EXPECT_TRUE(limiter.Add("first"));
    clock.Advance(10s);
    EXPECT_FALSE(limiter.Add("second"));
    EXPECT_FALSE(limiter.Add("third"));
    EXPECT_EQ(limiter.HeldBack(), 2);
    EXPECT_EQ(limiter.UntilNextLine(), 50s);
    clock.Advance(50s);
    limiter.Flush();
    limiter.Flush(); // nothing more to tell
    EXPECT_EQ(log.Lines(),
              (QList<QByteArray>{"first", "Frames dropped: 2 more since the last line"}));
    // The flush was a line: the next one waits its interval again.
    EXPECT_FALSE(limiter.Add("fourth"));
    clock.Advance(60s);
    EXPECT_TRUE(limiter.Add("fifth"));
    EXPECT_EQ(log.Lines().last(), "fifth (1 more since the last line)");
}
