// The clock's derived values, on the fake clock the other tests use; the system clock's
// time of day in a zone set for the test.
#include "tests/support/fakeclock.h"

#include <QByteArray>
#include <QTimeZone>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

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

namespace {

constexpr int kMsecsPerDay = 24 * 3600 * 1000;

// The process's zone set through TZ for one test, and the one before it given back.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ"))
    {
        m_before = qgetenv("TZ");
        Set(zone);
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A new zone as a changed system would have it; the C library loads it at its next
    // tzset(), which Qt's local conversions call.
    static void Change(const char *zone) { qputenv("TZ", zone); }
    static void Set(const char *zone)
    {
        Change(zone);
        tzset();
    }

private:
    bool m_had;
    QByteArray m_before;
};

// How far `msecs` of the day is from UTC's time of day now moved by `offsetSeconds`, across
// midnight either way.
int FromUtcPlus(int msecs, int offsetSeconds)
{
    const int expected =
        (QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay() + offsetSeconds * 1000) %
        kMsecsPerDay;
    const int apart = std::abs(msecs - (expected + kMsecsPerDay) % kMsecsPerDay);
    return std::min(apart, kMsecsPerDay - apart);
}

// Readings a moment apart: far less than the half hour that tells the zones below apart.
constexpr int kSameMoment = 60 * 1000;

} // namespace

// The system clock's time of day is that of the zone, with its daylight saving time as on
// today's date, and the same as Now()'s: zones a whole, half and quarter hour from UTC, two
// of them with daylight saving time in one half of the year and two in the other.
TEST(SystemClock, TheTimeOfDayIsTheZonesAsNowHasIt)
{
    for (const char *zone : {"Asia/Ho_Chi_Minh", "Europe/Berlin", "America/St_Johns",
                             "Australia/Lord_Howe", "Asia/Kathmandu", "Pacific/Chatham"}) {
        SCOPED_TRACE(zone);
        const ZoneScope scope(zone);
        const hall::SystemClock clock;
        // Without the zone's data every case would read UTC and pass.
        ASSERT_TRUE(QTimeZone(zone).isValid());
        const int offset = QTimeZone(zone).offsetFromUtc(QDateTime::currentDateTimeUtc());
        EXPECT_LT(FromUtcPlus(clock.MSecsOfDay(), offset), kSameMoment);
        EXPECT_LT(FromUtcPlus(static_cast<int>(clock.SecondsOfDay() * 1000.0f), offset),
                  kSameMoment);
        EXPECT_LT(FromUtcPlus(clock.Now().time().msecsSinceStartOfDay(), offset), kSameMoment);
    }
}

// The passes read the time of day thousands of times a second. Each reading that looked
// at the zone again was a stat of /etc/localtime: a reading of the time of day uses the
// zone as loaded, and a change of zone is taken up by the next Now() (a log line, a ticket
// event).
TEST(SystemClock, TheTimeOfDayDoesNotLoadTheZoneAgain)
{
    const ZoneScope scope("Asia/Ho_Chi_Minh"); // UTC+7
    const hall::SystemClock clock;
    constexpr int kHoChiMinh = 7 * 3600;
    constexpr int kBogota = -5 * 3600;
    EXPECT_LT(FromUtcPlus(static_cast<int>(clock.SecondsOfDay() * 1000.0f), kHoChiMinh),
              kSameMoment);
    ZoneScope::Change("America/Bogota"); // UTC-5, no daylight saving time
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(FromUtcPlus(static_cast<int>(clock.SecondsOfDay() * 1000.0f), kHoChiMinh),
                  kSameMoment);
    EXPECT_LT(FromUtcPlus(clock.Now().time().msecsSinceStartOfDay(), kBogota), kSameMoment);
    EXPECT_LT(FromUtcPlus(static_cast<int>(clock.SecondsOfDay() * 1000.0f), kBogota), kSameMoment);
}
