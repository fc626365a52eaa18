// The configuration window's own statements.
#include "engine/db/setupedits.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/queue/halltables.h"

namespace hall {

bool DeleteService(Database &db, int32_t qId)
{
    // The service's links are deleted before its Queue row, in one work. Commit's result therefore
    // stands for both deletes together.
    DbWork work(db, "DeleteService");
    work.Exec(QStringLiteral(R"(DELETE FROM "Queue-Display" WHERE "q_Id" = ?)"), {qId});
    work.Exec(QStringLiteral(R"(DELETE FROM "Queue" WHERE "q_Id" = ?)"), {qId});
    return work.Commit();
}

bool DeleteDevice(Database &db, int32_t dId)
{
    DbWork work(db, "DeleteDevice");
    work.Exec(QStringLiteral(R"(DELETE FROM "Queue-Display" WHERE "d_Id" = ?)"), {dId});
    work.Exec(QStringLiteral(R"(DELETE FROM "ScanPlan" WHERE "d_Id" = ?)"), {dId});
    // The same id is bound twice. This removes rows where the device is the main display (inf_Id)
    // and rows where it is the counter (d_Id).
    work.Exec(QStringLiteral(R"(DELETE FROM "Info-Direction" WHERE "inf_Id" = ? OR "d_Id" = ?)"),
              {dId, dId});
    work.Exec(QStringLiteral(R"(DELETE FROM "Display" WHERE "d_Id" = ?)"), {dId});
    return work.Commit();
}

bool EmptyDatabase(Database &db)
{
    // These eight tables are emptied in one long work. Each name is put into the text with arg()
    // because a table name cannot be a bound value.
    static const char *const kTables[] = {tbl::QueueDisplay, tbl::Display,       tbl::Queue,
                                          tbl::Hub,          tbl::InfoDirection, tbl::ScanPlan,
                                          tbl::rData,        tbl::qData};
    DbWork work(db, "EmptyDatabase", WorkLength::Long);
    for (const char *table : kTables)
        work.Exec(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
    return work.Commit();
}

LinkAddResult AddServiceCounterLink(Database &db, int32_t qId, int32_t dId)
{
    // The INNER JOIN counts a link only when its Queue row exists. A count above 0 ends the work
    // and reports AlreadyAssigned. A failed count or a count of 0 goes on to the insert, and
    // Commit then decides between Added and Failed.
    DbWork work(db, "AddServiceCounter");
    // A link counts only while its service exists: a link left by a deleted service is no
    // reason to refuse.
    if (work.Exec(QStringLiteral(R"(SELECT COUNT(*) FROM "Queue-Display" INNER JOIN "Queue"
                                    ON "Queue"."q_Id" = "Queue-Display"."q_Id"
                                    WHERE "Queue-Display"."d_Id" = ?
                                      AND "Queue-Display"."q_Id" = ?)"),
                  {dId, qId}) &&
        work.Query().next() && ValueInt(work.Query().value(0), 0) > 0) {
        (void)work.Commit(); // only ends the read that found the link
        return LinkAddResult::AlreadyAssigned;
    }
    work.Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("q_Id", "d_Id") VALUES (?, ?))"),
              {qId, dId});
    return work.Commit() ? LinkAddResult::Added : LinkAddResult::Failed;
}

// The new ID is the highest ID plus one. For example, IDs 1, 2 and 5 give 6, and an empty table
// gives 1 through COALESCE.
bool AddCounterMessage(Database &db, int32_t &id)
{
    DbWork work(db, "AddCounterMessage");
    int32_t next = 0;
    if (work.Exec(QStringLiteral(R"(SELECT COALESCE(MAX("ID"), 0) + 1 FROM "Message")")) &&
        work.Query().next())
        next = work.Query().value(0).toInt();
    // If the SELECT failed, `next` stays 0, so no row is inserted.
    if (next > 0)
        work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ''))"),
                  {next});
    // With no valid number, Commit is not called. `id` is written only after a successful Commit,
    // so on false it keeps the caller's value.
    if (next <= 0 || !work.Commit())
        return false;
    id = next;
    return true;
}

bool RemoveServiceCounterLink(Database &db, int32_t linkId)
{
    return RunStatement(db, "RemoveServiceCounterLink",
                        QStringLiteral(R"(DELETE FROM "Queue-Display" WHERE "ID" = ?)"), {linkId});
}

bool RemoveServiceLinks(Database &db, int32_t qId)
{
    return RunStatement(db, "RemoveServiceLinks",
                        QStringLiteral(R"(DELETE FROM "Queue-Display" WHERE "q_Id" = ?)"), {qId});
}

bool SetLinkPriority(Database &db, int32_t linkId, int32_t priority)
{
    return RunStatement(
        db, "SetLinkPriority",
        QStringLiteral(R"(UPDATE "Queue-Display" SET "q_priority" = ? WHERE "ID" = ?)"),
        {priority, linkId});
}

// d_HubId is written as 0. The row is not behind a hub, so ReadScanPlanView's default filter shows
// it.
bool AddScanPlanRow(Database &db, int32_t dId, int32_t order)
{
    return RunStatement(
        db, "AddScanPlanRow",
        QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order") VALUES (?, 0, ?))"),
        {dId, order});
}

bool RemoveScanPlanRow(Database &db, int32_t id)
{
    return RunStatement(db, "RemoveScanPlanRow",
                        QStringLiteral(R"(DELETE FROM "ScanPlan" WHERE "ID" = ?)"), {id});
}

bool SetScanPlanOrder(Database &db, int32_t id, int32_t order)
{
    return RunStatement(db, "SetScanPlanOrder",
                        QStringLiteral(R"(UPDATE "ScanPlan" SET "Order" = ? WHERE "ID" = ?)"),
                        {order, id});
}

// One DELETE with no WHERE, run in a work and committed.
bool ClearScanPlan(Database &db)
{
    DbWork work(db, "ClearScanPlan");
    work.Exec(QStringLiteral(R"(DELETE FROM "ScanPlan")"));
    return work.Commit();
}

bool ReplaceScanPlan(Database &db, const std::vector<ScanPlanEntry> &entries)
{
    // The plan is deleted and then rewritten in the order of `entries`, all in one work; an empty
    // `entries` leaves the plan empty. The routine name logged is "BuildAutoScanPlan".
    DbWork work(db, "BuildAutoScanPlan");
    work.Exec(QStringLiteral(R"(DELETE FROM "ScanPlan")"));
    for (const ScanPlanEntry &entry : entries)
        work.Exec(QStringLiteral(
                      R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order") VALUES (?, 0, ?))"),
                  {entry.d_Id, entry.Order});
    return work.Commit();
}

namespace {

// Only inserts. The caller's work owns the transaction and the earlier delete.
void UpdateDir(DbWork &work, int32_t displayId, int32_t counterId, int32_t direction)
{
    work.Exec(QStringLiteral(
                  R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id") VALUES (?, ?, ?))"),
              {displayId, counterId, direction});
}

} // namespace

bool ReplaceInfoDirection(Database &db, const std::vector<InfoDirectionEntry> &entries)
{
    // Every row is deleted first, so the table ends up holding exactly `entries`, written one row
    // each through UpdateDir.
    DbWork work(db, "UpdateDataDir");
    work.Exec(QStringLiteral(R"(DELETE FROM "Info-Direction")"));
    for (const InfoDirectionEntry &entry : entries)
        UpdateDir(work, entry.inf_Id, entry.d_Id, entry.Dir_Id);
    return work.Commit();
}

HubAddResult PutBehindHub(Database &db, int32_t hubId, int32_t dId)
{
    // `dId` is left out of the count, so an object already behind this hub does not count against
    // itself. The EXISTS makes the count 0 when `dId` is not a counter unit, so only counter units
    // can reach kHubMembers and get HubFull.
    DbWork work(db, "AddHubCounter");
    // The counter units behind the hub, the added one left out (it may be there already),
    // counted only when the added one is a counter unit itself.
    if (work.Exec(QStringLiteral(R"(SELECT COUNT(*) FROM "Display"
                                    WHERE "d_HubId" = ? AND "d_Type" = 0 AND "d_Id" <> ?
                                      AND EXISTS (SELECT 1 FROM "Display"
                                                  WHERE "d_Id" = ? AND "d_Type" = 0))"),
                  {hubId, dId, dId}) &&
        work.Query().next() && ValueInt(work.Query().value(0), 0) >= kHubMembers) {
        (void)work.Commit(); // only ends the read that found the hub full
        return HubAddResult::HubFull;
    }
    // The update runs when the count is below kHubMembers and also when the count query itself
    // failed; Commit then gives Added or Failed.
    work.Exec(QStringLiteral(R"(UPDATE "Display" SET "d_HubId" = ? WHERE "d_Id" = ?)"),
              {hubId, dId});
    return work.Commit() ? HubAddResult::Added : HubAddResult::Failed;
}

// Writes 0, not NULL. ReadHubFreeObjects with `busOnly` matches only d_HubId = 0.
bool RemoveFromHub(Database &db, int32_t dId)
{
    return RunStatement(db, "RemoveFromHub",
                        QStringLiteral(R"(UPDATE "Display" SET "d_HubId" = 0 WHERE "d_Id" = ?)"),
                        {dId});
}

// Clears d_HubId to 0 on every object that names this hub, in one statement.
bool RemoveAllFromHub(Database &db, int32_t hubId)
{
    return RunStatement(db, "RemoveAllFromHub",
                        QStringLiteral(R"(UPDATE "Display" SET "d_HubId" = 0 WHERE "d_HubId" = ?)"),
                        {hubId});
}

} // namespace hall
