// The statistics window's requests worked out without a window: the period's bounds and
// parameter fields, the monthly year, month and title.
#include "ticket/reports/reportrequest.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::MakeMonthlyRequest;
using hall::MakePeriodRequest;
using hall::MonthlyBy;
using hall::MonthlyRequest;
using hall::PeriodReport;

// Each case gives a first and last day. The lower bound is midnight at the start of the first day
// and the upper bound is midnight after the last day, so one day, 5 March 2024, spans 2024-03-05
// 00:00 to 2024-03-06 00:00.
TEST(PeriodRequest, BoundsAreTheMidnightsAroundThePeriodAndTheFieldsItsDays)
{
    struct Case
    {
        const char *name;
        QDate first;
        QDate last;
        QDateTime before;
        // The expected second parameter field is the last day written as dd/MM/yyyy.
        const char *field2;
    };
    // The third case puts the last day before the first; the bounds are not swapped, so after and
    // before both come out as 2024-03-05 00:00. The second case starts on a leap day and its upper
    // bound falls in the next year.
    const Case cases[] = {
        {"one day", QDate(2024, 3, 5), QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 6), QTime(0, 0)),
         "05/03/2024"},
        {"to the year's end", QDate(2024, 2, 29), QDate(2024, 12, 31),
         QDateTime(QDate(2025, 1, 1), QTime(0, 0)), "31/12/2024"},
        {"last day before the first", QDate(2024, 3, 5), QDate(2024, 3, 4),
         QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "04/03/2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses DetailCounter, so every case expects the same template name.
        const hall::PeriodRequest request =
            MakePeriodRequest(PeriodReport::DetailCounter, c.first, c.last);
        EXPECT_EQ(request.after, QDateTime(c.first, QTime(0, 0)));
        EXPECT_EQ(request.before, c.before);
        EXPECT_EQ(request.parameterFields[0], c.first.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(request.parameterFields[1], QString::fromLatin1(c.field2));
        // This kind of report leaves the third parameter field as an empty QString.
        EXPECT_EQ(request.parameterFields[2], QString());
        EXPECT_EQ(request.templateName, QStringLiteral("crptdetailcounter.rpt"));
    }
}

// The month text picks the result. A listed number gives that month and a month-and-year title.
// The Tất cả entry or an empty month gives month 0 and a whole-year title, and that title differs
// between Service and Counter.
TEST(MonthlyRequest, GivesTheYearTheMonthAndTheTitle)
{
    struct Case
    {
        MonthlyBy by;
        QString month;
        QString year;
        // Zero is expected whenever the title covers the whole year.
        int expectedMonth;
        QString title;
    };
    const Case cases[] = {
        {MonthlyBy::Service, QStringLiteral("3"), QStringLiteral("2024"), 3,
         QStringLiteral("( Tháng 3 năm 2024 )")},
        {MonthlyBy::Counter, QStringLiteral("12"), QStringLiteral("2023"), 12,
         QStringLiteral("( Tháng 12 năm 2023 )")},
        {MonthlyBy::Service, QStringLiteral("Tất cả"), QStringLiteral("2024"), 0,
         QStringLiteral("Số lượng phiếu từng ngày trong năm 2024 của từng dịch vụ.")},
        {MonthlyBy::Counter, QStringLiteral("Tất cả"), QStringLiteral("2024"), 0,
         QStringLiteral("( Trong năm 2024 )")},
        // An empty month list gives the whole year; blanks around a typed year are dropped.
        {MonthlyBy::Counter, QString(), QStringLiteral(" 2024 "), 0,
         QStringLiteral("( Trong năm 2024 )")},
    };
    for (const Case &c : cases) {
        // Each case's title is distinct, so it names the case in a failure.
        SCOPED_TRACE(c.title.toStdString());
        MonthlyRequest request;
        // ASSERT stops the case on a refusal, so the field checks below never read a request that
        // was not filled.
        ASSERT_TRUE(MakeMonthlyRequest(c.by, c.month, c.year, request));
        EXPECT_EQ(request.by, c.by);
        EXPECT_EQ(request.month, c.expectedMonth);
        EXPECT_EQ(request.title, c.title);
    }
}

// Only the false return is checked here; whatever the request holds after a refusal is not
// examined.
TEST(MonthlyRequest, RefusesAYearThatIsNotFourDigitsAndAMonthNotListed)
{
    struct Case
    {
        QString month;
        QString year;
    };
    // The year cases cover text after the digits, a trailing semicolon, two and five digits, all
    // zeros, a sign, full-width digits and an empty year. The month cases cover 13, 0 and an
    // unaccented spelling of the whole-year entry.
    const Case cases[] = {
        {QStringLiteral("1"), QStringLiteral("2024 OR 1=1")},
        {QStringLiteral("1"), QStringLiteral("2024;")},
        {QStringLiteral("1"), QStringLiteral("24")},
        {QStringLiteral("1"), QStringLiteral("20245")},
        {QStringLiteral("1"), QStringLiteral("0000")},
        {QStringLiteral("1"), QStringLiteral("+202")},
        {QStringLiteral("1"), QStringLiteral("２０２４")}, // digits, but not ASCII ones
        {QStringLiteral("1"), QString()},
        {QStringLiteral("13"), QStringLiteral("2024")},
        {QStringLiteral("0"), QStringLiteral("2024")},
        {QStringLiteral("Tat ca"), QStringLiteral("2024")},
    };
    for (const Case &c : cases) {
        // Month and year are joined as the trace, for example "13/2024".
        SCOPED_TRACE((c.month + QLatin1Char('/') + c.year).toStdString());
        MonthlyRequest request;
        EXPECT_FALSE(MakeMonthlyRequest(MonthlyBy::Service, c.month, c.year, request));
    }
}
