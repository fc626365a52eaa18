// The date and time the units are set to, as the diagnostics window and its control send
// it (seven characters: hour, minute, second, year - 2000, month, day, weekday with Sunday
// 1, each the value + 48), from one reading of the clock.
#pragma once

#include <QByteArray>

namespace hall {

class Clock;

QByteArray DiagClock7(const Clock &clock);

} // namespace hall
