// The one source of time. Time of day (and the date) for everything the hall compares
// with the wall clock; monotonic time for every duration, so no wait ever depends on the
// seconds-since-midnight value that falls back to 0 at midnight.
#pragma once

#include <QDate>
#include <QDateTime>

#include <chrono>

namespace hall {

class Clock
{
public:
    virtual ~Clock() = default;

    // Local date and time of day.
    virtual QDateTime Now() const = 0;
    // Monotonic time since an arbitrary start; only differences mean anything.
    virtual std::chrono::milliseconds Elapsed() const = 0;
    // Local milliseconds since midnight: Now()'s time of day, which the main loop's passes
    // read many times each; a clock may read it more cheaply than a whole date and time.
    virtual int MSecsOfDay() const { return Now().time().msecsSinceStartOfDay(); }

    QDate Today() const { return Now().date(); }
    // Seconds since midnight in single precision, as ticket times and poll spacing use.
    float SecondsOfDay() const;
    // The same value for a time of day given in milliseconds since midnight.
    static float SecondsOfDayAt(int msecsSinceStartOfDay);
    // 0 = Sunday .. 6 = Saturday, the index the schedule keys use.
    int Weekday() const;
    // The same index for a date already read from the clock.
    static int WeekdayOf(const QDate &date);
};

// The real clock: QDateTime::currentDateTime() and std::chrono::steady_clock. Each
// currentDateTime() has the C library look at the time zone again (with TZ unset, a stat
// of /etc/localtime); MSecsOfDay converts with the zone the library last loaded instead,
// so the hall's passes cost no system call. The zone is loaded again at every Now() (a
// log line, a ticket event), so a change of zone is taken up there, and at a restart.
class SystemClock final : public Clock
{
public:
    QDateTime Now() const override;
    std::chrono::milliseconds Elapsed() const override;
    int MSecsOfDay() const override;
};

// The process-wide real clock, for code that is handed no other.
Clock &DefaultClock();

} // namespace hall
