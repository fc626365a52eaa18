// What the statistics window asks for, worked out from its controls without a window: the
// period reports with their template, bounds and parameter fields, and the monthly counts
// with their year, month and title.
#pragma once

#include "engine/reports/reportqueries.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>

namespace hall {

// The last entry of the month list: every month of the year.
inline const QString kAllMonths = QStringLiteral("Tất cả");

struct PeriodRequest
{
    PeriodReport report = PeriodReport::DetailService;
    // The report layout by its template name ("crptdetailservice.rpt", ...).
    QString templateName;
    // Tickets issued strictly after `after` (midnight at the start of the first day) and
    // before `before` (midnight at the end of the last day).
    QDateTime after;
    QDateTime before;
    // Parameter fields 1 to 3: the first and the last day as "dd/mm/yyyy", then empty.
    std::array<QString, 3> parameterFields;
};

// The template of each period report.
QString PeriodTemplateName(PeriodReport report);

// The request for `report` from `first` to `last` (a last day before the first day gives
// an empty period).
PeriodRequest MakePeriodRequest(PeriodReport report, const QDate &first, const QDate &last);

struct MonthlyRequest
{
    MonthlyBy by = MonthlyBy::Service;
    int year = 0;
    int month = 0; // 1 to 12, or 0 for the whole year
    // The title text of the built-in template.
    QString title;
};

// The monthly request from the month list's text ("1" to "12", kAllMonths, or empty for
// the whole year) and the year as chosen or typed. False when the year is not four ASCII
// digits (blanks around them aside) or the month is none of the list's.
bool MakeMonthlyRequest(MonthlyBy by, const QString &monthText, const QString &yearText,
                        MonthlyRequest &request);

} // namespace hall
