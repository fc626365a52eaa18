// The rules of the data maintenance window: the checks of the year and the days typed for a
// manual delete of archived tickets and the bounds they give, the auto-delete settings, and
// the text naming the database in use. No window and no statement here.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace hall {

class Database;
class IniFile;
struct SqlLogin;
struct SystemOptions;

// The year of the year mode: exactly four ASCII digits, 0001 to 9999.
bool ParseDeleteYear(const QString &text, int &year);
QString YearQuestion(const QString &year);

// A day typed as dd/mm/yyyy (day and month of one or two digits, the year of four, blanks
// around the text ignored), read the same whatever the locale. False for any other form
// and for a day the calendar does not have (31/02/2012), never a day rolled over.
bool ParseDayText(const QString &text, QDate &day);

enum class DayRange {
    UpToDay,      // "from" empty: everything up to the end of the "to" day
    FromDayToNow, // "to" empty: from the "from" day up to now
    BetweenDays,  // both filled
};

// The first check of the day mode: nothing when the texts are refused with the day
// format message (both empty, or one empty and the other not a day). With both filled
// no check is made here: DayBounds finds a text that is not a day, after the question.
std::optional<DayRange> CheckDayTexts(const QString &from, const QString &to);
// The question for the range, with the texts as typed.
QString DayQuestion(DayRange range, const QString &from, const QString &to);

// The instants a day delete covers, both included.
struct ArchiveSpan
{
    std::optional<QDateTime> from; // none: from the first archived ticket
    QDateTime to;
};
// From the start of the "from" day; up to the midnight that ends the "to" day, or up to
// `now`. False when a text the range needs is not a day.
bool DayBounds(DayRange range, const QString &from, const QString &to, const QDateTime &now,
               ArchiveSpan &span);

// [AutoDelete] Enable, written when the box is clicked; the in-memory flag follows.
// False when Corsys.ini could not be written (logged).
bool SetAutoDeleteEnable(SystemOptions &options, const IniFile &corsys, bool on);
// [AutoDelete] FromYear, written as typed on every change; in memory the whole number
// the text starts with ("3a" keeps 3, "abc" 0), as the start-up reads it. False when
// Corsys.ini could not be written (logged).
bool SetAutoDeleteYears(SystemOptions &options, const IniFile &corsys, const QByteArray &typed);

// The database in use: server "\" database, or for SQLite the database file.
QString DatabaseLocationText(const SqlLogin &login, const Database &db);

} // namespace hall
