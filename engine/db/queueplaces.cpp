// The queue places of waiting tickets and the stored renew date.
#include "engine/db/queueplaces.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"

#include <QDate>

namespace hall {

namespace {

constexpr int32_t kRenewRow = 1; // SystemRenew holds one row
const QString kRenewDateFormat = QStringLiteral("yyyy-MM-dd");

bool UpdateTicket(const char *routine, Database &db, const QString &sql, const QVariantList &values,
                  int32_t tickDbId)
{
    DbWork work(db, routine);
    if (work.Exec(sql, values) && work.Query().numRowsAffected() == 0)
        work.Fail("no ticket row " + QByteArray::number(tickDbId));
    return work.Commit();
}

} // namespace

bool TicketSetPlace(Database &db, int32_t tickDbId, int16_t passes, int32_t queueId,
                    double queueOrder)
{
    return UpdateTicket("TicketSetPlace", db,
                        QStringLiteral(R"(UPDATE "rData" SET "Passes" = ?, "QueueId" = ?,
                                              "QueueOrder" = ? WHERE "ID" = ?)"),
                        {int(passes), queueId, queueOrder, tickDbId}, tickDbId);
}

bool TicketSetMark(Database &db, int32_t tickDbId, bool mark)
{
    return UpdateTicket("TicketSetMark", db,
                        QStringLiteral(R"(UPDATE "rData" SET "ticketMark" = ? WHERE "ID" = ?)"),
                        {mark ? 1 : 0, tickDbId}, tickDbId);
}

bool TicketsSetOrder(Database &db, int32_t queueId, const std::vector<TicketOrder> &places)
{
    DbWork work(db, "TicketsSetOrder");
    for (const TicketOrder &place : places) {
        if (queueId >= 0)
            work.Exec(QStringLiteral(R"(UPDATE "rData" SET "QueueOrder" = ?, "QueueId" = ?
                                        WHERE "ID" = ?)"),
                      {place.queueOrder, queueId, place.tickDbId});
        else
            work.Exec(QStringLiteral(R"(UPDATE "rData" SET "QueueOrder" = ? WHERE "ID" = ?)"),
                      {place.queueOrder, place.tickDbId});
    }
    return work.Commit();
}

bool ReadRenewDate(Database &db, QDate &date)
{
    date = QDate();
    DbWork work(db, "ReadRenewDate");
    if (work.Exec(QStringLiteral(R"(SELECT "RenewDate" FROM "SystemRenew" WHERE "ID" = ?)"),
                  {kRenewRow}) &&
        work.Query().next())
        date = QDate::fromString(work.Query().value(0).toString(), kRenewDateFormat);
    return work.Commit();
}

bool WriteRenewDate(Database &db, const QDate &date)
{
    DbWork work(db, "WriteRenewDate");
    work.Exec(QStringLiteral(R"(INSERT INTO "SystemRenew" ("ID", "RenewDate") VALUES (?, ?)
                                ON CONFLICT ("ID") DO UPDATE SET "RenewDate" = excluded."RenewDate")"),
              {kRenewRow, date.toString(kRenewDateFormat)});
    return work.Commit();
}

} // namespace hall
