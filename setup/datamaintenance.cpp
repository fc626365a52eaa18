// Checks, bounds and settings of the data maintenance window.
#include "setup/datamaintenance.h"

#include "engine/db/database.h"
#include "engine/db/sqllogin.h"
#include "engine/shared/convert.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace hall {

namespace {

// `text` is `minDigits` to `maxDigits` ASCII digits; `value` their number.
bool AsciiNumber(const QString &text, int minDigits, int maxDigits, int &value)
{
    // The length is checked first, so an empty or over-long text is refused before any digit is
    // read. With the callers' four digits at most, the number stays far inside an int.
    if (text.size() < minDigits || text.size() > maxDigits)
        return false;
    value = 0;
    for (const QChar c : text) {
        // Only ASCII '0' to '9' pass; other Unicode digits are refused. On a refusal `value` may
        // hold a partly built number, so it is read only when the result is true.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

// The midnight that ends `day`. Times are compared as ISO text on SQLite, where a
// five-digit year would sort before every stored time, so past 9999 the last
// millisecond of 9999 stands in.
QDateTime EndOfDay(const QDate &day)
{
    // 31/12/9999 plus one day falls in year 10000, so the last millisecond of 9999 is used
    // instead. 14/03/2012 ends at 15/03/2012 00:00.
    const QDate next = day.addDays(1);
    if (next.year() > 9999)
        return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    return QDateTime(next, QTime(0, 0));
}

// On failure the key and the ini file's path are logged, and the caller only sees false.
bool WriteAutoDelete(const IniFile &corsys, const QByteArray &key, const QByteArray &value)
{
    if (corsys.WriteIni("AutoDelete", key, value))
        return true;
    AddLog("Data Maintenance: cannot write [AutoDelete] " + key + " to " +
               QFile::encodeName(corsys.Path()),
           LogStyle::Error);
    return false;
}

} // namespace

bool ParseDeleteYear(const QString &text, int &year)
{
    // "0000" passes the digit check as 0 and is refused here, which leaves 0001 to 9999.
    return AsciiNumber(text, 4, 4, year) && year >= 1;
}

QString YearQuestion(const QString &year)
{
    return QStringLiteral("Are you sure you want to delete all data from year ") + year +
           QStringLiteral(" backwards?");
}

bool ParseDayText(const QString &text, QDate &day)
{
    // Trimming comes before the split, so only blanks around the whole text are ignored; a blank
    // inside a part makes AsciiNumber refuse it. "1/2/2012" gives day 1, month 2.
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    int d = 0;
    int m = 0;
    int y = 0;
    if (parts.size() != 3 || !AsciiNumber(parts[0], 1, 2, d) || !AsciiNumber(parts[1], 1, 2, m) ||
        !AsciiNumber(parts[2], 4, 4, y))
        return false;
    // QDate gives an invalid date for 31/02/2012 instead of rolling over, and isValid then refuses
    // it.
    day = QDate(y, m, d);
    return day.isValid();
}

std::optional<DayRange> CheckDayTexts(const QString &from, const QString &to)
{
    const bool fromEmpty = from.trimmed().isEmpty();
    const bool toEmpty = to.trimmed().isEmpty();
    QDate day;
    // Both texts empty also ends here: `from` is empty too, so nothing is returned.
    if (toEmpty)
        return !fromEmpty && ParseDayText(from, day) ? std::optional(DayRange::FromDayToNow)
                                                     : std::nullopt;
    if (fromEmpty)
        return ParseDayText(to, day) ? std::optional(DayRange::UpToDay) : std::nullopt;
    // Neither text is parsed here; DayBounds refuses a bad one later.
    return DayRange::BetweenDays;
}

QString DayQuestion(DayRange range, const QString &from, const QString &to)
{
    const QString start = QStringLiteral("Are you sure you want to delete all data from ");
    switch (range) {
    case DayRange::UpToDay:
        return start + to + QStringLiteral(" backwards?");
    case DayRange::FromDayToNow:
        return start + from + QStringLiteral(" to now?");
    case DayRange::BetweenDays:
        break;
    }
    return start + from + QStringLiteral(" to ") + to + QStringLiteral(" ?");
}

bool DayBounds(DayRange range, const QString &from, const QString &to, const QDateTime &now,
               ArchiveSpan &span)
{
    QDate first;
    QDate last;
    // Each text is parsed only when the range uses it, so the other box's content is ignored.
    if (range != DayRange::UpToDay && !ParseDayText(from, first))
        return false;
    if (range != DayRange::FromDayToNow && !ParseDayText(to, last))
        return false;
    // Cleared first, so a span reused from an earlier call keeps no old start for UpToDay.
    span.from.reset();
    if (range != DayRange::UpToDay)
        span.from = QDateTime(first, QTime(0, 0));
    // For BetweenDays, 01/03/2012 to 05/03/2012 gives 2012-03-01 00:00 up to 2012-03-06 00:00.
    span.to = range == DayRange::FromDayToNow ? now : EndOfDay(last);
    return true;
}

bool SetAutoDeleteEnable(SystemOptions &options, const IniFile &corsys, bool on)
{
    // The flag in memory changes before the write and stays changed even when the write fails.
    options.AutoDeleteEnable = on;
    return WriteAutoDelete(corsys, "Enable", YesNo(on));
}

bool SetAutoDeleteYears(SystemOptions &options, const IniFile &corsys, const QByteArray &typed)
{
    // The start-up reading of the key: the leading number, rounded to a whole number that
    // fits; a number too large leaves the value in memory as it was.
    int16_t years = 0;
    // Memory changes only when the rounded number fits an int16. The file gets the text as typed
    // either way.
    if (RoundToInt16(LeadingNumber(typed), years))
        options.FromYear = QByteArray::number(years);
    return WriteAutoDelete(corsys, "FromYear", typed);
}

QString DatabaseLocationText(const SqlLogin &login, const Database &db)
{
    // An empty SQLite file path falls back to the server\database form below.
    if (db.Dialect() == SqlDialect::Sqlite) {
        const QString file = db.SqliteFilePath(login.SqlDatabase);
        if (!file.isEmpty())
            return QDir::toNativeSeparators(file);
    }
    return QString::fromUtf8(login.SqlServer) + QLatin1Char('\\') +
           QString::fromUtf8(login.SqlDatabase);
}

} // namespace hall
