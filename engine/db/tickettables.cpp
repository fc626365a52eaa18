// The ticket tables rData and qData as wholes.
#include "engine/db/tickettables.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/queueplaces.h"
#include "engine/db/resultrow.h"
#include "engine/db/ticketprocs.h"

#include <algorithm>

namespace hall {

namespace {

// Every column of qData, which all exist in rData under the same names.
constexpr char kArchiveColumns[] =
    R"("ID", "TicketNo", "ServiceId", "DisplayId", "DateTime", "DateTimeServ", "DateTimeFinish",)"
    R"( "Announced", "Action", "Call", "Flags", "ticketFlag", "ticketChain", "vote", "Passes",)"
    R"( "QueueOrder", "QueueId", "ticketMark")";

// The columns of an RDataRow, which TicketRow reads by name.
const QString kTicketRowSql = QStringLiteral(
    R"(SELECT "ID", "TicketNo", "ServiceId", "DisplayId", "DateTime", "Flags", "ticketFlag",
              "ticketChain", "Announced", "DateTimeServ", "Call", "Action", "DateTimeFinish", "Passes", "QueueOrder",
              "QueueId", "ticketMark" FROM "rData")");

// Each column is read by name from the ResultRow record, so the column order in kTicketRowSql does
// not matter. A null number takes ValueInt's fallback: 0 for most columns, and -1 for QueueId and
// ticketMark, which marks them as null.
RDataRow TicketRow(const QSqlQuery &q)
{
    const QSqlRecord record = ResultRow(q);
    const auto col = [&record](const char *name) {
        return record.value(QString::fromLatin1(name));
    };
    RDataRow row;
    row.ID = ValueInt(col("ID"), 0);
    row.TicketNo = static_cast<int16_t>(ValueInt(col("TicketNo"), 0));
    row.ServiceId = ValueInt(col("ServiceId"), 0);
    row.DisplayId = ValueInt(col("DisplayId"), 0);
    // The stamp is assigned only when the column is not null, so a null leaves RDataRow's invalid
    // QDateTime in place; the same holds for DateTimeServ and DateTimeFinish.
    if (const QVariant issued = col("DateTime"); !issued.isNull())
        row.DateTime = issued.toDateTime();
    row.Flags = static_cast<int16_t>(ValueInt(col("Flags"), 0));
    row.ticketFlag = ValueInt(col("ticketFlag"), 0) != 0;
    row.ticketChain = ValueBytes(col("ticketChain"));
    row.Announced = static_cast<int16_t>(ValueInt(col("Announced"), 0));
    if (const QVariant called = col("DateTimeServ"); !called.isNull())
        row.DateTimeServ = called.toDateTime();
    row.Call = static_cast<int16_t>(ValueInt(col("Call"), 0));
    row.Action = static_cast<int16_t>(ValueInt(col("Action"), 0));
    if (const QVariant finished = col("DateTimeFinish"); !finished.isNull())
        row.DateTimeFinish = finished.toDateTime();
    row.Passes = static_cast<int16_t>(ValueInt(col("Passes"), 0));
    // A null QueueOrder keeps the default 0.
    if (const QVariant order = col("QueueOrder"); !order.isNull())
        row.QueueOrder = order.toDouble();
    row.QueueId = ValueInt(col("QueueId"), -1);
    row.ticketMark = static_cast<int16_t>(ValueInt(col("ticketMark"), -1));
    return row;
}

// Runs one aggregate over the rows with Flags 0 and writes `result` only after Commit succeeds, so
// a failed read leaves the caller's value as it was. For example, GetMaxTicket with service 3 runs
// SELECT MAX("TicketNo") FROM "rData" WHERE "Flags" = 0 AND "ServiceId" = ?, with 3 bound.
bool IssuedAggregate(Database &db, const char *routine, const QString &aggregate, int32_t serviceId,
                     int32_t &result)
{
    DbWork work(db, routine);
    // The aggregate is pasted into the SQL as text, not bound. In this file it comes only from the
    // two fixed callers below.
    QString sql = QStringLiteral(R"(SELECT %1 FROM "rData" WHERE "Flags" = 0)").arg(aggregate);
    QVariantList values;
    // serviceId 0 adds no filter, so every service counts.
    if (serviceId != 0) {
        sql += QStringLiteral(R"( AND "ServiceId" = ?)");
        values << serviceId;
    }
    int32_t value = 0;
    if (work.Exec(sql, values)) {
        // MAX over no rows still returns one row holding NULL, which ValueInt turns into 0.
        if (work.Query().next())
            value = ValueInt(work.Query().value(0), 0);
        else
            work.Fail("the aggregate gave no row");
    }
    if (!work.Commit())
        return false;
    result = value;
    return true;
}

// Moves the rData rows `where` picks (every row when empty) to qData; `moved` the rows taken
// out of rData.
void MoveWhere(DbWork &work, const QString &where, const QVariantList &values, int &moved)
{
    // The same column list names both the insert target and the select, so every name must exist
    // in both tables.
    const QString columns = QString::fromLatin1(kArchiveColumns);
    work.Exec(QStringLiteral(R"(INSERT INTO "qData" (%1) SELECT %1 FROM "rData" %2 ORDER BY "ID")")
                  .arg(columns, where),
              values);
    if (work.Exec(QStringLiteral(R"(DELETE FROM "rData" %1)").arg(where), values))
        moved = work.Query().numRowsAffected();
}

// Moves rData's rows to qData, only those of before `before` when it is valid (or stamped
// after `after` when that is valid too, or with an ID up to `through` when that is 0 or more;
// and with an ID above `above` when that is 0 or more); `moved` the rows taken out of rData.
void MoveToArchive(DbWork &work, const QDateTime &before, int &moved, int32_t above = -1,
                   const QDateTime &after = {}, int32_t through = -1)
{
    // With `before` invalid, `where` stays empty and every row moves; `after`, `through` and
    // `above` are then ignored. With before B, after A and through T, the clause is WHERE
    // ("DateTime" < ? OR "DateTime" > ? OR "ID" <= ?), bound B, A, T.
    QString where;
    QVariantList values;
    if (before.isValid()) {
        where = QStringLiteral(R"(WHERE ("DateTime" < ?)");
        values = {before};
        if (after.isValid()) {
            where += QStringLiteral(R"( OR "DateTime" > ?)");
            values << after;
        }
        if (through >= 0) {
            where += QStringLiteral(R"( OR "ID" <= ?)");
            values << through;
        }
        where += QStringLiteral(")");
        // The parenthesis closed above makes the ID floor apply to every alternative, not only to
        // the last one.
        if (above >= 0) {
            where += QStringLiteral(R"( AND "ID" > ?)");
            values << above;
        }
    }
    MoveWhere(work, where, values, moved);
}

} // namespace

// The archive runs in a long work of its own and keeps its changes only if the commit succeeds.
bool ArchiveTickets(Database &db, const QDateTime &before, const QDateTime &renewedAt)
{
    DbWork work(db, "ArchiveTickets", WorkLength::Long);
    ArchiveTicketRows(work, before, renewedAt);
    return work.Commit();
}

void ArchiveTicketRows(DbWork &work, const QDateTime &before, const QDateTime &renewedAt,
                       int32_t storedThrough)
{
    int moved = 0;
    MoveToArchive(work, before, moved, -1, renewedAt, storedThrough);
    // The subquery sees rData after the move, so a counter keeps its LastInfo only while that row
    // stays. The IS NULL test is needed because NULL NOT IN (...) is never true, so a null would
    // otherwise be left as it is.
    if (before.isValid())
        work.Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '' WHERE "LastInfo" IS NULL
                                    OR "LastInfo" NOT IN (SELECT CAST("ID" AS TEXT) FROM "rData"))"));
    else
        work.Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '')"));
    // After the archive, every queue is allowed to issue tickets again.
    work.Exec(QStringLiteral(R"(UPDATE "Queue" SET "q_disablenewticket" = 0)"));
}

void RenewTicketRows(DbWork &work, const QDateTime &end, const QDateTime &renewedAt)
{
    int32_t lastId = 0;
    // The highest ID is read before the archive moves anything. An empty rData gives NULL,
    // recorded as 0.
    if (work.Exec(QStringLiteral(R"(SELECT MAX("ID") FROM "rData")"))) {
        if (work.Query().next())
            lastId = ValueInt(work.Query().value(0), 0);
        else
            work.Fail("the highest ID gave no row");
    }
    // The verdict of a wrong clock on the renew before, as the work recorded it ahead of this
    // one: what was stored before it is this day's, whatever its time says.
    const int32_t wrongClock = work.Ok() ? ReadWrongClockLastId(work) : -1;
    // Each step runs only while the work is still good. A failed read gives wrongClock -1, and the
    // archive then adds no ID clause.
    if (work.Ok())
        ArchiveTicketRows(work, end, renewedAt, wrongClock);
    if (work.Ok())
        WriteRenewRecord(work, end, lastId);
}

void ArchiveEarlierRows(DbWork &work, const QDateTime &before, int32_t above, int &moved)
{
    // With `before` invalid, MoveToArchive moves every row, whatever `above` is.
    moved = 0;
    MoveToArchive(work, before, moved, above);
}

void ArchiveRowsOf(DbWork &work, const std::vector<int32_t> &ids, int &moved)
{
    moved = 0;
    // As many rows to a statement as the engine takes best, within its limit of bound values.
    const size_t idsAStatement = RowsAStatement(work, 1, 300);
    for (size_t first = 0; first < ids.size() && work.Ok(); first += idsAStatement) {
        const size_t end = std::min(ids.size(), first + idsAStatement);
        QString list;
        QString texts; // LastInfo names a row by its ID as text
        QVariantList values;
        for (size_t i = first; i < end; ++i) {
            // Two placeholder lists are built side by side: `list` matches the integer ID column,
            // and `texts` casts the same bound IDs to text for LastInfo. Both statements therefore
            // share one `values`.
            list += i > first ? QStringLiteral(", ?") : QStringLiteral("?");
            texts +=
                i > first ? QStringLiteral(", CAST(? AS TEXT)") : QStringLiteral("CAST(? AS TEXT)");
            values << ids[i];
        }
        int part = 0;
        MoveWhere(work, QStringLiteral(R"(WHERE "ID" IN (%1))").arg(list), values, part);
        moved += part;
        // As the renew's archive leaves it: no counter names a row of an ended day.
        work.Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '' WHERE "LastInfo" IN (%1))")
                      .arg(texts),
                  values);
    }
}

bool EarlierRowsStored(Database &db, const QDateTime &before, int32_t above, bool &any)
{
    // `any` is set only after the read commits, so a failure leaves it false.
    any = false;
    DbWork look(db, "ArchiveEarlierDays", WorkLength::Short, WorkScope::OneRead);
    if (!look.Exec(
            QStringLiteral(R"(SELECT COUNT("ID") FROM "rData" WHERE "DateTime" < ? AND "ID" > ?)"),
            {before, above}) ||
        !look.Query().next())
        return false;
    const bool found = ValueInt(look.Query().value(0), 0) > 0;
    if (!look.Commit())
        return false;
    any = found;
    return true;
}

void DeleteArchivedRows(DbWork &work, const QDateTime &before)
{
    work.Exec(QStringLiteral(R"(DELETE FROM "qData" WHERE "DateTime" < ?)"), {before});
}

bool ArchiveTicketsBefore(Database &db, const QDateTime &before, int &moved)
{
    moved = 0;
    // Nearly always there is nothing to move: one read says so, where the move's
    // transaction takes five round trips.
    {
        // This scope closes the read before the long work below opens, so the two are never open
        // together.
        DbWork look(db, "ArchiveTicketsBefore", WorkLength::Short, WorkScope::OneRead);
        if (!look.Exec(QStringLiteral(R"(SELECT COUNT("ID") FROM "rData" WHERE "DateTime" < ?)"),
                       {before}) ||
            !look.Query().next())
            return false;
        const bool none = ValueInt(look.Query().value(0), 0) == 0;
        if (!look.Commit())
            return false;
        if (none)
            return true;
    }
    DbWork work(db, "ArchiveTicketsBefore", WorkLength::Long);
    MoveToArchive(work, before, moved);
    if (work.Commit())
        return true;
    // A failed commit undid the delete, so its row count no longer holds.
    moved = 0;
    return false;
}

bool ClearTickets(Database &db)
{
    DbWork work(db, "ClearTickets", WorkLength::Long);
    ClearTicketRows(work);
    return work.Commit();
}

// Nothing is copied to qData: the rows are gone for good.
void ClearTicketRows(DbWork &work)
{
    work.Exec(QStringLiteral(R"(DELETE FROM "rData")"));
    work.Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '')"));
}

QByteArray GetMessageText(Database &db, int16_t id, const VniToDevice &toDevice)
{
    DbWork work(db, "GetMessageText");
    QByteArray text;
    bool found = false;
    if (work.Exec(QStringLiteral(R"(SELECT "MsgText" FROM "Message" WHERE "ID" = ?)"), {int(id)}) &&
        work.Query().next()) {
        text = ValueBytes(work.Query().value(0));
        found = true;
    }
    // Only ends the read: a failed read was logged by the work and finds no text.
    (void)work.Commit();
    // A missing message, an empty text or an unset converter each give empty bytes, and toDevice
    // is not called.
    if (!found || text.isEmpty() || !toDevice)
        return {};
    return toDevice(text);
}

bool OpenUnannouncedTickets(Database &db, int32_t displayId, std::vector<RDataRow> &rows)
{
    rows.clear();
    DbWork work(db, "OpenUnannouncedTickets");
    QString sql = kTicketRowSql + QStringLiteral(R"( WHERE "Announced" = 0)");
    QVariantList values;
    // displayId -1 adds no filter: the tickets of every counter are read.
    if (displayId != -1) {
        sql += QStringLiteral(R"( AND "DisplayId" = ?)");
        values << displayId;
    }
    sql += QStringLiteral(R"( ORDER BY "ID")");
    if (work.Exec(sql, values)) {
        while (work.Query().next())
            rows.push_back(TicketRow(work.Query()));
    }
    return work.Commit();
}

bool ReadTicketsFrom(Database &db, const QDateTime &from, std::vector<RDataRow> &rows,
                     const QDateTime &until)
{
    rows.clear();
    DbWork work(db, "ReadTicketsFrom");
    QString where = QStringLiteral(R"( WHERE "DateTime" >= ?)");
    QVariantList values{from};
    if (until.isValid()) {
        where += QStringLiteral(R"( AND "DateTime" <= ?)");
        values << until;
    }
    if (work.Exec(kTicketRowSql + where + QStringLiteral(R"( ORDER BY "ID")"), values)) {
        while (work.Query().next())
            rows.push_back(TicketRow(work.Query()));
    }
    if (work.Commit())
        return true;
    // Rows read before a failed commit are dropped, so the caller never sees a partial list.
    rows.clear();
    return false;
}

bool ReadTicketRow(Database &db, int32_t id, RDataRow &row)
{
    row = RDataRow();
    DbWork work(db, "ReadTicketRow", WorkLength::Short, WorkScope::OneRead);
    // When no row has this ID, `row` stays default with ID 0 and the call still returns true.
    if (work.Exec(kTicketRowSql + QStringLiteral(R"( WHERE "ID" = ?)"), {id}) &&
        work.Query().next())
        row = TicketRow(work.Query());
    if (!work.Commit()) {
        row = RDataRow();
        return false;
    }
    return true;
}

bool GetMaxTicket(Database &db, int32_t serviceId, int32_t &result)
{
    // Both counts share IssuedAggregate, so each gets the same Flags 0 filter and the same rule
    // that `result` is left untouched on failure.
    return IssuedAggregate(db, "GetMaxTicket", QStringLiteral(R"(MAX("TicketNo"))"), serviceId,
                           result);
}

bool GetTicketCount(Database &db, int32_t serviceId, int32_t &result)
{
    return IssuedAggregate(db, "GetTicketCount", QStringLiteral(R"(COUNT("TicketNo"))"), serviceId,
                           result);
}

} // namespace hall
