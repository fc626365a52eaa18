// The monthly row sets of the data environment.
#include "ticket/reports/dataenvironment.h"

#include "engine/db/database.h"
#include "ticket/reports/reportrequest.h"

namespace hall {

ReportRows &MonthlyRows(DataEnvironment1 &env, const MonthlyRequest &request)
{
    // Service selects rsService; every other value selects rsCounter.
    return request.by == MonthlyBy::Service ? env.rsService : env.rsCounter;
}

MonthlyResult OpenMonthlyRows(DataEnvironment1 &env, Database &db, const MonthlyRequest &request,
                              QString &error)
{
    ReportRows &rows = MonthlyRows(env, request);
    // The row set and the error are emptied before any check, so a closed database also leaves an
    // empty row set.
    rows.clear();
    error.clear();
    if (!db.IsOpen())
        return MonthlyResult::DatabaseClosed;
    if (!ReadMonthlyCounts(db.Connection(), db.Dialect(), request.by, request.year, request.month,
                           rows, error))
        return MonthlyResult::QueryFailed;
    // A query that succeeds but returns nothing is reported as NoRows, not as a failure.
    return rows.empty() ? MonthlyResult::NoRows : MonthlyResult::Rows;
}

} // namespace hall
