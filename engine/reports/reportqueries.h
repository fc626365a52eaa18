// The statistics queries: finished tickets of a period from "alldata" (today's tickets and
// the archive) on the main connection or a worker's, and the monthly served counts from
// "Wdata" (the same tickets). Each period is a bound range on "DateTime", so the index of
// each table serves it; no value is ever spliced into a statement.
#pragma once

#include "engine/db/database.h"
#include "engine/reports/reportrows.h"

#include <QDateTime>
#include <QString>

class QSqlDatabase;

namespace hall {

// The seven reports of a period. Detail rows are one finished ticket each (by service: with
// "TicketNo"; by counter: without it), in group order and then issue time. The totals count
// per day ("mDay") and service or counter, the charts per service, counter or hour of issue
// ("mHour", 0 to 23); every count is "Quantity" and counts exactly the detail rows. Rows per
// service carry "q_Description" too, which tells two services of one name apart.
enum class PeriodReport {
    DetailService,
    DetailCounter,
    TotalService,
    TotalCounter,
    ChartService,
    ChartCounter,
    ChartTime,
};

// How a period report is read. `Plain` is one statement that joins the tickets to their
// service and counter and groups or sorts them in the database. `Fast` gives the same
// columns and rows, in the same order and of the same types, sooner: the detail is read
// as stored and joined and ordered in the program (reportdetail.h), the counts on SQLite
// are counts of index ranges (reportcounts.h). Fast falls back to plain where it cannot
// give the same rows (a SQLite file without the indexes, a time not in the program's form).
enum class PeriodForm {
    Fast,
    Plain,
};

// The finished tickets issued strictly after `after` and before `before`, joined to their
// service and counter, as `report` lists or counts them. False on failure: the driver's
// text is logged with the routine's name and given in `error`.
bool ReadPeriodReport(Database &db, PeriodReport report, const QDateTime &after,
                      const QDateTime &before, ReportRows &rows, QString &error,
                      PeriodForm form = PeriodForm::Fast);
// The same on `conn`, whose engine is `dialect`, in one read-only transaction, logging
// nothing: the form a report worker runs on its own connection (reportconnection.h).
bool QueryPeriodReport(const QSqlDatabase &conn, SqlDialect dialect, PeriodReport report,
                       const QDateTime &after, const QDateTime &before, ReportRows &rows,
                       QString &error, PeriodForm form = PeriodForm::Fast);
// The routine a period report is logged under ("ShowDetailReport", ...).
const char *PeriodRoutine(PeriodReport report);

enum class MonthlyBy {
    Service,
    Counter,
};

// The served tickets ("DateTimeServ" set) of "Wdata" (today's tickets and the archive)
// counted per service (q_Name, ServiceId, q_Description) or counter (d_Number, DisplayId)
// and month of issue ("mDate", 1 to 12) in `year`, only month `month` (1 to 12) or all of
// them (0); ordered by name or number, then month. Runs on `conn`, whose engine is
// `dialect`: the statistics read the main connection, where the hall's tickets are; any
// file with the hall's schema serves as well. False on failure or a year or month out of
// range (logged, text in `error`).
bool ReadMonthlyCounts(const QSqlDatabase &conn, SqlDialect dialect, MonthlyBy by, int year,
                       int month, ReportRows &rows, QString &error);
// The same without the log line: the form a report worker runs.
bool QueryMonthlyCounts(const QSqlDatabase &conn, SqlDialect dialect, MonthlyBy by, int year,
                        int month, ReportRows &rows, QString &error);
// The routine the monthly counts are logged under ("ViewRptService", "ViewRptCounter").
const char *MonthlyRoutine(MonthlyBy by);

} // namespace hall
