// The counts of a period (totals per day, charts) on SQLite, as counts of short index
// ranges instead of one grouping of the period's tickets. Used by reportqueries.cpp only.
#pragma once

#include "engine/reports/reportqueries.h"

#include <QSqlDatabase>
#include <QString>

namespace hall {

// True when the SQLite file of `conn` has every index the range counts step through
// (the finished tickets by time, by service and by counter, of both tables); without them
// a count reads a whole table.
bool HasRangeCountIndexes(const QSqlDatabase &conn);

// The statement of a totals or chart report as range counts, giving the same columns and
// rows in the same order as the grouping form. Two bound values: the period's bounds.
// Empty for a detail report.
QString RangeCountSql(PeriodReport report);

} // namespace hall
