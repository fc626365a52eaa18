// The queue places of waiting tickets and the stored renew date.
#include "engine/db/queueplaces.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"

#include <QDate>
#include <QSqlQuery>

namespace hall {

namespace {

// Every statement here names this ID, so the upserts keep updating the one row instead of adding
// more.
constexpr int32_t kRenewRow = 1; // SystemRenew holds one row
// The date is written and parsed in this one format; stored text in any other form reads back as
// an invalid QDate.
const QString kRenewDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

int MarkTicketPlace(DbWork &work, int32_t tickDbId, double queueOrder, int32_t queueId)
{
    // A zero place binds a null of type double, so QueueOrder becomes NULL rather than 0.
    const QVariant order =
        queueOrder != 0 ? QVariant(queueOrder) : QVariant(QMetaType::fromType<double>());
    // With a negative queueId, QueueId is left as stored and only the place changes.
    const bool done =
        queueId >= 0
            ? work.Exec(QStringLiteral(R"(UPDATE "rData" SET "QueueOrder" = ?, "QueueId" = ?
                                          WHERE "ID" = ?)"),
                        {order, queueId, tickDbId})
            : work.Exec(QStringLiteral(R"(UPDATE "rData" SET "QueueOrder" = ? WHERE "ID" = ?)"),
                        {order, tickDbId});
    // The count is read only after a successful statement, so 0 means no row had that ID and -1
    // means the statement failed.
    return done ? work.Query().numRowsAffected() : -1;
}

bool ReadRenewRecord(Database &db, RenewRecord &record)
{
    // Reset first, so a missing row or a failed read leaves the defaults: an invalid date and both
    // IDs at -1.
    record = RenewRecord();
    DbWork work(db, "ReadRenewDate", WorkLength::Short, WorkScope::OneRead);
    if (work.Exec(QStringLiteral(R"(SELECT "RenewDate", "RenewEnd", "RenewLastId", "WrongClockSeen",
                                    "WrongClockLastId" FROM "SystemRenew" WHERE "ID" = ?)"),
                  {kRenewRow}) &&
        work.Query().next()) {
        const QSqlQuery &q = work.Query();
        record.date = QDate::fromString(q.value(0).toString(), kRenewDateFormat);
        // The end moment and lastId are taken only as a pair; if either column is null, both keep
        // their defaults.
        if (!q.value(1).isNull() && !q.value(2).isNull()) {
            record.end = q.value(1).toDateTime();
            record.lastId = q.value(2).toInt();
        }
        if (!q.value(3).isNull())
            record.wrongClockSeen = q.value(3).toDateTime();
        // A verdict stored before its rows were recorded has none: its times alone.
        if (!q.value(3).isNull() && !q.value(4).isNull())
            record.wrongClockLastId = q.value(4).toInt();
    }
    // A missing row is not treated as a failure here; the result is the commit's alone.
    return work.Commit();
}

bool ReadRenewDate(Database &db, QDate &date)
{
    RenewRecord record;
    // The date is copied even when the read failed, in which case it is the reset record's invalid
    // date.
    const bool read = ReadRenewRecord(db, record);
    date = record.date;
    return read;
}

bool WriteRenewDate(Database &db, const QDate &date)
{
    DbWork work(db, "WriteRenewDate");
    // The statement's own result is not checked; the commit reports the failure. Writing a date
    // this way also clears the end, lastId and any wrong-clock verdict.
    work.Exec(
        QStringLiteral(R"(INSERT INTO "SystemRenew" ("ID", "RenewDate", "RenewEnd", "RenewLastId")
                                VALUES (?, ?, NULL, NULL)
                                ON CONFLICT ("ID") DO UPDATE SET "RenewDate" = excluded."RenewDate",
                                "RenewEnd" = NULL, "RenewLastId" = NULL, "WrongClockSeen" = NULL,
                                "WrongClockLastId" = NULL)"),
        {kRenewRow, date.toString(kRenewDateFormat)});
    return work.Commit();
}

void WriteRenewRecord(DbWork &work, const QDateTime &end, int32_t lastId)
{
    // Runs in the caller's work with no commit here; the stored date is the date part of `end`,
    // and any earlier wrong-clock verdict is cleared.
    work.Exec(
        QStringLiteral(R"(INSERT INTO "SystemRenew" ("ID", "RenewDate", "RenewEnd", "RenewLastId")
                                VALUES (?, ?, ?, ?)
                                ON CONFLICT ("ID") DO UPDATE SET "RenewDate" = excluded."RenewDate",
                                "RenewEnd" = excluded."RenewEnd",
                                "RenewLastId" = excluded."RenewLastId", "WrongClockSeen" = NULL,
                                "WrongClockLastId" = NULL)"),
        {kRenewRow, end.date().toString(kRenewDateFormat), end, lastId});
}

int32_t ReadWrongClockLastId(DbWork &work)
{
    // Gives -1 when the statement fails, when there is no row, or when WrongClockSeen is null, so
    // a cleared verdict reads the same as none.
    if (!work.Exec(QStringLiteral(R"(SELECT "WrongClockLastId" FROM "SystemRenew"
                                     WHERE "ID" = ? AND "WrongClockSeen" IS NOT NULL)"),
                   {kRenewRow}) ||
        !work.Query().next())
        return -1;
    // ValueInt is handed -1 as its fallback value, the same value the other no-verdict cases
    // return.
    return ValueInt(work.Query().value(0), -1);
}

void WriteWrongClockSeen(DbWork &work, const QDateTime &seen)
{
    // The rows stored so far, in the writer's order: those the wrong clock stamped.
    work.Exec(QStringLiteral(R"(UPDATE "SystemRenew" SET "WrongClockSeen" = ?,
                                "WrongClockLastId" = (SELECT COALESCE(MAX("ID"), 0) FROM "rData")
                                WHERE "ID" = ?)"),
              {seen, kRenewRow});
}

} // namespace hall
