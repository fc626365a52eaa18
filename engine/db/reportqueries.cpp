// The statistics queries on both engines. The dialects differ only in how a day, an hour
// or a month is taken from a time; everything else is one text.
#include "engine/db/reportqueries.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/shared/logwriter.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hall {

namespace {

// SQLite holds times as ISO text of the local time ("2024-03-05T09:00:00.000"), so a day,
// an hour or a month is a fixed part of the text: cutting it out costs a fraction of
// strftime, which parses the whole time (about a quarter of a second more for a year's
// million tickets). PostgreSQL holds timestamps.
QString DayOf(SqlDialect dialect, const char *column)
{
    // Characters 1 to 10 of the ISO text are the date part; PostgreSQL casts the timestamp to a
    // date.
    return dialect == SqlDialect::Sqlite
               ? QStringLiteral("substr(%1, 1, 10)").arg(QLatin1String(column))
               : QStringLiteral("CAST(%1 AS DATE)").arg(QLatin1String(column));
}

QString HourOf(SqlDialect dialect, const char *column)
{
    // Characters 12 and 13 are the hour; the integer cast turns a text such as "09" into 9. On
    // PostgreSQL, EXTRACT's result is cast too, so both engines give an integer.
    return dialect == SqlDialect::Sqlite
               ? QStringLiteral("CAST(substr(%1, 12, 2) AS INTEGER)").arg(QLatin1String(column))
               : QStringLiteral("CAST(EXTRACT(HOUR FROM %1) AS INTEGER)")
                     .arg(QLatin1String(column));
}

QString MonthOf(SqlDialect dialect, const char *column)
{
    // Characters 6 and 7 are the month, cast to an integer in the same way.
    return dialect == SqlDialect::Sqlite
               ? QStringLiteral("CAST(substr(%1, 6, 2) AS INTEGER)").arg(QLatin1String(column))
               : QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)")
                     .arg(QLatin1String(column));
}

// The rows of every period report: finished tickets joined to their service and counter,
// issued inside the bounds (the lower one strict).
constexpr char kPeriodSource[] =
    R"( FROM ("alldata" INNER JOIN "Queue" ON "alldata"."ServiceId" = "Queue"."q_Id")
        INNER JOIN "Display" ON "alldata"."DisplayId" = "Display"."d_Id"
        WHERE "alldata"."DateTimeFinish" IS NOT NULL
          AND "alldata"."DateTime" > ? AND "alldata"."DateTime" < ?)";

QString DetailList(bool withTicketNo)
{
    // The column order and names match the rows that reportdetail.cpp builds itself, so both
    // readers give the same report.
    QString list = QStringLiteral(
        R"(SELECT "Display"."d_Number" AS "d_Number", "Display"."d_name" AS "d_name",
                  "Queue"."q_Name" AS "q_Name", "alldata"."DateTime" AS "DateTime",
                  "alldata"."DateTimeServ" AS "DateTimeServ",
                  "alldata"."DateTimeFinish" AS "DateTimeFinish", )");
    // Only the service detail carries the ticket number; the counter detail leaves that column out
    // entirely.
    if (withTicketNo)
        list += QStringLiteral(R"("alldata"."TicketNo" AS "TicketNo", )");
    // A vote other than 1, 2 or 3, a NULL included, falls to ELSE and reads 'Kem'.
    list += QStringLiteral(
        R"((CASE "alldata"."vote" WHEN 1 THEN 'Rat tot' WHEN 3 THEN 'Tot'
                  WHEN 2 THEN 'Binh thuong' ELSE 'Kem' END) AS "Vote",
                  "alldata"."Action" AS "Action", "alldata"."Flags" AS "Flags",
                  "Queue"."q_Description" AS "q_Description",
                  "alldata"."DisplayId" AS "DisplayId", "alldata"."ServiceId" AS "ServiceId")");
    return list;
}

QString PeriodSql(SqlDialect dialect, PeriodReport report)
{
    const QString source = QString::fromLatin1(kPeriodSource);
    // Only the total reports group by day.
    const QString day = DayOf(dialect, R"("alldata"."DateTime")");
    switch (report) {
    case PeriodReport::DetailService:
        return DetailList(true) + source +
               QStringLiteral(
                   R"( ORDER BY "alldata"."ServiceId", "alldata"."DateTime", "alldata"."ID")");
    case PeriodReport::DetailCounter:
        return DetailList(false) + source +
               QStringLiteral(
                   R"( ORDER BY "alldata"."DisplayId", "alldata"."DateTime", "alldata"."ID")");
    case PeriodReport::TotalService:
        // The grouping and ordering use column positions. The name is grouped too, so each service
        // ID keeps its own row even when two share a name.
        return QStringLiteral(R"(SELECT %1 AS "mDay", "alldata"."ServiceId" AS "ServiceId",
                                        "Queue"."q_Name" AS "q_Name", COUNT(*) AS "Quantity")")
                   .arg(day) +
               source + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY 1, 2");
    case PeriodReport::TotalCounter:
        // The order is by day, then counter number, then DisplayId, so counters that share a
        // number stay apart and keep a fixed order.
        return QStringLiteral(R"(SELECT %1 AS "mDay", "alldata"."DisplayId" AS "DisplayId",
                                        "Display"."d_Number" AS "d_Number",
                                        "Display"."d_name" AS "d_name",
                                        COUNT(*) AS "Quantity")")
                   .arg(day) +
               source + QStringLiteral(" GROUP BY 1, 2, 3, 4 ORDER BY 1, 3, 2");
    case PeriodReport::ChartService:
        return QStringLiteral(R"(SELECT "alldata"."ServiceId" AS "ServiceId",
                                        "Queue"."q_Name" AS "q_Name", COUNT(*) AS "Quantity")") +
               source + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1");
    case PeriodReport::ChartCounter:
        // Positions 2 and 1 order by counter number first and then by its ID.
        return QStringLiteral(R"(SELECT "alldata"."DisplayId" AS "DisplayId",
                                        "Display"."d_Number" AS "d_Number",
                                        "Display"."d_name" AS "d_name",
                                        COUNT(*) AS "Quantity")") +
               source + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY 2, 1");
    case PeriodReport::ChartTime:
        return QStringLiteral(R"(SELECT %1 AS "mHour", COUNT(*) AS "Quantity")")
                   .arg(HourOf(dialect, R"("alldata"."DateTime")")) +
               source + QStringLiteral(" GROUP BY 1 ORDER BY 1");
    }
    // Only an enum value outside the cases above reaches this line; it yields an empty statement.
    return {};
}

QString MonthlySql(SqlDialect dialect, MonthlyBy by)
{
    const bool service = by == MonthlyBy::Service;
    const QString month = MonthOf(dialect, R"("DateTime")");
    // The inner query counts served tickets of Wdata (DateTimeServ set) per unit and month, over a
    // half-open range. Names are joined only afterwards, so each ID is counted once per month.
    const QString inner =
        QStringLiteral(R"((SELECT "%1", %2 AS "mDate", COUNT(*) AS "Quantity" FROM "Wdata"
                           WHERE "DateTimeServ" IS NOT NULL AND "DateTime" >= ?
                             AND "DateTime" < ?
                           GROUP BY 1, 2) AS "Temp")")
            .arg(service ? QLatin1String("ServiceId") : QLatin1String("DisplayId"), month);
    if (service)
        return QStringLiteral(R"(SELECT "Queue"."q_Name" AS "q_Name", "Temp"."mDate" AS "mDate",
                                        "Temp"."Quantity" AS "Quantity",
                                        "Temp"."ServiceId" AS "ServiceId" FROM %1
                                 INNER JOIN "Queue" ON "Temp"."ServiceId" = "Queue"."q_Id"
                                 ORDER BY "Temp"."ServiceId", "Temp"."mDate")")
            .arg(inner);
    // Counters are ordered by number, then by ID, then by month, which keeps the months of each
    // counter together.
    return QStringLiteral(R"(SELECT "Display"."d_Number" AS "d_Number", "Temp"."mDate" AS "mDate",
                                    "Temp"."Quantity" AS "Quantity",
                                    "Temp"."DisplayId" AS "DisplayId" FROM %1
                             INNER JOIN "Display" ON "Temp"."DisplayId" = "Display"."d_Id"
                             ORDER BY "Display"."d_Number", "Temp"."DisplayId", "Temp"."mDate")")
        .arg(inner);
}

void FillRows(QSqlQuery &query, ReportRows &rows)
{
    // Column names come from the query's record, so callers see the aliases given in the SQL.
    const QSqlRecord record = query.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i)
        rows.columns << record.fieldName(i);
    // Rows are appended, not replaced; both callers clear `rows` before calling.
    while (query.next()) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values << query.value(i);
        rows.rows.push_back(std::move(values));
    }
}

// This is the routine name handed to the work: the two detail reports share one, the two totals
// share one, and every chart report falls to the default.
const char *PeriodRoutine(PeriodReport report)
{
    switch (report) {
    case PeriodReport::DetailService:
    case PeriodReport::DetailCounter:
        return "ShowDetailReport";
    case PeriodReport::TotalService:
    case PeriodReport::TotalCounter:
        return "ShowTotalReport";
    default:
        return "ShowChartReport";
    }
}

} // namespace

bool ReadPeriodReport(Database &db, PeriodReport report, const QDateTime &after,
                      const QDateTime &before, ReportRows &rows, QString &error)
{
    rows.clear();
    error.clear();
    DbWork work(db, PeriodRoutine(report));
    // The work is checked before any statement runs, and its failure is reported as a closed
    // database.
    if (!work.Ok()) {
        error = QStringLiteral("the database is not open");
        return false;
    }
    // The driver's error text is taken from the work's query.
    if (!work.Exec(PeriodSql(db.Dialect(), report), {after, before})) {
        error = work.Query().lastError().text();
        return false;
    }
    FillRows(work.Query(), rows);
    // The rows are already filled at this point; a failed commit drops them, so false always comes
    // with empty rows.
    if (!work.Commit()) {
        error = QStringLiteral("the report could not be read");
        rows.clear();
        return false;
    }
    return true;
}

bool ReadMonthlyCounts(const QSqlDatabase &conn, SqlDialect dialect, MonthlyBy by, int year,
                       int month, ReportRows &rows, QString &error)
{
    rows.clear();
    error.clear();
    const char *routine = by == MonthlyBy::Service ? "ViewRptService" : "ViewRptCounter";
    // Month 0 means the whole year. The QDate is built before validation, so a bad month gives an
    // invalid date, which the check below catches.
    const QDate first(year, month == 0 ? 1 : month, 1);
    if (year < 1 || year > 9999 || month < 0 || month > 12 || !first.isValid()) {
        error = QStringLiteral("no such year or month");
        AddLog(QByteArray(routine) + ": " + error.toUtf8(), 16);
        return false;
    }
    // The end is exclusive. For example, month 5 covers the first of May up to the first of June,
    // and month 0 covers the first of January up to the next year's.
    const QDate end = month == 0 ? first.addYears(1) : first.addMonths(1);
    const QString sql = MonthlySql(dialect, by);
    QByteArray problem;
    // The statement must pass CheckSqlNames before it is prepared; the problem text it reports
    // becomes the error and is logged.
    if (!CheckSqlNames(sql, problem)) {
        error = QString::fromUtf8(problem);
        AddLog(QByteArray(routine) + ": " + problem, 16);
        return false;
    }
    // The statement runs straight on `conn`, with no work and no commit. It is forward-only, since
    // the rows are read once, in order.
    QSqlQuery query(conn);
    query.setForwardOnly(true);
    bool ran = query.prepare(sql);
    if (ran) {
        // The bounds are bound as local midnight of the first day and of the end day.
        query.addBindValue(first.startOfDay());
        query.addBindValue(end.startOfDay());
        ran = query.exec();
    }
    if (!ran) {
        error = query.lastError().text();
        // Some failures leave the error text empty; that case is reported as a closed database.
        if (error.isEmpty())
            error = QStringLiteral("the database is not open");
        AddLog(QByteArray(routine) + ": " + error.toUtf8(), 16);
        return false;
    }
    FillRows(query, rows);
    return true;
}

} // namespace hall
