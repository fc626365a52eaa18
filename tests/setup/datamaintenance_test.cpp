// The checks and bounds of the manual delete, and the auto-delete settings, without the
// window.
#include "setup/datamaintenance.h"

#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

using hall::ArchiveSpan;
using hall::DayRange;

namespace {

// Builds a local date and time from its fields; the hour, minute and second default to midnight.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

// A year is exactly four ASCII digits, from 0001 to 9999. "0000" is refused.
TEST(DeleteYear, OnlyFourAsciiDigitsAreAYear)
{
    const struct
    {
        const char *text;
        int year;
    } good[] = {{"2010", 2010}, {"1999", 1999}, {"0001", 1}, {"9999", 9999}};
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        int year = 0;
        EXPECT_TRUE(hall::ParseDeleteYear(QString::fromUtf8(c.text), year));
        EXPECT_EQ(year, c.year);
    }
    // "1e10" is numeric to a lenient check, and would have emptied the archive.
    for (const char *bad :
         {"201", "20100", "20a0", "1e10", "", " 2010", "2010 ", "+201", "-201", "0000",
          "2\u0660"
          "10",
          "２０１０"}) {
        // Refused texts include wrong lengths, spaces, signs, letters, exponents and non-ASCII
        // digits. The two adjacent literals join into one four-character text.
        SCOPED_TRACE(bad);
        int year = 0;
        EXPECT_FALSE(hall::ParseDeleteYear(QString::fromUtf8(bad), year));
    }
}

// A day is read as day/month/year with '/' between the fields, and surrounding spaces are trimmed.
// One-digit days and months are accepted, but the year must have four digits; "03/15/2012" fails
// because month 15 does not exist.
TEST(DeleteDays, DayTextsAreReadAsDayMonthYearWhateverTheLocale)
{
    const struct
    {
        const char *text;
        QDate day;
    } good[] = {{"15/03/2012", QDate(2012, 3, 15)},
                {"01/12/2012", QDate(2012, 12, 1)},
                {"1/3/2012", QDate(2012, 3, 1)},
                {" 29/02/2012 ", QDate(2012, 2, 29)}};
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        QDate day;
        EXPECT_TRUE(hall::ParseDayText(QString::fromUtf8(c.text), day));
        EXPECT_EQ(day, c.day);
    }
    // A day the calendar lacks is refused, never rolled over into the next month.
    for (const char *bad : {"31/02/2012", "29/02/2013", "00/03/2012", "15/13/2012", "abc", "",
                            "15/03/12", "15-03-2012", "2012-03-15", "15/03/2012/1", "15//2012",
                            "03/15/2012", "15/03/2012 10:00"}) {
        SCOPED_TRACE(bad);
        QDate day;
        EXPECT_FALSE(hall::ParseDayText(QString::fromUtf8(bad), day));
    }
}

// With a single field filled, an unreadable day is refused at once. A field holding only spaces
// counts as empty, so "  " with a day in the second field gives UpToDay.
TEST(DeleteDays, TheFirstCheckRefusesOnlyWhatTheDayMessageCovers)
{
    const struct
    {
        const char *from;
        const char *to;
        std::optional<DayRange> range;
    } cases[] = {
        {"", "", std::nullopt},
        {"abc", "", std::nullopt},
        {"", "abc", std::nullopt},
        {"31/02/2012", "", std::nullopt},
        {"  ", "15/03/2012", DayRange::UpToDay},
        {"", "15/03/2012", DayRange::UpToDay},
        {"01/03/2012", "", DayRange::FromDayToNow},
        {"01/03/2012", "15/03/2012", DayRange::BetweenDays},
        // Both filled: the texts are read after the question.
        {"abc", "15/03/2012", DayRange::BetweenDays},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " | " + c.to);
        EXPECT_EQ(hall::CheckDayTexts(QString::fromUtf8(c.from), QString::fromUtf8(c.to)), c.range);
    }
}

// The texts are quoted exactly as typed: the trailing space of `to` leaves two spaces before
// "backwards" and before the "?".
TEST(DeleteDays, QuestionsQuoteTheTextsAsTyped)
{
    const QString from = QStringLiteral("1/3/2012");
    const QString to = QStringLiteral("15/03/2012 ");
    EXPECT_EQ(
        hall::DayQuestion(DayRange::UpToDay, from, to),
        QStringLiteral("Are you sure you want to delete all data from 15/03/2012  backwards?"));
    EXPECT_EQ(hall::DayQuestion(DayRange::FromDayToNow, from, to),
              QStringLiteral("Are you sure you want to delete all data from 1/3/2012 to now?"));
    EXPECT_EQ(hall::DayQuestion(DayRange::BetweenDays, from, to),
              QStringLiteral("Are you sure you want to delete all data from 1/3/2012 to "
                             "15/03/2012  ?"));
    EXPECT_EQ(hall::YearQuestion(QStringLiteral("2010")),
              QStringLiteral("Are you sure you want to delete all data from year 2010 backwards?"));
}

// The end bound is exclusive, the midnight after the last day; for example, 15/03/2012 ends at
// 16/03/2012 00:00. UpToDay has no start, and FromDayToNow ends at `now`.
TEST(DeleteDays, BoundsRunFromTheFirstMidnightToTheMidnightAfterTheLastDay)
{
    const QDateTime now = At(2012, 3, 20, 14, 30, 5);
    const struct
    {
        const char *name;
        DayRange range;
        const char *from;
        const char *to;
        std::optional<QDateTime> first;
        QDateTime last;
    } cases[] = {
        {"up to a day", DayRange::UpToDay, "", "15/03/2012", std::nullopt, At(2012, 3, 16)},
        {"to now", DayRange::FromDayToNow, "01/03/2012", "", At(2012, 3, 1), now},
        {"between", DayRange::BetweenDays, "01/03/2012", "15/03/2012", At(2012, 3, 1),
         At(2012, 3, 16)},
        {"over the year's end", DayRange::UpToDay, "", "31/12/2011", std::nullopt, At(2012, 1, 1)},
        {"the calendar's last day", DayRange::UpToDay, "", "31/12/9999", std::nullopt,
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveSpan span;
        ASSERT_TRUE(hall::DayBounds(c.range, QString::fromUtf8(c.from), QString::fromUtf8(c.to),
                                    now, span));
        EXPECT_EQ(span.from, c.first);
        EXPECT_EQ(span.to, c.last);
    }
    // The bounds fail when either text is unreadable or names a day the calendar lacks, such as
    // 31/02/2012. The first check passes both of these cases.
    ArchiveSpan span;
    EXPECT_FALSE(hall::DayBounds(DayRange::BetweenDays, QStringLiteral("abc"),
                                 QStringLiteral("15/03/2012"), now, span));
    EXPECT_FALSE(hall::DayBounds(DayRange::BetweenDays, QStringLiteral("01/03/2012"),
                                 QStringLiteral("31/02/2012"), now, span));
}

// The ini key gets the typed text trimmed, and memory gets the leading whole number after spaces,
// or "0" when there is none. For example, " 7 years" gives 7 and "2.5" gives 2.
TEST(AutoDeleteSettings, TheKeysGetWhatWasTypedAndMemoryItsLeadingNumber)
{
    hall::test::TestDir dir;
    hall::IniFile corsys(dir.File(QStringLiteral("Corsys.ini")));
    hall::SystemOptions options;
    const struct
    {
        const char *typed;
        const char *inMemory;
    } cases[] = {{"3a", "3"},       {"5", "5"},   {"abc", "0"},  {"", "0"},
                 {" 7 years", "7"}, {"2.5", "2"}, {"99999", "2"}};
    // For "99999", memory keeps the "2" set before the call. An empty text leaves `stored` at its
    // placeholder, so the key reads as absent.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Memory is reset before each case, so every case starts from "2" and a kept value can be
        // seen.
        options.FromYear = "2";
        ASSERT_TRUE(hall::SetAutoDeleteYears(options, corsys, c.typed));
        EXPECT_EQ(options.FromYear, c.inMemory);
        QByteArray stored = "(none)";
        corsys.ReadIni("AutoDelete", "FromYear", stored);
        EXPECT_EQ(stored, *c.typed == '\0' ? QByteArray("(none)") : QByteArray(c.typed).trimmed());
    }
    ASSERT_TRUE(hall::SetAutoDeleteEnable(options, corsys, true));
    EXPECT_TRUE(options.AutoDeleteEnable);
    // The switch is written to the file as "yes" or "no", and memory is updated with it.
    EXPECT_TRUE(dir.Read(QStringLiteral("Corsys.ini")).contains("Enable=yes"));
    ASSERT_TRUE(hall::SetAutoDeleteEnable(options, corsys, false));
    EXPECT_FALSE(options.AutoDeleteEnable);
    EXPECT_TRUE(dir.Read(QStringLiteral("Corsys.ini")).contains("Enable=no"));
}
