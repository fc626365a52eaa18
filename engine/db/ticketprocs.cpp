// The ticket-event routines over rData and DisplayStatus.
#include "engine/db/ticketprocs.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

#include <QDateTime>
#include <QSqlDriver>

#include <algorithm>

namespace hall {

namespace {

// rData keeps at most the column's size of a chain. A longer one (a forward list of more
// than 41 services) is cut after its last whole ";NN" item: the ticket is recorded with
// the start of its route rather than not at all.
QByteArray StoredChain(const QByteArray &chain, bool log = true)
{
    // A chain that fits the column is stored as it is, with no log line.
    if (chain.size() <= kServiceListSize)
        return chain;
    QByteArray cut = chain.left(kServiceListSize);
    // If the byte just past the cut is ';', the cut already ends on a whole item. Otherwise the
    // partial last item is dropped back to its ';'. With no ';' in the kept part at all, nothing
    // of the chain is kept.
    if (chain.at(kServiceListSize) != ';') {
        const qsizetype last = cut.lastIndexOf(';');
        cut.truncate(last < 0 ? 0 : last);
    }
    // FindTicketRowsOf passes false: it only recomputes the stored form to compare chains, and
    // must not log the warning a second time.
    if (log)
        AddLog("AddTicket: the ticket chain is longer than " +
                   QByteArray::number(kServiceListSize) + " bytes; its end is not stored",
               LogStyle::Warning);
    return cut;
}

} // namespace

int32_t InsertTicketRow(DbWork &work, const QDateTime &when, int16_t ticketNo, int16_t serviceId,
                        int16_t counterId, const QByteArray &ticketChain, int16_t flags,
                        bool emergency, int16_t mark)
{
    // RETURNING gives the new ID in the same round trip. `emergency` goes to ticketFlag as 1 or 0.
    // A negative mark is bound as a typed null int, so ticketMark is stored as NULL.
    if (!work.Exec(QStringLiteral(
                       R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DisplayId", "DateTime",
                              "Announced", "Action", "Call", "Flags", "ticketFlag", "ticketChain",
                              "ticketMark")
                          VALUES (?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?) RETURNING "ID")"),
                   {int(ticketNo), int(serviceId), int(counterId), when, int(flags),
                    emergency ? 1 : 0, BytesValue(StoredChain(ticketChain)),
                    mark < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(int(mark))}))
        return 0;
    // A statement that ran but returned no row, or an ID of 0 or less, is treated as a failure.
    // Fail spoils the work and the caller gets 0.
    const int32_t id = work.Query().next() ? ValueInt(work.Query().value(0), 0) : 0;
    if (id <= 0)
        work.Fail("no ID came back for the new row");
    return id > 0 ? id : 0;
}

size_t RowsAStatement(DbWork &work, size_t valuesARow, size_t most)
{
    // The driver of the work's query decides. With no driver, or one without named placeholders,
    // each statement takes `most` rows.
    const QSqlDriver *driver = work.Query().driver();
    if (driver == nullptr || !driver->hasFeature(QSqlDriver::NamedPlaceholders))
        return most;
    // About a hundred values: the names' look-ups stay a small part of a statement's cost.
    constexpr size_t kNamedValues = 128;
    // With 8 values a row, 128 / 8 = 16 rows, clamped into [1, most]. A valuesARow of 0 counts as
    // 1, which avoids dividing by zero.
    return std::clamp<size_t>(kNamedValues / std::max<size_t>(valuesARow, 1), 1, most);
}

bool InsertTicketRows(DbWork &work, const std::vector<TicketRowValues> &rows,
                      std::vector<int32_t> &ids)
{
    ids.clear();
    // Each statement's values stay well inside either engine's limit of bound values.
    const size_t rowsAStatement = RowsAStatement(work, 8, 400);
    // Rows go in batches of rowsAStatement. For example, 40 rows at 16 a statement make statements
    // of 16, 16 and 8 rows.
    for (size_t first = 0; first < rows.size(); first += rowsAStatement) {
        const size_t end = std::min(rows.size(), first + rowsAStatement);
        QString sql = QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DisplayId",
                              "DateTime", "Announced", "Action", "Call", "Flags", "ticketFlag",
                              "ticketChain", "ticketMark") VALUES )");
        QVariantList values;
        values.reserve(qsizetype(end - first) * 8);
        for (size_t i = first; i < end; ++i) {
            const TicketRowValues &r = rows[i];
            // Only the first tuple has no leading comma. Announced, Action and Call are written as
            // the constants 0.
            sql += i == first ? QStringLiteral("(?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?)")
                              : QStringLiteral(", (?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?)");
            // Eight values a row, in the order of the placeholders: TicketNo, ServiceId,
            // DisplayId, DateTime, Flags, ticketFlag, ticketChain, ticketMark. This count is the 8
            // given to RowsAStatement.
            values << int(r.ticketNo) << int(r.serviceId) << int(r.counterId) << r.when
                   << int(r.flags) << (r.emergency ? 1 : 0) << BytesValue(StoredChain(r.chain))
                   << (r.mark < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(int(r.mark)));
        }
        sql += QStringLiteral(R"( RETURNING "ID")");
        if (!work.Exec(sql, values))
            return false;
        // The rows are added in the order of the values, each with a higher ID than the one
        // before (the identity only grows), whatever order they come back in.
        std::vector<int32_t> added;
        added.reserve(end - first);
        while (work.Query().next())
            added.push_back(ValueInt(work.Query().value(0), 0));
        std::sort(added.begin(), added.end());
        // The count must equal the batch's rows. After sorting, the front is the smallest ID, so
        // checking it alone rules out any ID of 0 or below.
        if (added.size() != end - first || (!added.empty() && added.front() <= 0)) {
            work.Fail("no ID came back for a new row");
            return false;
        }
        // Each batch's IDs are appended in turn, so `ids` lines up with `rows` across all batches.
        ids.insert(ids.end(), added.begin(), added.end());
    }
    return true;
}

bool FindTicketRowsOf(DbWork &work, const std::vector<TicketRowValues> &rows,
                      std::vector<std::vector<int32_t>> &ids)
{
    // Every row starts with an empty list; a row with no stored match keeps it.
    ids.assign(rows.size(), {});
    // PostgreSQL gives a list of values no types of its own: its first row says them. (On
    // SQLite a cast to a time would make the text of one a number.)
    const QSqlDriver *driver = work.Query().driver();
    const bool typed = driver != nullptr && driver->dbmsType() == QSqlDriver::PostgreSQL;
    constexpr size_t kValuesARow = 6; // the row's index, then the five values compared
    const size_t rowsAStatement = RowsAStatement(work, kValuesARow, 300);
    for (size_t first = 0; first < rows.size(); first += rowsAStatement) {
        const size_t end = std::min(rows.size(), first + rowsAStatement);
        QString sql = QStringLiteral(R"(SELECT v.column1, "rData"."ID", "rData"."ticketChain"
                                        FROM (VALUES )");
        QVariantList values;
        values.reserve(qsizetype((end - first) * kValuesARow));
        for (size_t i = first; i < end; ++i) {
            const TicketRowValues &r = rows[i];
            // Only the first tuple carries the casts on PostgreSQL; the later tuples take their
            // column types from it. The first value of each tuple is the row's index.
            sql += i > first ? QStringLiteral(", (?, ?, ?, ?, ?, ?)")
                   : typed   ? QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER), "
                                                "CAST(? AS INTEGER), CAST(? AS INTEGER), "
                                                "CAST(? AS TIMESTAMP), CAST(? AS INTEGER))")
                             : QStringLiteral("(?, ?, ?, ?, ?, ?)");
            // `i` is the absolute index into `rows`, not the index within the batch, so each
            // result maps straight back to its row.
            values << int(i) << int(r.ticketNo) << int(r.serviceId) << int(r.flags) << r.when
                   << (r.emergency ? 1 : 0);
        }
        // column1 to column6 are the default names of the VALUES columns. The join compares five
        // values and the chain is compared afterwards. Ordering by index and then ID lists each
        // row's matches oldest first.
        sql += QStringLiteral(R"() AS v JOIN "rData" ON "rData"."TicketNo" = v.column2
                                     AND "rData"."ServiceId" = v.column3
                                     AND "rData"."Flags" = v.column4
                                     AND "rData"."DateTime" = v.column5
                                     AND "rData"."ticketFlag" = v.column6
                                 ORDER BY v.column1, "rData"."ID")");
        if (!work.Exec(sql, values))
            return false;
        while (work.Query().next()) {
            const int32_t i = ValueInt(work.Query().value(0), -1);
            // An index outside this batch cannot belong to it and is skipped.
            if (i < int32_t(first) || i >= int32_t(end))
                continue;
            // An empty chain may be stored as null: the chains are compared here.
            if (ValueBytes(work.Query().value(2)) == StoredChain(rows[size_t(i)].chain, false))
                ids[size_t(i)].push_back(ValueInt(work.Query().value(1), 0));
        }
    }
    return true;
}

int MarkTicketAnnounced(DbWork &work, const QDateTime &when, int32_t tickDbId, int16_t counterId,
                        int16_t callState)
{
    // The bound values follow the placeholders: counterId, when, callState, tickDbId.
    if (!work.Exec(QStringLiteral(R"(UPDATE "rData" SET "Announced" = 1, "DisplayId" = ?,
                                         "DateTimeServ" = ?, "Call" = ? WHERE "ID" = ?)"),
                   {int(counterId), when, int(callState), tickDbId}))
        return -1;
    // 0 means no row has this ID. UpdateOneRow turns that into a failure.
    return work.Query().numRowsAffected();
}

int MarkTicketFinished(DbWork &work, const QDateTime &when, int32_t tickDbId, int16_t act)
{
    if (!work.Exec(QStringLiteral(R"(UPDATE "rData" SET "DateTimeFinish" = ?, "Action" = ?
                                     WHERE "ID" = ?)"),
                   {when, int(act), tickDbId}))
        return -1;
    return work.Query().numRowsAffected();
}

int MarkTicketWaiting(DbWork &work, int32_t tickDbId, const TicketPlace &place)
{
    // A negative queueId resets only Announced. Otherwise the passes, queue and order are stored
    // too, and an order of 0 is bound as a typed null double, which stores NULL.
    const bool placed =
        place.queueId < 0
            ? work.Exec(QStringLiteral(R"(UPDATE "rData" SET "Announced" = 0 WHERE "ID" = ?)"),
                        {tickDbId})
            : work.Exec(QStringLiteral(R"(UPDATE "rData" SET "Announced" = 0, "Passes" = ?,
                                              "QueueId" = ?, "QueueOrder" = ? WHERE "ID" = ?)"),
                        {int(place.passes), place.queueId,
                         place.order != 0 ? QVariant(place.order)
                                          : QVariant(QMetaType::fromType<double>()),
                         tickDbId});
    if (!placed)
        return -1;
    return work.Query().numRowsAffected();
}

int32_t AddTicket(Database &db, int16_t ticketNo, int16_t serviceId, int16_t counterId,
                  int32_t userId, const QByteArray &ticketChain, int16_t flags, bool emergency)
{
    // The operator who transferred the ticket has no column of its own in rData.
    Q_UNUSED(userId);
    DbWork work(db, "AddTicket");
    const int32_t id = InsertTicketRow(work, db.clock().Now(), ticketNo, serviceId, counterId,
                                       ticketChain, flags, emergency);
    // The ID counts only if the work commits; otherwise the caller gets 0.
    return work.Commit() ? id : 0;
}

namespace {

// A routine of one row's update: fails when the row is not there.
bool UpdateOneRow(DbWork &work, int changed, int32_t tickDbId)
{
    // -1 has already spoilt the work in Exec. 0 changed rows is made a failure here, so the Commit
    // below reports it.
    if (changed == 0)
        work.Fail("no ticket row " + QByteArray::number(tickDbId));
    return work.Commit();
}

} // namespace

bool TicketSetAnnounced(Database &db, int32_t tickDbId, int16_t counterId, int16_t userId,
                        int32_t serviceId, int16_t callState)
{
    // The row keeps its own service; the operator has no column in rData.
    Q_UNUSED(userId);
    Q_UNUSED(serviceId);
    DbWork work(db, "TicketSetAnnounced");
    // The update runs while the arguments are evaluated, before UpdateOneRow checks its count and
    // commits.
    return UpdateOneRow(work,
                        MarkTicketAnnounced(work, db.clock().Now(), tickDbId, counterId, callState),
                        tickDbId);
}

bool TicketSetFinish(Database &db, int32_t tickDbId, int16_t act)
{
    DbWork work(db, "TicketSetFinish");
    // Same shape as TicketSetAnnounced: the update, then the check for one changed row, then the
    // commit.
    return UpdateOneRow(work, MarkTicketFinished(work, db.clock().Now(), tickDbId, act), tickDbId);
}

bool TicketSetWaiting(Database &db, int32_t tickDbId, const TicketPlace &place)
{
    DbWork work(db, "TicketSetWaiting");
    // With the default `place`, queueId is -1, so only Announced is reset.
    return UpdateOneRow(work, MarkTicketWaiting(work, tickDbId, place), tickDbId);
}

bool WriteUnitStatuses(DbWork &work, const std::vector<UnitStatusRow> &rows)
{
    // Five bound values a row; Value3 is the literal '' in the statement and takes no value.
    const size_t rowsAStatement = RowsAStatement(work, 5, 300);
    // The loop stops as soon as the work is spoilt.
    for (size_t first = 0; first < rows.size() && work.Ok(); first += rowsAStatement) {
        const size_t end = std::min(rows.size(), first + rowsAStatement);
        QString sql = QStringLiteral(
            R"(INSERT INTO "DisplayStatus" ("dID", "Status", "Value1", "Value2", "Value3",
                   "Value4") VALUES )");
        QVariantList values;
        for (size_t i = first; i < end; ++i) {
            sql += i > first ? QStringLiteral(", (?, ?, ?, ?, '', ?)")
                             : QStringLiteral("(?, ?, ?, ?, '', ?)");
            // Value4 gets the moment `when`; Value1 and Value2 get the unit's two values.
            values << rows[i].dId << int(rows[i].status) << rows[i].value1 << rows[i].value2
                   << rows[i].when;
        }
        // The upsert on dID keeps one row for each unit, so its latest report replaces the earlier
        // one.
        sql += QStringLiteral(R"( ON CONFLICT ("dID") DO UPDATE SET "Status" = excluded."Status",
                                   "Value1" = excluded."Value1", "Value2" = excluded."Value2",
                                   "Value3" = excluded."Value3", "Value4" = excluded."Value4")");
        if (!work.Exec(sql, values))
            return false;
    }
    return work.Ok();
}

bool DisplaySetInfo(Database &db, int32_t dId, int16_t status, int32_t value1, int32_t value2)
{
    DbWork work(db, "DisplaySetInfo");
    // The result is not checked here: a failed statement spoils the work, and Commit then returns
    // false.
    WriteUnitStatuses(work, {{dId, status, value1, value2, db.clock().Now()}});
    return work.Commit();
}

} // namespace hall
