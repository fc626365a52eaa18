// What the database holds of journalled ticket work: each work key's highest number stored
// (AppliedWork) and the events stored past an earlier one of their key (AppliedEvents), read
// and written in the store's own work, many keys to a statement.
#include "engine/journal/ticketstore.h"

#include "engine/db/dbwork.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "engine/journal/ticketchanges.h"

#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>
#include <map>
#include <utility>

namespace hall {

namespace {

// "(?, ?), (?, ?)": `rows` rows of `width` values each.
QString Placeholders(size_t rows, int width)
{
    QString row = QStringLiteral("(?");
    for (int i = 1; i < width; ++i)
        row += QStringLiteral(", ?");
    row += QLatin1Char(')');
    QString text;
    for (size_t i = 0; i < rows; ++i)
        text += i == 0 ? row : QStringLiteral(", ") + row;
    return text;
}

// Runs `head`, then rows of `pairs` as values, then `tail`: as many rows to a statement as
// the engine takes with two values a row.
bool ExecPairs(DbWork &work, const QString &head, const QString &tail,
               const std::vector<std::pair<int64_t, int32_t>> &pairs)
{
    const size_t rowsAStatement = RowsAStatement(work, 2, kMostRowsAStatement);
    for (size_t first = 0; first < pairs.size(); first += rowsAStatement) {
        const size_t end = std::min(pairs.size(), first + rowsAStatement);
        QVariantList values;
        values.reserve(qsizetype(end - first) * 2);
        for (size_t i = first; i < end; ++i)
            values << qlonglong(pairs[i].first) << pairs[i].second;
        if (!work.Exec(head + Placeholders(end - first, 2) + tail, values))
            return false;
    }
    return true;
}

} // namespace

bool ReadApplied(DbWork &work, const std::vector<TicketEvent> &events, Applied &applied)
{
    applied = Applied();
    std::vector<int64_t> keys;
    for (const TicketEvent &e : events)
        if (e.workKey != 0 && applied.highest.emplace(e.workKey, 0).second)
            keys.push_back(e.workKey);
    // Many keys to a statement, both tables in one: a journal of many works is asked about
    // in a few. Each key is bound once for each table.
    const size_t keysAStatement = RowsAStatement(work, 2, kMostRowsAStatement);
    for (size_t first = 0; first < keys.size(); first += keysAStatement) {
        const size_t end = std::min(keys.size(), first + keysAStatement);
        QString list;
        QVariantList values;
        for (size_t i = first; i < end; ++i) {
            list += i > first ? QStringLiteral(", ?") : QStringLiteral("?");
            values << qlonglong(keys[i]);
        }
        values += values;
        const QString sql =
            QStringLiteral(
                R"(SELECT "WorkKey", "WorkSeq", 0 FROM "AppliedWork" WHERE "WorkKey" IN (%1)
                              UNION ALL
                              SELECT "WorkKey", "WorkSeq", 1 FROM "AppliedEvents"
                              WHERE "WorkKey" IN (%1))")
                .arg(list);
        if (!work.Exec(sql, values))
            return false;
        while (work.Query().next()) {
            const int64_t key = work.Query().value(0).toLongLong();
            const int32_t seq = ValueInt(work.Query().value(1), 0);
            if (ValueInt(work.Query().value(2), 0) == 0)
                applied.highest[key] = seq;
            else
                applied.single.emplace(key, seq);
        }
    }
    return true;
}

bool IsApplied(const TicketEvent &e, const Applied &applied)
{
    if (e.workKey == 0)
        return false;
    const auto found = applied.highest.find(e.workKey);
    return (found != applied.highest.end() && e.workSeq <= found->second) ||
           applied.single.count({e.workKey, e.workSeq}) != 0;
}

bool WriteApplied(DbWork &work, const std::vector<TicketEvent> &events, const Applied &applied,
                  const WorkFloors *floors)
{
    // Ordered, so the statements of a store are the same whatever the hash's order.
    std::map<int64_t, int32_t> highest; // the new highest number of each key that rises
    std::set<std::pair<int64_t, int32_t>> singles;
    for (const TicketEvent &e : events) {
        if (e.workKey == 0)
            continue;
        const auto floor =
            floors != nullptr ? floors->find(e.workKey) : WorkFloors::const_iterator();
        const bool floored = floors != nullptr && floor != floors->end();
        int32_t &top = highest.emplace(e.workKey, 0).first->second;
        if (floored)
            top = std::max(top, floor->second - 1);
        if (floored && e.workSeq >= floor->second) {
            if (!IsApplied(e, applied))
                singles.emplace(e.workKey, e.workSeq);
        } else {
            top = std::max(top, e.workSeq);
        }
    }
    std::vector<std::pair<int64_t, int32_t>> raise;
    std::vector<std::pair<int64_t, int32_t>> passed; // keys whose single rows the rise passes
    for (auto &[key, seq] : highest) {
        const auto held = applied.highest.find(key);
        const int32_t before = held != applied.highest.end() ? held->second : 0;
        // Single events that follow on from the new highest number need no row of their own.
        for (;;) {
            const std::pair<int64_t, int32_t> next(key, std::max(seq, before) + 1);
            if (singles.erase(next) == 0 && applied.single.count(next) == 0)
                break;
            seq = next.second;
        }
        if (seq <= before)
            continue;
        raise.emplace_back(key, seq);
        const auto first = applied.single.lower_bound({key, INT32_MIN});
        if (first != applied.single.end() && first->first == key && first->second <= seq)
            passed.emplace_back(key, seq);
    }
    // A number is only ever raised, even where another store raised it since the read.
    const bool raised = ExecPairs(
        work, QStringLiteral(R"(INSERT INTO "AppliedWork" ("WorkKey", "WorkSeq") VALUES )"),
        QStringLiteral(R"( ON CONFLICT ("WorkKey") DO UPDATE
                                     SET "WorkSeq" = CASE WHEN excluded."WorkSeq" > "AppliedWork"."WorkSeq"
                                                          THEN excluded."WorkSeq"
                                                          ELSE "AppliedWork"."WorkSeq" END)"),
        raise);
    if (!raised)
        return false;
    const std::vector<std::pair<int64_t, int32_t>> added(singles.begin(), singles.end());
    if (!ExecPairs(work,
                   QStringLiteral(R"(INSERT INTO "AppliedEvents" ("WorkKey", "WorkSeq") VALUES )"),
                   {}, added))
        return false;
    // Rows of a key at or below its new highest number: (key, highest) pairs compared as one.
    const size_t keysAStatement = RowsAStatement(work, 2, kMostRowsAStatement);
    for (size_t first = 0; first < passed.size(); first += keysAStatement) {
        const size_t end = std::min(passed.size(), first + keysAStatement);
        QString sql = QStringLiteral(R"(DELETE FROM "AppliedEvents" WHERE )");
        QVariantList values;
        for (size_t i = first; i < end; ++i) {
            sql += i > first ? QStringLiteral(R"( OR ("WorkKey" = ? AND "WorkSeq" <= ?))")
                             : QStringLiteral(R"(("WorkKey" = ? AND "WorkSeq" <= ?))");
            values << qlonglong(passed[i].first) << passed[i].second;
        }
        if (!work.Exec(sql, values))
            return false;
    }
    return true;
}

} // namespace hall
