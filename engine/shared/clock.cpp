// Time of day and monotonic time.
#include "engine/shared/clock.h"

#include <algorithm>
#include <ctime>

namespace hall {

float Clock::SecondsOfDay() const
{
    return SecondsOfDayAt(MSecsOfDay());
}

float Clock::SecondsOfDayAt(int msecsSinceStartOfDay)
{
    return static_cast<float>(msecsSinceStartOfDay) / 1000.0f;
}

int Clock::Weekday() const
{
    return WeekdayOf(Now().date());
}

int Clock::WeekdayOf(const QDate &date)
{
    return date.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
}

QDateTime SystemClock::Now() const
{
    return QDateTime::currentDateTime();
}

int SystemClock::MSecsOfDay() const
{
    timespec now{};
    tm local{};
    // localtime_r, unlike localtime() and Qt's conversions, does not call tzset(): it uses
    // the zone as loaded, daylight saving time included.
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || !::localtime_r(&now.tv_sec, &local))
        return Now().time().msecsSinceStartOfDay();
    // A leap second (tm_sec 60) stays in the minute, as QTime cannot hold it.
    const int seconds = (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
    return seconds * 1000 + static_cast<int>(now.tv_nsec / 1'000'000);
}

std::chrono::milliseconds SystemClock::Elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

Clock &DefaultClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace hall
