// Reading the lists of the queue configuration window.
#include "engine/db/setuplists.h"

#include "engine/db/dbwork.h"
#include "engine/db/resultrow.h"

#include <QVariantList>

namespace hall {

namespace {

// `rows` is cleared before reading, and each result row is copied through ResultRow. If Commit
// fails, `rows` is cleared again, so a caller never gets a partial list.
bool ReadRecords(Database &db, const char *routine, const QString &sql, const QVariantList &values,
                 std::vector<QSqlRecord> &rows)
{
    rows.clear();
    DbWork work(db, routine);
    if (work.Exec(sql, values)) {
        while (work.Query().next())
            rows.push_back(ResultRow(work.Query()));
    }
    if (!work.Commit()) {
        rows.clear();
        return false;
    }
    return true;
}

} // namespace

// Queue is LEFT JOINed, but the WHERE on "Queue"."q_Id" keeps only links whose service row exists.
// The LEFT JOIN of Display keeps a link whose Display row is missing, with those columns null.
bool ReadServiceLinks(Database &db, int32_t qId, std::vector<QSqlRecord> &rows)
{
    return ReadRecords(
        db, "ReadServiceLinks",
        QStringLiteral(R"(SELECT "Queue-Display"."ID", "Queue"."q_Id", "Queue"."q_Name",
                                 "Display"."d_Id", "Display"."d_Address", "Display"."d_name"
                          FROM ("Queue-Display" LEFT JOIN "Queue"
                                ON "Queue-Display"."q_Id" = "Queue"."q_Id")
                          LEFT JOIN "Display" ON "Queue-Display"."d_Id" = "Display"."d_Id"
                          WHERE "Queue"."q_Id" = ? ORDER BY "Queue-Display"."ID")"),
        {qId}, rows);
}

// Only d_Type 0 and 6 are read, sorted by d_Id.
bool ReadCounterList(Database &db, std::vector<QSqlRecord> &rows)
{
    return ReadRecords(db, "ReadCounterList",
                       QStringLiteral(R"(SELECT "d_Id", "d_Number", "d_Address", "d_name", "d_On",
                                                "d_Type" FROM "Display"
                                         WHERE "d_Type" = 0 OR "d_Type" = 6 ORDER BY "d_Id")"),
                       {}, rows);
}

// The INNER JOIN leaves out links whose Queue row no longer exists.
bool ReadCounterServices(Database &db, int32_t dId, std::vector<QSqlRecord> &rows)
{
    return ReadRecords(db, "ReadCounterServices",
                       QStringLiteral(R"(SELECT "Queue-Display"."ID", "Queue-Display"."d_Id",
                                 "Queue-Display"."q_Id", "Queue-Display"."q_priority",
                                 "Queue"."q_Number", "Queue"."q_Name"
                          FROM "Queue" INNER JOIN "Queue-Display"
                               ON "Queue"."q_Id" = "Queue-Display"."q_Id"
                          WHERE "Queue-Display"."d_Id" = ? ORDER BY "Queue-Display"."ID")"),
                       {dId}, rows);
}

// %1 becomes the hub filter or nothing. With the filter, a NULL d_HubId also fails "= 0" and is
// left out. NULLS FIRST puts rows without an Order first, with ties broken by ID. The INNER JOIN
// drops plan rows whose Display row is gone.
bool ReadScanPlanView(Database &db, std::vector<QSqlRecord> &rows, bool behindHubs)
{
    return ReadRecords(
        db, "ReadScanPlanView",
        QStringLiteral(R"(SELECT "ScanPlan"."ID", "ScanPlan"."d_Id", "Display"."d_name",
                                 "Display"."d_Number", "Display"."d_Address",
                                 "ScanPlan"."Order", "ScanPlan"."Notes"
                          FROM "Display" INNER JOIN "ScanPlan"
                               ON "Display"."d_Id" = "ScanPlan"."d_Id" %1
                          ORDER BY "ScanPlan"."Order" NULLS FIRST, "ScanPlan"."ID")")
            .arg(behindHubs ? QString() : QStringLiteral(R"(WHERE "ScanPlan"."d_HubId" = 0)")),
        {}, rows);
}

bool ReadDeviceList(Database &db, std::vector<QSqlRecord> &rows)
{
    return ReadRecords(db, "ReadDeviceList",
                       QStringLiteral(R"(SELECT "d_Id", "d_Number", "d_Address", "d_name", "d_On",
                                                "d_Type" FROM "Display" ORDER BY "d_Id")"),
                       {}, rows);
}

// Both lists are cleared first. A type ValueInt cannot read becomes -1 and falls into `others`,
// though the IN list admits only 0, 1, 2, 3 and 5. Types 1 and 5 go to `dispensers`, and the rest
// go to `others`.
bool ReadScanUnits(Database &db, std::vector<int32_t> &dispensers, std::vector<int32_t> &others)
{
    dispensers.clear();
    others.clear();
    DbWork work(db, "ReadScanUnits");
    if (work.Exec(QStringLiteral(R"(SELECT "d_Id", "d_Type" FROM "Display"
                                    WHERE "d_Type" IN (0, 1, 2, 3, 5) ORDER BY "d_Id")"))) {
        while (work.Query().next()) {
            const int32_t type = ValueInt(work.Query().value(1), -1);
            const int32_t dId = ValueInt(work.Query().value(0), 0);
            (type == 1 || type == 5 ? dispensers : others).push_back(dId);
        }
    }
    // On a failed Commit both lists are emptied, so neither is returned half filled.
    if (!work.Commit()) {
        dispensers.clear();
        others.clear();
        return false;
    }
    return true;
}

// `busOnly` narrows the filter from types 3 and 10 to type 3 alone.
bool ReadHubList(Database &db, std::vector<QSqlRecord> &rows, bool busOnly)
{
    return ReadRecords(db, "LoadHubCounter",
                       QStringLiteral(R"(SELECT "d_Id", "d_Number", "d_Address", "d_name", "d_On",
                                                "d_Type" FROM "Display"
                                         WHERE %1 ORDER BY "d_Id")")
                           .arg(busOnly ? QStringLiteral(R"("d_Type" = 3)")
                                        : QStringLiteral(R"("d_Type" = 3 OR "d_Type" = 10)")),
                       {}, rows);
}

// With `busOnly`, a NULL d_HubId fails "= 0" and is left out. Otherwise COALESCE treats NULL as 0.
// Type-10 hubs pass "<> 3", but rows with a NULL d_Type do not.
bool ReadHubFreeObjects(Database &db, std::vector<QSqlRecord> &rows, bool busOnly)
{
    return ReadRecords(db, "LoadHubCounter",
                       QStringLiteral(R"(SELECT "d_Id", "d_Number", "d_Address", "d_name", "d_On",
                                                "d_Type" FROM "Display"
                                         WHERE "d_Type" <> 3 AND %1
                                         ORDER BY "d_Id")")
                           .arg(busOnly ? QStringLiteral(R"("d_HubId" = 0)")
                                        : QStringLiteral(R"(COALESCE("d_HubId", 0) = 0)")),
                       {}, rows);
}

// Lists every object whose d_HubId is `hubId`, whatever its d_Type.
bool ReadHubMembers(Database &db, int32_t hubId, std::vector<QSqlRecord> &rows)
{
    return ReadRecords(db, "LoadHubCounters",
                       QStringLiteral(R"(SELECT "d_Id", "d_Address", "d_name", "d_Number"
                                         FROM "Display" WHERE "d_HubId" = ? ORDER BY "d_Id")"),
                       {hubId}, rows);
}

} // namespace hall
