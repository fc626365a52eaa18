// The queue places of waiting tickets and the stored renew date.
#include "engine/db/queueplaces.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"

#include <QDate>
#include <QSqlQuery>

namespace hall {

namespace {

constexpr int32_t kRenewRow = 1; // SystemRenew holds one row
const QString kRenewDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

int MarkTicketPlace(DbWork &work, int32_t tickDbId, double queueOrder, int32_t queueId)
{
    const QVariant order =
        queueOrder != 0 ? QVariant(queueOrder) : QVariant(QMetaType::fromType<double>());
    const bool done =
        queueId >= 0
            ? work.Exec(QStringLiteral(R"(UPDATE "rData" SET "QueueOrder" = ?, "QueueId" = ?
                                          WHERE "ID" = ?)"),
                        {order, queueId, tickDbId})
            : work.Exec(QStringLiteral(R"(UPDATE "rData" SET "QueueOrder" = ? WHERE "ID" = ?)"),
                        {order, tickDbId});
    return done ? work.Query().numRowsAffected() : -1;
}

bool ReadRenewRecord(Database &db, RenewRecord &record)
{
    record = RenewRecord();
    DbWork work(db, "ReadRenewDate", WorkLength::Short, WorkScope::OneRead);
    if (work.Exec(QStringLiteral(R"(SELECT "RenewDate", "RenewEnd", "RenewLastId", "WrongClockSeen"
                                    FROM "SystemRenew" WHERE "ID" = ?)"),
                  {kRenewRow}) &&
        work.Query().next()) {
        const QSqlQuery &q = work.Query();
        record.date = QDate::fromString(q.value(0).toString(), kRenewDateFormat);
        if (!q.value(1).isNull() && !q.value(2).isNull()) {
            record.end = q.value(1).toDateTime();
            record.lastId = q.value(2).toInt();
        }
        if (!q.value(3).isNull())
            record.wrongClockSeen = q.value(3).toDateTime();
    }
    return work.Commit();
}

bool ReadRenewDate(Database &db, QDate &date)
{
    RenewRecord record;
    const bool read = ReadRenewRecord(db, record);
    date = record.date;
    return read;
}

bool WriteRenewDate(Database &db, const QDate &date)
{
    DbWork work(db, "WriteRenewDate");
    work.Exec(
        QStringLiteral(R"(INSERT INTO "SystemRenew" ("ID", "RenewDate", "RenewEnd", "RenewLastId")
                                VALUES (?, ?, NULL, NULL)
                                ON CONFLICT ("ID") DO UPDATE SET "RenewDate" = excluded."RenewDate",
                                "RenewEnd" = NULL, "RenewLastId" = NULL, "WrongClockSeen" = NULL)"),
        {kRenewRow, date.toString(kRenewDateFormat)});
    return work.Commit();
}

void WriteRenewRecord(DbWork &work, const QDateTime &end, int32_t lastId)
{
    work.Exec(
        QStringLiteral(R"(INSERT INTO "SystemRenew" ("ID", "RenewDate", "RenewEnd", "RenewLastId")
                                VALUES (?, ?, ?, ?)
                                ON CONFLICT ("ID") DO UPDATE SET "RenewDate" = excluded."RenewDate",
                                "RenewEnd" = excluded."RenewEnd",
                                "RenewLastId" = excluded."RenewLastId", "WrongClockSeen" = NULL)"),
        {kRenewRow, end.date().toString(kRenewDateFormat), end, lastId});
}

void WriteWrongClockSeen(DbWork &work, const QDateTime &seen)
{
    work.Exec(QStringLiteral(R"(UPDATE "SystemRenew" SET "WrongClockSeen" = ? WHERE "ID" = ?)"),
              {seen, kRenewRow});
}

} // namespace hall
