// The range counts of a period on SQLite.
//
// SQLite has no hash aggregate: grouping a year's million finished tickets by day and
// service sorts them all (0.5 to 0.9 s over five million archived tickets). Here each
// service or counter and day (or the whole period, for a chart per service or counter; or
// each day's hour, for the chart per hour) is one COUNT over a short range of an index of
// the finished tickets (by time, by service, by counter; both tables), so every ticket is
// stepped over once in an index and nothing is sorted: about a fifth of the time.
//
// The ranges cut the period where the grouping form's keys change: a stored time is ISO
// text ("2024-03-05T09:00:00.000", written by the program), so the tickets of day D are
// those after the text "D" and before the text of the next day, and those of hour H of
// day D are after "DTHH" and before "DTHH+1"; the first and last ranges are narrowed to
// the period's own bounds (the lower one strict, as in the grouping form). A ticket whose
// service or counter is not in "Queue" or "Display" is left out, as the joins of the
// grouping form leave it out: the other unit's column is in the index, and the test of
// it is marked (+) so that it filters the range and never picks the index instead.
#include "engine/reports/reportcounts.h"

#include "engine/db/dbnames.h"

#include <QSqlQuery>
#include <QStringList>

namespace hall {

namespace {

enum class Unit {
    Service,
    Counter,
    Either, // a count over both units (the chart per hour)
};

// The finished tickets of both tables in the range (`from`, `to`) of `unit` `value`,
// whose service and counter are both known.
QString RangeCount(Unit unit, const QString &value, const QString &from, const QString &to)
{
    QStringList counts;
    for (const char *table : {"rData", "qData"}) {
        const QLatin1String t(table);
        QString match;
        if (unit == Unit::Service)
            match = QStringLiteral(R"("%1"."ServiceId" = %2 AND
                +"%1"."DisplayId" IN (SELECT "d_Id" FROM "Display"))")
                        .arg(t, value);
        else if (unit == Unit::Counter)
            match = QStringLiteral(R"("%1"."DisplayId" = %2 AND
                +"%1"."ServiceId" IN (SELECT "q_Id" FROM "Queue"))")
                        .arg(t, value);
        else
            match = QStringLiteral(R"(+"%1"."ServiceId" IN (SELECT "q_Id" FROM "Queue") AND
                +"%1"."DisplayId" IN (SELECT "d_Id" FROM "Display"))")
                        .arg(t);
        counts << QStringLiteral(R"((SELECT COUNT(*) FROM "%1" WHERE %2
                                      AND "%1"."DateTimeFinish" IS NOT NULL
                                      AND "%1"."DateTime" > %3 AND "%1"."DateTime" < %4))")
                      .arg(t, match, from, to);
    }
    return counts.join(QStringLiteral(" + "));
}

// The period's bounds (the two bound values) and its days, from the day of the lower
// bound to that of the upper one.
constexpr char kBoundsAndDays[] =
    R"(WITH RECURSIVE "PeriodBounds" ("pAfter", "pBefore") AS (VALUES (?, ?)),
       "PeriodDays" ("mDay") AS (
           SELECT substr("PeriodBounds"."pAfter", 1, 10) FROM "PeriodBounds"
           UNION ALL
           SELECT date("PeriodDays"."mDay", '+1 day') FROM "PeriodDays" CROSS JOIN "PeriodBounds"
           WHERE "PeriodDays"."mDay" < substr("PeriodBounds"."pBefore", 1, 10)))";

// Each day's range, inside the period.
constexpr char kDayRanges[] =
    R"(, "PeriodRanges" ("mDay", "mFrom", "mTo") AS (
           SELECT "PeriodDays"."mDay", max("PeriodBounds"."pAfter", "PeriodDays"."mDay"),
                  min("PeriodBounds"."pBefore", date("PeriodDays"."mDay", '+1 day'))
           FROM "PeriodDays" CROSS JOIN "PeriodBounds"))";

// Each hour's range of each day, inside the period.
constexpr char kHourRanges[] =
    R"(, "PeriodHours" ("mHour") AS (
           SELECT 0 UNION ALL SELECT "PeriodHours"."mHour" + 1 FROM "PeriodHours" WHERE "PeriodHours"."mHour" < 23),
       "PeriodRanges" ("mHour", "mFrom", "mTo") AS (
           SELECT "PeriodHours"."mHour",
                  max("PeriodBounds"."pAfter", "PeriodDays"."mDay" || 'T' || printf('%02d', "PeriodHours"."mHour")),
                  min("PeriodBounds"."pBefore",
                      "PeriodDays"."mDay" || 'T' || printf('%02d', "PeriodHours"."mHour" + 1))
           FROM "PeriodDays" CROSS JOIN "PeriodHours" CROSS JOIN "PeriodBounds"))";

// The bounds alone (a chart per service or counter counts the whole period at once).
constexpr char kBounds[] = R"(WITH "PeriodBounds" ("pAfter", "pBefore") AS (VALUES (?, ?)))";

// MATERIALIZED: otherwise the counts run twice, for the filter and for the result.
QString Counted(const QString &with, const QString &columns, const QString &from,
                const QString &result)
{
    return QStringLiteral(R"(%1, "Counts" AS MATERIALIZED (SELECT %2 FROM %3) %4)")
        .arg(with, columns, from, result);
}

} // namespace

bool HasRangeCountIndexes(const QSqlDatabase &conn)
{
    QSqlQuery query(conn);
    query.setForwardOnly(true);
    const char *const names[] = {idx::rData_Finished,        idx::qData_Finished,
                                 idx::rData_FinishedService, idx::qData_FinishedService,
                                 idx::rData_FinishedCounter, idx::qData_FinishedCounter};
    if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                      "AND name IN (?, ?, ?, ?, ?, ?)")))
        return false;
    for (const char *name : names)
        query.addBindValue(QString::fromLatin1(name));
    return query.exec() && query.next() && query.value(0).toInt() == int(std::size(names));
}

QString RangeCountSql(PeriodReport report)
{
    const QString days = QString::fromLatin1(kBoundsAndDays) + QString::fromLatin1(kDayRanges);
    const QString range = QStringLiteral(R"("PeriodRanges"."mFrom")");
    const QString rangeEnd = QStringLiteral(R"("PeriodRanges"."mTo")");
    const QString after = QStringLiteral(R"("PeriodBounds"."pAfter")");
    const QString before = QStringLiteral(R"("PeriodBounds"."pBefore")");
    const QString service = QStringLiteral(R"("Queue"."q_Id")");
    const QString counter = QStringLiteral(R"("Display"."d_Id")");
    switch (report) {
    case PeriodReport::TotalService:
        return Counted(
            days,
            QStringLiteral(R"("PeriodRanges"."mDay" AS "mDay", "Queue"."q_Id" AS "ServiceId",
                                         "Queue"."q_Name" AS "q_Name", %1 AS "Quantity",
                                         "Queue"."q_Description" AS "q_Description")")
                .arg(RangeCount(Unit::Service, service, range, rangeEnd)),
            QStringLiteral(R"("PeriodRanges" CROSS JOIN "Queue")"),
            QStringLiteral(R"(SELECT "mDay", "ServiceId", "q_Name", "Quantity",
                                                "q_Description"
                                         FROM "Counts" WHERE "Quantity" > 0 ORDER BY 1, 2)"));
    case PeriodReport::TotalCounter:
        return Counted(
            days,
            QStringLiteral(R"("PeriodRanges"."mDay" AS "mDay", "Display"."d_Id" AS "DisplayId",
                                         "Display"."d_Number" AS "d_Number",
                                         "Display"."d_name" AS "d_name", %1 AS "Quantity")")
                .arg(RangeCount(Unit::Counter, counter, range, rangeEnd)),
            QStringLiteral(R"("PeriodRanges" CROSS JOIN "Display")"),
            QStringLiteral(R"(SELECT "mDay", "DisplayId", "d_Number", "d_name", "Quantity"
                                         FROM "Counts" WHERE "Quantity" > 0 ORDER BY 1, 3, 2)"));
    case PeriodReport::ChartService:
        return Counted(
            QString::fromLatin1(kBounds),
            QStringLiteral(R"("Queue"."q_Id" AS "ServiceId", "Queue"."q_Name" AS "q_Name",
                                         %1 AS "Quantity")")
                .arg(RangeCount(Unit::Service, service, after, before)),
            QStringLiteral(R"("PeriodBounds" CROSS JOIN "Queue")"),
            QStringLiteral(R"(SELECT "ServiceId", "q_Name", "Quantity"
                                         FROM "Counts" WHERE "Quantity" > 0 ORDER BY 1)"));
    case PeriodReport::ChartCounter:
        return Counted(QString::fromLatin1(kBounds),
                       QStringLiteral(R"("Display"."d_Id" AS "DisplayId",
                                         "Display"."d_Number" AS "d_Number",
                                         "Display"."d_name" AS "d_name", %1 AS "Quantity")")
                           .arg(RangeCount(Unit::Counter, counter, after, before)),
                       QStringLiteral(R"("PeriodBounds" CROSS JOIN "Display")"),
                       QStringLiteral(R"(SELECT "DisplayId", "d_Number", "d_name", "Quantity"
                                         FROM "Counts" WHERE "Quantity" > 0 ORDER BY 2, 1)"));
    case PeriodReport::ChartTime:
        return Counted(QString::fromLatin1(kBoundsAndDays) + QString::fromLatin1(kHourRanges),
                       QStringLiteral(R"("PeriodRanges"."mHour" AS "mHour", %1 AS "Quantity")")
                           .arg(RangeCount(Unit::Either, QString(), range, rangeEnd)),
                       QStringLiteral(R"("PeriodRanges")"),
                       QStringLiteral(R"(SELECT "mHour", SUM("Quantity") AS "Quantity"
                                         FROM "Counts" GROUP BY 1 HAVING SUM("Quantity") > 0
                                         ORDER BY 1)"));
    case PeriodReport::DetailService:
    case PeriodReport::DetailCounter:
        break;
    }
    return {};
}

} // namespace hall
