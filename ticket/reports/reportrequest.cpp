// The statistics window's requests.
#include "ticket/reports/reportrequest.h"

namespace hall {

namespace {

// Dates handed to the report layouts are day first.
QString ParameterDate(const QDate &day)
{
    // Gives the day as two-digit day, two-digit month and four-digit year, day first, to match
    // what the report layouts read from their parameter fields.
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

// Trims blanks, then requires exactly four characters and builds the value digit by digit: " 2024
// " gives 2, 20, 202, 2024. A sign, a fifth digit or a letter fails, and "0000" is refused by the
// final check.
bool ParseYear(const QString &text, int &year)
{
    const QString digits = text.trimmed();
    if (digits.size() != 4)
        return false;
    year = 0;
    for (const QChar c : digits) {
        // Compares against ASCII '0' to '9' only, so digits of other scripts that QChar::isDigit
        // would accept are refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        year = year * 10 + (c.unicode() - '0');
    }
    return year > 0;
}

bool ParseMonth(const QString &text, int &month)
{
    // An empty text and kAllMonths both mean the whole year and give month 0.
    if (text.isEmpty() || text == kAllMonths) {
        month = 0;
        return true;
    }
    // Matches the exact text of each number, so only "1" to "12" pass: "01" or " 3" is refused.
    for (int m = 1; m <= 12; ++m) {
        if (text == QString::number(m)) {
            month = m;
            return true;
        }
    }
    return false;
}

} // namespace

QString PeriodTemplateName(PeriodReport report)
{
    switch (report) {
    case PeriodReport::DetailService:
        return QStringLiteral("crptdetailservice.rpt");
    case PeriodReport::DetailCounter:
        return QStringLiteral("crptdetailcounter.rpt");
    case PeriodReport::TotalService:
        return QStringLiteral("crpttotalservice.rpt");
    case PeriodReport::TotalCounter:
        return QStringLiteral("crpttotalcounter.rpt");
    case PeriodReport::ChartService:
        return QStringLiteral("chartbyservice.rpt");
    case PeriodReport::ChartCounter:
        return QStringLiteral("chartbycounter.rpt");
    case PeriodReport::ChartTime:
        return QStringLiteral("chartbytime.rpt");
    }
    // Reached only by a value outside the enumerators listed above, and gives an empty template
    // name.
    return {};
}

PeriodRequest MakePeriodRequest(PeriodReport report, const QDate &first, const QDate &last)
{
    PeriodRequest request;
    request.report = report;
    request.templateName = PeriodTemplateName(report);
    // Bounds are half-open days: with first and last the same day, `before` is the next midnight,
    // 24 hours after `after`.
    request.after = first.startOfDay();
    request.before = last.addDays(1).startOfDay();
    request.parameterFields = {ParameterDate(first), ParameterDate(last), QString()};
    return request;
}

bool MakeMonthlyRequest(MonthlyBy by, const QString &monthText, const QString &yearText,
                        MonthlyRequest &request)
{
    // Resets the request first, so no title from an earlier call survives; the year is parsed
    // before the month.
    request = MonthlyRequest();
    request.by = by;
    if (!ParseYear(yearText, request.year) || !ParseMonth(monthText, request.month))
        return false;
    const QString year = QString::number(request.year);
    // A chosen month gives the month-and-year title for either kind; only the whole year by
    // service has its own longer title.
    if (request.month != 0)
        request.title = QStringLiteral("( Tháng %1 năm %2 )").arg(request.month).arg(year);
    else if (by == MonthlyBy::Service)
        request.title =
            QStringLiteral("Số lượng phiếu từng ngày trong năm %1 của từng dịch vụ.").arg(year);
    else
        request.title = QStringLiteral("( Trong năm %1 )").arg(year);
    return true;
}

} // namespace hall
