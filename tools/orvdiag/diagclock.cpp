// The units' date and time for the diagnostics program.
#include "tools/orvdiag/diagclock.h"

#include "engine/shared/clock.h"

#include <QDateTime>

namespace hall {

namespace {

constexpr int kYearBase = 2000;
constexpr int kFieldBase = '0'; // each field is the character value + 48

char Field(int value)
{
    return static_cast<char>(value + kFieldBase);
}

} // namespace

QByteArray DiagClock7(const Clock &clock)
{
    const QDateTime now = clock.Now();
    const QDate date = now.date();
    const QTime time = now.time();
    QByteArray text;
    text.append(Field(time.hour()));
    text.append(Field(time.minute()));
    text.append(Field(time.second()));
    text.append(Field(date.year() - kYearBase));
    text.append(Field(date.month()));
    text.append(Field(date.day()));
    text.append(Field(date.dayOfWeek() % 7 + 1)); // Qt counts Monday 1 .. Sunday 7
    return text;
}

} // namespace hall
