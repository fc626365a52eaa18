// The date and time as the units are set to it: clock7, seven characters each the value
// + 48 (hour, minute, second, year - 2000, month, day of month, weekday with Sunday 1).
#pragma once

#include <QByteArray>

class QDateTime;

namespace hall {

class Clock;

inline constexpr int kClock7Size = 7;

// Every field from one reading of the clock: fields read one by one could straddle a
// second, a midnight or the end of a month.
QByteArray clock7(const QDateTime &now);
QByteArray clock7(const Clock &clock);

} // namespace hall
