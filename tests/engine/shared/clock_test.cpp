// The clock's derived values, on the fake clock the other tests use.
#include "tests/support/fakeclock.h"

#include <gtest/gtest.h>

using hall::test::FakeClock;
using namespace std::chrono_literals;

TEST(Clock, SecondsOfDayAndWeekdayFollowTheTimeOfDay)
{
    FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(17, 30, 0, 500))); // a Sunday
    EXPECT_FLOAT_EQ(clock.SecondsOfDay(), 63000.5f);
    EXPECT_EQ(clock.Weekday(), 0);
    clock.SetNow(QDateTime(QDate(2026, 12, 19), QTime(0, 0))); // a Saturday
    EXPECT_EQ(clock.Weekday(), 6);
}

TEST(Clock, MonotonicTimeKeepsGoingAcrossMidnight)
{
    FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)));
    const auto before = clock.Elapsed();
    clock.Advance(2s);
    EXPECT_EQ(clock.Elapsed() - before, 2s);
    EXPECT_LT(clock.SecondsOfDay(), 2.0f); // the time of day fell back to 0
    EXPECT_EQ(clock.Today(), QDate(2026, 12, 14));
}
