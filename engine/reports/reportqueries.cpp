// The statistics queries on both engines. The plain form of the period reports is one text
// whose dialects differ only in how a day or an hour is taken from a time; the fast forms
// live in reportdetail.cpp and reportcounts.cpp. The monthly counts take a form of their
// own on each engine.
#include "engine/reports/reportqueries.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/reports/reportcounts.h"
#include "engine/reports/reportdetail.h"
#include "engine/shared/logwriter.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hall {

namespace {

// SQLite holds times as ISO text of the local time ("2024-03-05T09:00:00.000"), so a day
// or an hour is a fixed part of the text: cutting it out costs a fraction of
// strftime, which parses the whole time (about a quarter of a second more for a year's
// million tickets). PostgreSQL holds timestamps.
QString DayOf(SqlDialect dialect, const char *column)
{
    return dialect == SqlDialect::Sqlite
               ? QStringLiteral("substr(%1, 1, 10)").arg(QLatin1String(column))
               : QStringLiteral("CAST(%1 AS DATE)").arg(QLatin1String(column));
}

QString HourOf(SqlDialect dialect, const char *column)
{
    return dialect == SqlDialect::Sqlite
               ? QStringLiteral("CAST(substr(%1, 12, 2) AS INTEGER)").arg(QLatin1String(column))
               : QStringLiteral("CAST(EXTRACT(HOUR FROM %1) AS INTEGER)")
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
    QString list = QStringLiteral(
        R"(SELECT "Display"."d_Number" AS "d_Number", "Display"."d_name" AS "d_name",
                  "Queue"."q_Name" AS "q_Name", "alldata"."DateTime" AS "DateTime",
                  "alldata"."DateTimeServ" AS "DateTimeServ",
                  "alldata"."DateTimeFinish" AS "DateTimeFinish", )");
    if (withTicketNo)
        list += QStringLiteral(R"("alldata"."TicketNo" AS "TicketNo", )");
    list += QStringLiteral(
        R"((CASE "alldata"."vote" WHEN 1 THEN 'Rat tot' WHEN 3 THEN 'Tot'
                  WHEN 2 THEN 'Binh thuong' ELSE 'Kem' END) AS "Vote",
                  "alldata"."Action" AS "Action", "alldata"."Flags" AS "Flags",
                  "Queue"."q_Description" AS "q_Description",
                  "alldata"."DisplayId" AS "DisplayId", "alldata"."ServiceId" AS "ServiceId")");
    return list;
}

// The counts of a period: each table counted on its own, grouped by `key` (a day or an
// hour of issue, or nothing) with the service and the counter, over the covering index of
// its finished tickets (schema script 005); the few groups are then joined to their
// service and counter and added up. Reading the rows through the "alldata" view instead
// passes every one of a year's million tickets through the view and the joins one by one
// (1.0 to 1.6 s on SQLite). Four bound values: the bounds, once per table.
QString CountsSource(const QString &key)
{
    const QString keyColumn = key.isEmpty() ? QString() : key + QStringLiteral(R"( AS "mKey", )");
    const QString keyGroup = key.isEmpty() ? QString() : QStringLiteral("1, ");
    QStringList parts;
    for (const char *table : {"rData", "qData"})
        parts << QStringLiteral(
                     R"(SELECT %1"ServiceId", "DisplayId", COUNT(*) AS "Quantity" FROM "%2"
                                   WHERE "DateTimeFinish" IS NOT NULL
                                     AND "DateTime" > ? AND "DateTime" < ?
                                   GROUP BY %3"ServiceId", "DisplayId")")
                     .arg(keyColumn, QLatin1String(table), keyGroup);
    return QStringLiteral(R"( FROM ((%1) AS "Counts"
              INNER JOIN "Queue" ON "Counts"."ServiceId" = "Queue"."q_Id")
              INNER JOIN "Display" ON "Counts"."DisplayId" = "Display"."d_Id")")
        .arg(parts.join(QStringLiteral(" UNION ALL ")));
}

bool IsDetail(PeriodReport report)
{
    return report == PeriodReport::DetailService || report == PeriodReport::DetailCounter;
}

QString PeriodSql(SqlDialect dialect, PeriodReport report)
{
    const QString source = QString::fromLatin1(kPeriodSource);
    const QString day = DayOf(dialect, R"("DateTime")");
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
        return QStringLiteral(
                   R"(SELECT "Counts"."mKey" AS "mDay", "Counts"."ServiceId" AS "ServiceId",
                                        "Queue"."q_Name" AS "q_Name",
                                        CAST(SUM("Counts"."Quantity") AS BIGINT) AS "Quantity",
                                        "Queue"."q_Description" AS "q_Description")") +
               CountsSource(day) + QStringLiteral(" GROUP BY 1, 2, 3, 5 ORDER BY 1, 2");
    case PeriodReport::TotalCounter:
        return QStringLiteral(
                   R"(SELECT "Counts"."mKey" AS "mDay", "Counts"."DisplayId" AS "DisplayId",
                                        "Display"."d_Number" AS "d_Number",
                                        "Display"."d_name" AS "d_name",
                                        CAST(SUM("Counts"."Quantity") AS BIGINT) AS "Quantity")") +
               CountsSource(day) + QStringLiteral(" GROUP BY 1, 2, 3, 4 ORDER BY 1, 3, 2");
    case PeriodReport::ChartService:
        return QStringLiteral(R"(SELECT "Counts"."ServiceId" AS "ServiceId",
                                        "Queue"."q_Name" AS "q_Name",
                                        CAST(SUM("Counts"."Quantity") AS BIGINT) AS "Quantity")") +
               CountsSource(QString()) + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1");
    case PeriodReport::ChartCounter:
        return QStringLiteral(R"(SELECT "Counts"."DisplayId" AS "DisplayId",
                                        "Display"."d_Number" AS "d_Number",
                                        "Display"."d_name" AS "d_name",
                                        CAST(SUM("Counts"."Quantity") AS BIGINT) AS "Quantity")") +
               CountsSource(QString()) + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY 2, 1");
    case PeriodReport::ChartTime:
        return QStringLiteral(
                   R"(SELECT "Counts"."mKey" AS "mHour", CAST(SUM("Counts"."Quantity") AS BIGINT) AS "Quantity")") +
               CountsSource(HourOf(dialect, R"("DateTime")")) +
               QStringLiteral(" GROUP BY 1 ORDER BY 1");
    }
    return {};
}

// The bound values of PeriodSql: the bounds, once for the detail and once per table for
// the counts.
QVariantList PeriodBinds(PeriodReport report, const QDateTime &after, const QDateTime &before)
{
    if (IsDetail(report))
        return {after, before};
    return {after, before, after, before};
}

// The served tickets of the period grouped by service or counter and month. PostgreSQL's
// hash aggregate takes a year of tickets in about a tenth of a second; SQLite sorts them
// (about a second), so it takes this form only for a file without the indexes
// MonthlyCountSql needs (a configuration database file the configuration program has not
// opened since they came).
QString MonthlyGroupSql(SqlDialect dialect, MonthlyBy by)
{
    const bool service = by == MonthlyBy::Service;
    const QString inner =
        QStringLiteral(R"((SELECT "%1", %2 AS "mDate", COUNT(*) AS "Quantity" FROM "Wdata"
                           WHERE "DateTimeServ" IS NOT NULL AND "DateTime" >= ?
                             AND "DateTime" < ?
                           GROUP BY 1, 2) AS "Temp")")
            .arg(service ? QLatin1String("ServiceId") : QLatin1String("DisplayId"),
                 dialect == SqlDialect::Sqlite
                     ? QLatin1String(R"(CAST(substr("DateTime", 6, 2) AS INTEGER))")
                     : QLatin1String(R"(CAST(EXTRACT(MONTH FROM "DateTime") AS INTEGER))"));
    if (service)
        return QStringLiteral(R"(SELECT "Queue"."q_Name" AS "q_Name", "Temp"."mDate" AS "mDate",
                                        "Temp"."Quantity" AS "Quantity",
                                        "Temp"."ServiceId" AS "ServiceId",
                                        "Queue"."q_Description" AS "q_Description" FROM %1
                                 INNER JOIN "Queue" ON "Temp"."ServiceId" = "Queue"."q_Id"
                                 ORDER BY "Temp"."ServiceId", "Temp"."mDate")")
            .arg(inner);
    return QStringLiteral(R"(SELECT "Display"."d_Number" AS "d_Number", "Temp"."mDate" AS "mDate",
                                    "Temp"."Quantity" AS "Quantity",
                                    "Temp"."DisplayId" AS "DisplayId" FROM %1
                             INNER JOIN "Display" ON "Temp"."DisplayId" = "Display"."d_Id"
                             ORDER BY "Display"."d_Number", "Temp"."DisplayId", "Temp"."mDate")")
        .arg(inner);
}

// SQLite has no hash aggregate: grouping a year's million tickets sorts them all (about a
// second). Instead each service or counter and month is one count over the index on
// (ServiceId or DisplayId, DateTime) of the served rows (schema script 003), read straight
// from the two tables "Wdata" joins (SQLite does not carry a correlated condition into a
// UNION ALL view, and would read the whole view for every count). "Months" holds a row
// per month with its bounds, `months` rows of three bound values each (MonthlyBinds).
QString MonthlyCountSql(MonthlyBy by, int months)
{
    const bool service = by == MonthlyBy::Service;
    QStringList rows;
    for (int m = 0; m < months; ++m)
        rows << QStringLiteral("(?, ?, ?)");
    const QString match = QStringLiteral(
        R"("%2"."%1" = "Temp"."%1" AND "%2"."DateTimeServ" IS NOT NULL
           AND "%2"."DateTime" >= "Months"."mFrom" AND "%2"."DateTime" < "Months"."mTo")");
    const QLatin1String id = service ? QLatin1String("ServiceId") : QLatin1String("DisplayId");
    const QString count =
        QStringLiteral(R"((SELECT COUNT(*) FROM "rData" WHERE %1)
                          + (SELECT COUNT(*) FROM "qData" WHERE %2))")
            .arg(match.arg(id, QLatin1String("rData")), match.arg(id, QLatin1String("qData")));
    const QString units =
        service ? QStringLiteral(
                      R"(SELECT "q_Id" AS "ServiceId", "q_Name", "q_Description" FROM "Queue")")
                : QStringLiteral(R"(SELECT "d_Id" AS "DisplayId", "d_Number" FROM "Display")");
    const QString order = service ? QStringLiteral(R"("ServiceId", "mDate")")
                                  : QStringLiteral(R"("d_Number", "DisplayId", "mDate")");
    const QString columns =
        service ? QStringLiteral(R"("q_Name", "mDate", "Quantity", "ServiceId", "q_Description")")
                : QStringLiteral(R"("d_Number", "mDate", "Quantity", "DisplayId")");
    // MATERIALIZED: otherwise the counts run twice, for the filter and for the result.
    return QStringLiteral(R"(WITH "Months" ("mDate", "mFrom", "mTo") AS (VALUES %1),
                             "Counts" AS MATERIALIZED (
                                 SELECT "Temp".*, "Months"."mDate" AS "mDate", %2 AS "Quantity"
                                 FROM (%3) AS "Temp" CROSS JOIN "Months")
                             SELECT %4 FROM "Counts" WHERE "Quantity" > 0 ORDER BY %5)")
        .arg(rows.join(QStringLiteral(", ")), count, units, columns, order);
}

// True when the SQLite file of `conn` has the served-rows indexes of both tables that
// MonthlyCountSql counts over for `by`; without them each count would read a whole table.
bool HasServedIndexes(const QSqlDatabase &conn, MonthlyBy by)
{
    QSqlQuery query(conn);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN (?, ?)")))
        return false;
    const bool service = by == MonthlyBy::Service;
    query.addBindValue(
        QString::fromLatin1(service ? idx::rData_ServedService : idx::rData_ServedCounter));
    query.addBindValue(
        QString::fromLatin1(service ? idx::qData_ServedService : idx::qData_ServedCounter));
    return query.exec() && query.next() && query.value(0).toInt() == 2;
}

// The rows of "Months" for MonthlyCountSql: month number and bounds. The bounds are
// [first, end) and, between two months, the text "yyyy-MM" that every stored time of the
// later month begins with: a time belongs to the month its text names.
QVariantList MonthlyBinds(int year, int month, const QDate &first, const QDate &end)
{
    const int from = month == 0 ? 1 : month;
    const int to = month == 0 ? 12 : month;
    QVariantList binds;
    for (int m = from; m <= to; ++m) {
        binds << m;
        binds << (m == from ? QVariant(first.startOfDay())
                            : QVariant(QStringLiteral("%1-%2")
                                           .arg(year, 4, 10, QLatin1Char('0'))
                                           .arg(m, 2, 10, QLatin1Char('0'))));
        binds << (m == to ? QVariant(end.startOfDay())
                          : QVariant(QStringLiteral("%1-%2")
                                         .arg(year, 4, 10, QLatin1Char('0'))
                                         .arg(m + 1, 2, 10, QLatin1Char('0'))));
    }
    return binds;
}

void FillRows(QSqlQuery &query, ReportRows &rows)
{
    const QSqlRecord record = query.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i)
        rows.columns << record.fieldName(i);
    // One list reused for every row: the store keeps the values, not the list.
    QVariantList values;
    values.reserve(count);
    while (query.next()) {
        values.clear();
        for (int i = 0; i < count; ++i)
            values << query.value(i);
        rows.rows.push_back(values);
    }
}

// Reads `report` through `run` (which gives the failure's text to its caller); false when
// a statement failed. `conn` is the connection `run` runs on; a failure of a read on its
// native handle gives its text in `nativeError`.
bool RunPeriodReport(const StatementRunner &run, const QSqlDatabase &conn, SqlDialect dialect,
                     PeriodReport report, const QDateTime &after, const QDateTime &before,
                     ReportRows &rows, PeriodForm form, QString &nativeError)
{
    rows.clear();
    if (form == PeriodForm::Fast) {
        if (IsDetail(report)) {
            switch (ReadDetail(run, dialect, report == PeriodReport::DetailService, after, before,
                               rows, conn, &nativeError)) {
            case DetailRead::Done:
                return true;
            case DetailRead::Failed:
                return false;
            case DetailRead::Unreadable:
                break;
            }
        } else if (dialect == SqlDialect::Sqlite && HasRangeCountIndexes(conn)) {
            QSqlQuery *query = run(RangeCountSql(report), {after, before});
            if (!query)
                return false;
            FillRows(*query, rows);
            return true;
        }
    }
    QSqlQuery *query = run(PeriodSql(dialect, report), PeriodBinds(report, after, before));
    if (!query)
        return false;
    FillRows(*query, rows);
    return true;
}

} // namespace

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

const char *MonthlyRoutine(MonthlyBy by)
{
    return by == MonthlyBy::Service ? "ViewRptService" : "ViewRptCounter";
}

bool QueryPeriodReport(const QSqlDatabase &conn, SqlDialect dialect, PeriodReport report,
                       const QDateTime &after, const QDateTime &before, ReportRows &rows,
                       QString &error, PeriodForm form)
{
    rows.clear();
    error.clear();
    QSqlDatabase db = conn;
    if (!db.isOpen()) {
        error = QStringLiteral("the database is not open");
        return false;
    }
    // One transaction: the rows are one view of the tables, as the hall's own read is.
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    bool ok = false;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const StatementRunner run = [&](const QString &sql,
                                        const QVariantList &values) -> QSqlQuery * {
            QByteArray problem;
            if (!CheckSqlNames(sql, problem)) {
                error = QString::fromUtf8(problem);
                return nullptr;
            }
            bool ran = query.prepare(sql);
            if (ran) {
                for (const QVariant &value : values)
                    query.addBindValue(value);
                ran = query.exec();
            }
            if (!ran) {
                error = query.lastError().text();
                return nullptr;
            }
            return &query;
        };
        QString nativeError;
        ok = RunPeriodReport(run, db, dialect, report, after, before, rows, form, nativeError);
        if (!ok && error.isEmpty())
            error = nativeError;
    }
    if (!db.commit() && ok) {
        error = db.lastError().text();
        ok = false;
    }
    if (!ok) {
        db.rollback();
        rows.clear();
        if (error.isEmpty())
            error = QStringLiteral("the report could not be read");
    }
    return ok;
}

bool ReadPeriodReport(Database &db, PeriodReport report, const QDateTime &after,
                      const QDateTime &before, ReportRows &rows, QString &error, PeriodForm form)
{
    rows.clear();
    error.clear();
    DbWork work(db, PeriodRoutine(report), WorkLength::Long);
    if (!work.Ok()) {
        error = QStringLiteral("the database is not open");
        return false;
    }
    const StatementRunner run = [&](const QString &sql, const QVariantList &values) -> QSqlQuery * {
        if (work.Exec(sql, values))
            return &work.Query();
        error = work.Query().lastError().text();
        return nullptr;
    };
    QString nativeError;
    if (!RunPeriodReport(run, db.Connection(), db.Dialect(), report, after, before, rows, form,
                         nativeError)) {
        if (error.isEmpty() && !nativeError.isEmpty()) {
            // The work logs it, as it logs a failed statement of its own.
            work.Fail(nativeError.toUtf8());
            error = nativeError;
        }
        if (error.isEmpty())
            error = QStringLiteral("the report could not be read");
        rows.clear();
        return false;
    }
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
    if (QueryMonthlyCounts(conn, dialect, by, year, month, rows, error))
        return true;
    AddLog(QByteArray(MonthlyRoutine(by)) + ": " + error.toUtf8(), LogStyle::Error);
    return false;
}

bool QueryMonthlyCounts(const QSqlDatabase &conn, SqlDialect dialect, MonthlyBy by, int year,
                        int month, ReportRows &rows, QString &error)
{
    rows.clear();
    error.clear();
    const QDate first(year, month == 0 ? 1 : month, 1);
    if (year < 1 || year > 9999 || month < 0 || month > 12 || !first.isValid()) {
        error = QStringLiteral("no such year or month");
        return false;
    }
    const QDate end = month == 0 ? first.addYears(1) : first.addMonths(1);
    const bool counts = dialect == SqlDialect::Sqlite && HasServedIndexes(conn, by);
    const QString sql =
        counts ? MonthlyCountSql(by, month == 0 ? 12 : 1) : MonthlyGroupSql(dialect, by);
    QByteArray problem;
    if (!CheckSqlNames(sql, problem)) {
        error = QString::fromUtf8(problem);
        return false;
    }
    QSqlQuery query(conn);
    query.setForwardOnly(true);
    bool ran = query.prepare(sql);
    if (ran) {
        const QVariantList binds = counts ? MonthlyBinds(year, month, first, end)
                                          : QVariantList{first.startOfDay(), end.startOfDay()};
        for (const QVariant &value : binds)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran) {
        error = query.lastError().text();
        if (error.isEmpty())
            error = QStringLiteral("the database is not open");
        return false;
    }
    FillRows(query, rows);
    return true;
}

} // namespace hall
