// The units' date and time record.
#include "engine/bus/unitclock.h"

#include "engine/shared/clock.h"

#include <QDateTime>

namespace hall {

namespace {

constexpr int kYearBase = 2000;
constexpr int kFieldBase = '0'; // each field is the character value + 48

char Field(int value)
{
    // For example, hour 13 becomes character 61 and minute 5 becomes '5'.
    return static_cast<char>(value + kFieldBase);
}

} // namespace

QByteArray clock7(const QDateTime &now)
{
    // Date and time both come from the one `now`, so all seven fields describe the same instant.
    const QDate date = now.date();
    const QTime time = now.time();
    QByteArray text;
    text.reserve(kClock7Size);
    text.append(Field(time.hour()));
    text.append(Field(time.minute()));
    text.append(Field(time.second()));
    // Subtracting 2000 keeps the year field at or below 127 up to 2079.
    text.append(Field(date.year() - kYearBase));
    text.append(Field(date.month()));
    text.append(Field(date.day()));
    // WeekdayOf's value is shifted up by one before the + 48 is added.
    text.append(Field(Clock::WeekdayOf(date) + 1));
    return text;
}

QByteArray clock7(const Clock &clock)
{
    // The clock is read exactly once.
    return clock7(clock.Now());
}

} // namespace hall
