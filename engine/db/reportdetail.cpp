// The detail reports of a period, read in three plain statements.
//
// A year's detail is about 950,000 finished tickets. Joined to their service and counter
// and sorted in the database, SQLite materialises the view and sorts the wide rows (1.7 s
// before a single row reaches the program) and PostgreSQL sorts them on disk; and every
// row brought its names as text, and on PostgreSQL its times as timestamps that the driver
// turns into local QDateTimes (each asks the C library for the time zone: most of the 7 s a
// year took there). Here the tickets come in the order they are stored, with the numbers of
// their service and counter and their times as ISO text; the few services and counters come
// once each; the join is a look-up in the program, the times are packed straight from
// their text, and the rows are put in the report's order (service or counter, time of
// issue, ID) by sorting a key per row and moving the rows in place.
//
// The rows are those of the one statement that joins and sorts (the plain form in
// reportqueries.cpp): a ticket whose service or counter is not in "Queue" or "Display" is
// left out as the inner joins leave it out, and every value keeps the type the driver gives
// it there. A time that is not in the form the program writes cannot be ordered here as the
// database orders it; the reader then gives up and the plain form is read instead.
#include "engine/db/reportdetail.h"

#include <QHash>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace hall {

namespace {

// The columns of the tickets' statement, in its order.
enum TicketColumn {
    kServiceId,
    kDisplayId,
    kDateTime,
    kDateTimeServ,
    kDateTimeFinish,
    kTicketNo,
    kVote,
    kAction,
    kFlags,
    kId,
};

// The tickets of the period as stored, the times as ISO text on both engines (on
// PostgreSQL to_char of a TIMESTAMP(3), exact to the millisecond, whatever the session's
// date style). Two bound values: the bounds.
QString TicketsSql(SqlDialect dialect)
{
    const auto time = [dialect](const char *column) {
        return dialect == SqlDialect::Sqlite
                   ? QStringLiteral(R"("%1")").arg(QLatin1String(column))
                   : QStringLiteral(R"(to_char("%1", 'YYYY-MM-DD"T"HH24:MI:SS.MS') AS "%1")")
                         .arg(QLatin1String(column));
    };
    return QStringLiteral(R"(SELECT "ServiceId", "DisplayId", %1, %2, %3, "TicketNo", "vote",
                                    "Action", "Flags", "ID" FROM "alldata"
                             WHERE "DateTimeFinish" IS NOT NULL AND "DateTime" > ? AND "DateTime" < ?)")
        .arg(time("DateTime"), time("DateTimeServ"), time("DateTimeFinish"));
}

// A service's or counter's number as the join compares it: only a whole number matches.
bool UnitKey(const QVariant &value, qint64 &key)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        key = value.toLongLong();
        return true;
    default:
        return false;
    }
}

// The names of every service or counter by its number: two values each.
using Names = QHash<qint64, std::array<QVariant, 2>>;

bool ReadNames(const StatementRunner &run, const QString &sql, Names &names)
{
    QSqlQuery *query = run(sql, {});
    if (!query)
        return false;
    while (query->next()) {
        qint64 key = 0;
        if (UnitKey(query->value(0), key))
            names.insert(key, {query->value(1), query->value(2)});
    }
    return true;
}

// The rating as the plain form's CASE gives it.
const QVariant &VoteText(const QVariant &vote)
{
    static const QVariant kVeryGood(QStringLiteral("Rat tot"));
    static const QVariant kNormal(QStringLiteral("Binh thuong"));
    static const QVariant kGood(QStringLiteral("Tot"));
    static const QVariant kPoor(QStringLiteral("Kem"));
    qint64 value = 0;
    if (!UnitKey(vote, value))
        return kPoor;
    return value == 1 ? kVeryGood : value == 3 ? kGood : value == 2 ? kNormal : kPoor;
}

// One row's place in the report's order.
struct SortKey
{
    qint64 unit;
    qint64 issued;
    qint64 id;
    std::uint32_t row;

    bool operator<(const SortKey &other) const
    {
        if (unit != other.unit)
            return unit < other.unit;
        if (issued != other.issued)
            return issued < other.issued;
        if (id != other.id)
            return id < other.id;
        return row < other.row;
    }
};

} // namespace

DetailRead ReadDetail(const StatementRunner &run, SqlDialect dialect, bool byService,
                      const QDateTime &after, const QDateTime &before, ReportRows &rows)
{
    rows.clear();
    Names services;
    Names counters;
    if (!ReadNames(run, QStringLiteral(R"(SELECT "q_Id", "q_Name", "q_Description" FROM "Queue")"),
                   services) ||
        !ReadNames(run, QStringLiteral(R"(SELECT "d_Id", "d_Number", "d_name" FROM "Display")"),
                   counters))
        return DetailRead::Failed;
    QSqlQuery *query = run(TicketsSql(dialect), {after, before});
    if (!query)
        return DetailRead::Failed;

    rows.columns = QStringList{QStringLiteral("d_Number"),       QStringLiteral("d_name"),
                               QStringLiteral("q_Name"),         QStringLiteral("DateTime"),
                               QStringLiteral("DateTimeServ"),   QStringLiteral("DateTimeFinish"),
                               QStringLiteral("TicketNo"),       QStringLiteral("Vote"),
                               QStringLiteral("Action"),         QStringLiteral("Flags"),
                               QStringLiteral("q_Description"), QStringLiteral("DisplayId"),
                               QStringLiteral("ServiceId")};
    if (!byService)
        rows.columns.removeAll(QStringLiteral("TicketNo"));
    ReportRowStore &store = rows.rows;
    store.SetWidth(int(rows.columns.size()));
    // SQLite gives a time as the text it holds, PostgreSQL as a timestamp (a local
    // QDateTime), null or not.
    const auto form = dialect == SqlDialect::Sqlite ? ReportRowStore::TimeForm::IsoText
                                                    : ReportRowStore::TimeForm::LocalTime;
    const QVariant nullTime(QMetaType(QMetaType::QDateTime));
    const auto appendTime = [&](const QVariant &value, qint64 &packed) {
        if (value.isNull()) {
            store.Append(dialect == SqlDialect::Sqlite ? value : nullTime);
            return true;
        }
        if (value.typeId() != QMetaType::QString || !PackIsoTime(value.toString(), packed))
            return false;
        store.AppendTime(packed, form);
        return true;
    };

    std::vector<SortKey> keys;
    while (query->next()) {
        qint64 service = 0;
        qint64 counter = 0;
        if (!UnitKey(query->value(kServiceId), service) ||
            !UnitKey(query->value(kDisplayId), counter))
            continue;
        const auto serviceNames = services.constFind(service);
        const auto counterNames = counters.constFind(counter);
        if (serviceNames == services.constEnd() || counterNames == counters.constEnd())
            continue;
        SortKey key{byService ? service : counter, 0, query->value(kId).toLongLong(),
                    std::uint32_t(keys.size())};
        qint64 unused = 0;
        store.Append(counterNames->at(0));
        store.Append(counterNames->at(1));
        store.Append(serviceNames->at(0));
        if (!appendTime(query->value(kDateTime), key.issued) || key.issued == 0 ||
            !appendTime(query->value(kDateTimeServ), unused) ||
            !appendTime(query->value(kDateTimeFinish), unused)) {
            rows.clear();
            return DetailRead::Unreadable;
        }
        if (byService)
            store.Append(query->value(kTicketNo));
        store.Append(VoteText(query->value(kVote)));
        store.Append(query->value(kAction));
        store.Append(query->value(kFlags));
        store.Append(serviceNames->at(1));
        store.Append(query->value(kDisplayId));
        store.Append(query->value(kServiceId));
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> order(keys.size());
    std::transform(keys.begin(), keys.end(), order.begin(),
                   [](const SortKey &key) { return key.row; });
    keys.clear();
    keys.shrink_to_fit();
    store.Reorder(order);
    return DetailRead::Done;
}

} // namespace hall
