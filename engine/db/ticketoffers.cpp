// The offered numbers' table.
#include "engine/db/ticketoffers.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"

#include <QSqlQuery>

namespace hall {

// Each row is one statement in the caller's work, run in the order of `rows`, so a later row for
// the same unit overwrites or deletes what an earlier one wrote.
bool WriteTicketOffers(DbWork &work, const std::vector<TicketOfferRow> &rows)
{
    for (const TicketOfferRow &row : rows) {
        // Once a statement has spoilt the work, the remaining rows are skipped and the final Ok()
        // reports the failure.
        if (!work.Ok())
            break;
        if (row.ticketNo == 0) {
            // A ticketNo of 0 means the unit holds no number any more, so its row is removed
            // rather than stored.
            work.Exec(QStringLiteral(R"(DELETE FROM "TicketOffer" WHERE "DisplayId" = ?)"),
                      {row.dId});
            continue;
        }
        // The upsert keys on DisplayId: unit 7 offered 12 and then 15 keeps only the row with 15.
        work.Exec(QStringLiteral(R"(INSERT INTO "TicketOffer" ("DisplayId", "ServiceId", "TicketNo",
                                        "OfferedAt") VALUES (?, ?, ?, ?)
                                    ON CONFLICT ("DisplayId") DO UPDATE
                                    SET "ServiceId" = excluded."ServiceId",
                                        "TicketNo" = excluded."TicketNo",
                                        "OfferedAt" = excluded."OfferedAt")"),
                  {row.dId, row.serviceId, int(row.ticketNo), row.when});
    }
    return work.Ok();
}

bool ReadTicketOffers(Database &db, std::map<int32_t, TicketOfferRow> &offers)
{
    // Emptied first, so offers from an earlier call never survive a failed read.
    offers.clear();
    DbWork work(db, "ReadTicketOffers", WorkLength::Short, WorkScope::OneRead);
    if (work.Exec(QStringLiteral(
            R"(SELECT "DisplayId", "ServiceId", "TicketNo", "OfferedAt" FROM "TicketOffer")"))) {
        while (work.Query().next()) {
            TicketOfferRow row;
            row.dId = ValueInt(work.Query().value(0), 0);
            row.serviceId = ValueInt(work.Query().value(1), 0);
            row.ticketNo = static_cast<int16_t>(ValueInt(work.Query().value(2), 0));
            row.when = work.Query().value(3).toDateTime();
            offers[row.dId] = row;
        }
    }
    // The rows read count only if the work commits; otherwise the map is emptied again, so the
    // caller gets every offer or none.
    if (!work.Commit()) {
        offers.clear();
        return false;
    }
    return true;
}

} // namespace hall
