// The monthly row sets of the data environment.
#include "ticket/reports/dataenvironment.h"

#include "ticket/reports/reportrequest.h"

namespace hall {

ReportRows &MonthlyRows(DataEnvironment1 &env, const MonthlyRequest &request)
{
    return request.by == MonthlyBy::Service ? env.rsService : env.rsCounter;
}

MonthlyResult OpenMonthlyRows(DataEnvironment1 &env, const MonthlyRequest &request, QString &error)
{
    ReportRows &rows = MonthlyRows(env, request);
    rows.clear();
    error.clear();
    if (!env.Statistic.IsOpen())
        return MonthlyResult::DatabaseClosed;
    if (!ReadMonthlyCounts(env.Statistic.Connection(), SqlDialect::Sqlite, request.by, request.year,
                           request.month, rows, error))
        return MonthlyResult::QueryFailed;
    return rows.empty() ? MonthlyResult::NoRows : MonthlyResult::Rows;
}

} // namespace hall
