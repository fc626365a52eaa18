// The grouping of a store's changes to existing rows.
#include "engine/journal/ticketchanges.h"

#include "engine/db/dbwork.h"
#include "engine/db/ticketoffers.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "engine/journal/ticketstore.h"
#include "engine/shared/logwriter.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

// The columns of rData that events other than a new row's write.
enum Column : unsigned {
    // The enumerators double as bit positions in RowChange::columns and as indexes into the name,
    // type and value arrays, so kColumns must stay last and all three arrays must keep this order.
    kAnnounced,
    kDisplayId,
    kServed,
    kCall,
    kFinished,
    kAction,
    kPasses,
    kQueueId,
    kQueueOrder,
    kColumns
};
constexpr const char *kColumnNames[kColumns] = {"Announced", "DisplayId",      "DateTimeServ",
                                                "Call",      "DateTimeFinish", "Action",
                                                "Passes",    "QueueId",        "QueueOrder"};
// Their types, for PostgreSQL, which gives a list of values no type of its own.
constexpr const char *kColumnTypes[kColumns] = {"INTEGER", "INTEGER",   "TIMESTAMP",
                                                "INTEGER", "TIMESTAMP", "INTEGER",
                                                "INTEGER", "INTEGER",   "DOUBLE PRECISION"};

// What the events of a store leave in one row: each column as the last event that writes it
// left it.
struct RowChange
{
    // Nine columns fit in an unsigned; a row whose events wrote only Finish holds (1 << kFinished)
    // | (1 << kAction).
    unsigned columns = 0; // a bit per Column written
    QVariant values[kColumns];
    // Kept from the row's first event alone, so the error logged for a missing row names the
    // routine of the event that first touched it.
    Kind first = Kind::Announced; // the row's first event, for the log

    // A later Set of the same column overwrites the earlier value, so folding events in store
    // order leaves the last write.
    void Set(Column column, QVariant value)
    {
        columns |= 1u << column;
        values[column] = std::move(value);
    }
    void Fold(const TicketEvent &e)
    {
        // An order of 0 is written as a null of type double rather than 0, so the QueueOrder
        // column is cleared.
        const QVariant order =
            e.order != 0 ? QVariant(e.order) : QVariant(QMetaType::fromType<double>());
        switch (e.kind) {
        case Kind::Announced:
            Set(kAnnounced, 1);
            // The counter ID is cut to 16 bits before it is widened again, so 70000 is written as
            // 4464.
            Set(kDisplayId, int(int16_t(e.counterId)));
            Set(kServed, e.when);
            Set(kCall, int(e.value));
            break;
        case Kind::Finish:
            Set(kFinished, e.when);
            Set(kAction, int(e.value));
            break;
        // Returning to a queue resets Announced in every case, but moves the ticket's queue only
        // when queueId is 0 or more.
        case Kind::Waiting:
            Set(kAnnounced, 0);
            if (e.queueId >= 0) {
                Set(kPasses, int(e.passes));
                Set(kQueueId, e.queueId);
                Set(kQueueOrder, order);
            }
            break;
        // The order is always written; the queue only when queueId is 0 or more.
        case Kind::Place:
            Set(kQueueOrder, order);
            if (e.queueId >= 0)
                Set(kQueueId, e.queueId);
            break;
        default:
            break;
        }
    }
};

// "(?, ?, ...)" of `count` values; PostgreSQL's first row with `types` cast.
QString ValuesRow(int count, const char *const *types, bool cast)
{
    // ValuesRow(3, types, false) gives "(?, ?, ?)"; with cast true the first would be "(CAST(? AS
    // INTEGER), ...".
    QString row = QStringLiteral("(");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            row += QStringLiteral(", ");
        // Only the first row is cast; the later rows' parameters take their column types from it.
        row += cast ? QStringLiteral("CAST(? AS %1)").arg(QLatin1String(types[i]))
                    : QStringLiteral("?");
    }
    return row + QLatin1Char(')');
}

// Writes the columns `columns` of `rows` (ID, change), many rows to a statement; the IDs of
// the rows that are there go to `found`.
void UpdateRows(DbWork &work, bool typed, unsigned columns,
                const std::vector<std::pair<int32_t, const RowChange *>> &rows,
                std::unordered_set<int32_t> &found)
{
    // types[0] is the ID's type, and each written column's type follows in order. For kFinished
    // and kAction: types {"INTEGER", "TIMESTAMP", "INTEGER"} and set "\"DateTimeFinish\" =
    // v.column2, \"Action\" = v.column3".
    std::vector<Column> written;
    const char *types[kColumns + 1] = {"INTEGER"};
    for (unsigned c = 0; c < kColumns; ++c)
        if (columns & (1u << c)) {
            types[written.size() + 1] = kColumnTypes[c];
            written.push_back(Column(c));
        }
    QString set;
    for (size_t i = 0; i < written.size(); ++i)
        set += (i > 0 ? QStringLiteral(", \"") : QStringLiteral("\"")) +
               QLatin1String(kColumnNames[written[i]]) +
               QStringLiteral("\" = v.column%1").arg(i + 2);
    // One more than the columns written, for the ID in column1.
    const int width = int(written.size()) + 1;
    const size_t rowsAStatement = RowsAStatement(work, size_t(width), kMostRowsAStatement);
    // The rows are split into statements of at most rowsAStatement rows; after a failed statement
    // the rest are not sent.
    for (size_t first = 0; first < rows.size() && work.Ok(); first += rowsAStatement) {
        const size_t end = std::min(rows.size(), first + rowsAStatement);
        QString sql =
            QStringLiteral(R"(UPDATE "rData" SET )") + set + QStringLiteral(" FROM (VALUES ");
        QVariantList values;
        for (size_t i = first; i < end; ++i) {
            if (i > first)
                sql += QStringLiteral(", ");
            sql += ValuesRow(width, types, typed && i == first);
            values << rows[i].first;
            for (const Column c : written)
                values << rows[i].second->values[c];
        }
        // RETURNING gives the IDs that matched, so ApplyChanges can log a change whose row is gone
        // without failing the work.
        sql += QStringLiteral(R"() AS v WHERE "ID" = v.column1 RETURNING "ID")");
        // A failed statement leaves its failure in `work`, which callers read through Ok().
        if (!work.Exec(sql, values))
            return;
        while (work.Query().next())
            found.insert(ValueInt(work.Query().value(0), 0));
    }
}

// Writes the last LastInfo of each display of `texts` (d_Id, text); the IDs of the displays
// that are there go to `found`.
void UpdateLastInfo(DbWork &work, bool typed, const std::map<int32_t, QByteArray> &texts,
                    std::unordered_set<int32_t> &found)
{
    static const char *const types[] = {"INTEGER", "TEXT"};
    const size_t rowsAStatement = RowsAStatement(work, 2, kMostRowsAStatement);
    auto it = texts.begin();
    // The iterator runs on across statements, each taking up to rowsAStatement displays.
    while (it != texts.end() && work.Ok()) {
        QString sql =
            QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = v.column2 FROM (VALUES )");
        QVariantList values;
        for (size_t n = 0; n < rowsAStatement && it != texts.end(); ++n, ++it) {
            if (n > 0)
                sql += QStringLiteral(", ");
            sql += ValuesRow(2, types, typed && n == 0);
            values << it->first << BytesValue(it->second);
        }
        sql += QStringLiteral(R"() AS v WHERE "d_Id" = v.column1 RETURNING "d_Id")");
        if (!work.Exec(sql, values))
            return;
        while (work.Query().next())
            found.insert(ValueInt(work.Query().value(0), 0));
    }
}

} // namespace

// Folds `changes` into one change per row and one text, status and offer per display, then writes
// rows grouped by the columns they change, then LastInfo, unit statuses and offers. Each step runs
// only while the work is still ok. `rowOf` maps a ticket to its row ID, 0 when it has none.
void ApplyChanges(DbWork &work, bool typed, const std::vector<const TicketEvent *> &changes,
                  const std::function<int32_t(int32_t)> &rowOf)
{
    // Ordered maps keep the statements' rows in ascending ID order from one store to the next.
    std::map<int32_t, RowChange> rows;
    std::map<int32_t, QByteArray> texts;
    std::map<int32_t, Kind> textKinds;
    // Keyed by display, so a later event of the same unit replaces an earlier one.
    std::map<int32_t, UnitStatusRow> statuses; // each unit's last
    std::map<int32_t, TicketOfferRow> offers;  // each unit's last
    for (const TicketEvent *e : changes) {
        if (e->kind == Kind::UnitStatus) {
            statuses[e->display] = {e->display, e->value, e->serviceId, e->counterId, e->when};
            continue;
        }
        if (e->kind == Kind::Offer) {
            offers[e->display] = {e->display, e->serviceId, e->ticketNo, e->when};
            continue;
        }
        if (e->kind == Kind::CounterTicket || e->kind == Kind::DisplayText) {
            // A counter's ticket is stored as its row's number, or "0" for a ticket with no row.
            const int32_t row = e->kind == Kind::CounterTicket ? rowOf(e->ticket) : 0;
            texts[e->display] = e->kind == Kind::DisplayText ? e->text
                                : row > 0                    ? QByteArray::number(row)
                                                             : QByteArray("0");
            // emplace keeps the first kind seen for the display, used only to name the routine in
            // the log.
            textKinds.emplace(e->display, e->kind);
            continue;
        }
        // A ticket whose row was never added (a ticket of no row): nothing to update.
        const int32_t row = rowOf(e->ticket);
        if (row == 0)
            continue;
        // try_emplace creates the change only for the row's first event, so `first` is set once.
        const auto [change, added] = rows.try_emplace(row);
        if (added)
            change->second.first = e->kind;
        change->second.Fold(*e);
    }
    // Rows with the same set of columns share one statement shape, so each group needs its own
    // UPDATE.
    std::map<unsigned, std::vector<std::pair<int32_t, const RowChange *>>> byColumns;
    for (const auto &[row, change] : rows)
        byColumns[change.columns].emplace_back(row, &change);
    std::unordered_set<int32_t> found;
    for (const auto &[columns, group] : byColumns)
        UpdateRows(work, typed, columns, group, found);
    std::unordered_set<int32_t> displays;
    if (work.Ok())
        UpdateLastInfo(work, typed, texts, displays);
    std::vector<UnitStatusRow> statusRows;
    for (const auto &[display, row] : statuses)
        statusRows.push_back(row);
    if (work.Ok())
        WriteUnitStatuses(work, statusRows);
    std::vector<TicketOfferRow> offerRows;
    for (const auto &[display, row] : offers)
        offerRows.push_back(row);
    if (work.Ok())
        WriteTicketOffers(work, offerRows);
    // Missing rows and displays are logged only when everything was written; a failed work is told
    // by `work` instead.
    if (!work.Ok())
        return;
    for (const auto &[row, change] : rows)
        if (found.count(row) == 0)
            AddLog(QByteArray(TicketRoutine(change.first)) + ": no ticket row " +
                       QByteArray::number(row),
                   LogStyle::Error);
    for (const auto &[display, kind] : textKinds)
        if (displays.count(display) == 0)
            AddLog(QByteArray(TicketRoutine(kind)) + ": no Display row " +
                       QByteArray::number(display),
                   LogStyle::Error);
}

} // namespace hall
