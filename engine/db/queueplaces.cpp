// The queue places of waiting tickets and the stored renew date.
#include "engine/db/queueplaces.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"

#include <QDate>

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

bool ReadRenewDate(Database &db, QDate &date)
{
    date = QDate();
    DbWork work(db, "ReadRenewDate", WorkLength::Short, WorkScope::OneRead);
    if (work.Exec(QStringLiteral(R"(SELECT "RenewDate" FROM "SystemRenew" WHERE "ID" = ?)"),
                  {kRenewRow}) &&
        work.Query().next())
        date = QDate::fromString(work.Query().value(0).toString(), kRenewDateFormat);
    return work.Commit();
}

bool WriteRenewDate(Database &db, const QDate &date)
{
    DbWork work(db, "WriteRenewDate");
    WriteRenewDate(work, date);
    return work.Commit();
}

void WriteRenewDate(DbWork &work, const QDate &date)
{
    work.Exec(QStringLiteral(R"(INSERT INTO "SystemRenew" ("ID", "RenewDate") VALUES (?, ?)
                                ON CONFLICT ("ID") DO UPDATE SET "RenewDate" = excluded."RenewDate")"),
              {kRenewRow, date.toString(kRenewDateFormat)});
}

} // namespace hall
