// Time of day and monotonic time.
#include "engine/shared/clock.h"

namespace hall {

float Clock::SecondsOfDay() const
{
    return SecondsOfDayAt(Now().time().msecsSinceStartOfDay());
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
