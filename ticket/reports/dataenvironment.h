// The statistics' data environment: the connection to the configuration database file and
// the two row sets the built-in monthly layouts are bound to. One for the whole run; only
// the statistics window opens and closes its connection. The monthly counts are the hall's
// served tickets, read from the main database as every other report is: the main program
// writes its tickets there, never into the configuration database file.
#pragma once

#include "engine/db/corbasefile.h"
#include "engine/reports/reportqueries.h"

#include <QString>

namespace hall {

class Database;
struct MonthlyRequest;

struct DataEnvironment1
{
    CorbaseConnection Statistic;
    ReportRows rsService; // monthly counts per service, read by CrptService
    ReportRows rsCounter; // monthly counts per counter, read by CRptCounter
};

enum class MonthlyResult {
    Rows,           // the row set holds the counts
    NoRows,         // the query ran and found nothing
    DatabaseClosed, // the main database is not open; no query ran
    QueryFailed,    // the database refused the query (logged, text in `error`)
};

// The row set of `request` (rsService or rsCounter).
ReportRows &MonthlyRows(DataEnvironment1 &env, const MonthlyRequest &request);

// Reads the counts of `request` from the main database `db` into its row set, which is
// emptied first.
MonthlyResult OpenMonthlyRows(DataEnvironment1 &env, Database &db, const MonthlyRequest &request,
                              QString &error);

} // namespace hall
