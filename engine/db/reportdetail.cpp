// The detail reports of a period, read in three plain statements.
//
// A year's detail is about 950,000 finished tickets. Joined to their service and counter
// and sorted in the database, SQLite materialises the view and sorts the wide rows (1.7 s
// before a single row reaches the program) and PostgreSQL sorts them on disk; and every
// row brought its names as text, and on PostgreSQL its times as timestamps that the driver
// turns into local QDateTimes (each asks the C library for the time zone: most of the 7 s a
// year took there). Here the tickets come in the order they are stored, with the numbers of
// their service and counter and their times as text; the few services and counters come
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

// The tickets of the period as stored, the times as text: on SQLite the text it holds, on
// PostgreSQL the timestamp's own text output (the driver sets the ISO date style:
// "2024-03-05 09:00:00.5"), which costs the server nothing more than sending the timestamp
// (to_char would cost it a second a year). Two bound values: the bounds.
QString TicketsSql(SqlDialect dialect)
{
    const auto time = [dialect](const char *column) {
        return dialect == SqlDialect::Sqlite
                   ? QStringLiteral(R"("%1")").arg(QLatin1String(column))
                   : QStringLiteral(R"(CAST("%1" AS TEXT) AS "%1")").arg(QLatin1String(column));
    };
    return QStringLiteral(R"(SELECT "ServiceId", "DisplayId", %1, %2, %3, "TicketNo", "vote",
                                    "Action", "Flags", "ID" FROM "alldata"
                             WHERE "DateTimeFinish" IS NOT NULL AND "DateTime" > ? AND "DateTime" < ?)")
        .arg(time("DateTime"), time("DateTimeServ"), time("DateTimeFinish"));
}

// The packed fields of PostgreSQL's ISO text of a TIMESTAMP(3): "yyyy-MM-dd HH:mm:ss" and
// a fraction of one to three digits when it has one; false for anything else.
bool PackTimestampText(const QString &text, qint64 &packed)
{
    constexpr int kWhole = 19; // yyyy-MM-dd HH:mm:ss
    const qsizetype size = text.size();
    if (size != kWhole && (size < kWhole + 2 || size > kWhole + 4 || text.at(kWhole) != u'.'))
        return false;
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
    int digits[14];
    int n = 0;
    for (int i = 0; i < kWhole; ++i) {
        const char16_t c = text.at(i).unicode();
        if (kShape[i] == 'd') {
            if (c < u'0' || c > u'9')
                return false;
            digits[n++] = c - u'0';
        } else if (c != char16_t(kShape[i])) {
            return false;
        }
    }
    int ms = 0;
    for (qsizetype i = kWhole + 1; i < kWhole + 4; ++i) {
        int digit = 0;
        if (i < size) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            digit = c - u'0';
        }
        ms = ms * 10 + digit;
    }
    const auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    packed = PackTime(number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2),
                      number(12, 2), ms);
    return true;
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

// The names of every service or counter by its number: two values each, as read and then
// as the cells of the rows' store.
using Names = QHash<qint64, std::array<QVariant, 2>>;
using NameCells = QHash<qint64, std::array<ReportRowStore::Cell, 2>>;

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

NameCells Prepared(ReportRowStore &store, const Names &names)
{
    NameCells cells;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        cells.insert(it.key(), {store.Prepare(it.value()[0]), store.Prepare(it.value()[1])});
    return cells;
}

// The ratings as the plain form's CASE gives them: 1, 2, 3 and anything else.
struct VoteCells
{
    explicit VoteCells(ReportRowStore &store)
        : veryGood(store.Prepare(QVariant(QStringLiteral("Rat tot")))),
          normal(store.Prepare(QVariant(QStringLiteral("Binh thuong")))),
          good(store.Prepare(QVariant(QStringLiteral("Tot")))),
          poor(store.Prepare(QVariant(QStringLiteral("Kem"))))
    {
    }
    const ReportRowStore::Cell &Of(const QVariant &vote) const
    {
        qint64 value = 0;
        if (!UnitKey(vote, value))
            return poor;
        return value == 1 ? veryGood : value == 3 ? good : value == 2 ? normal : poor;
    }
    ReportRowStore::Cell veryGood, normal, good, poor;
};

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

    rows.columns = QStringList{QStringLiteral("d_Number"),      QStringLiteral("d_name"),
                               QStringLiteral("q_Name"),        QStringLiteral("DateTime"),
                               QStringLiteral("DateTimeServ"),  QStringLiteral("DateTimeFinish"),
                               QStringLiteral("TicketNo"),      QStringLiteral("Vote"),
                               QStringLiteral("Action"),        QStringLiteral("Flags"),
                               QStringLiteral("q_Description"), QStringLiteral("DisplayId"),
                               QStringLiteral("ServiceId")};
    if (!byService)
        rows.columns.removeAll(QStringLiteral("TicketNo"));
    ReportRowStore &store = rows.rows;
    store.SetWidth(int(rows.columns.size()));
    const NameCells serviceCells = Prepared(store, services);
    const NameCells counterCells = Prepared(store, counters);
    const VoteCells votes(store);
    // SQLite gives a time as the text it holds, PostgreSQL as a timestamp (a local
    // QDateTime), null or not.
    const auto form = dialect == SqlDialect::Sqlite ? ReportRowStore::TimeForm::IsoText
                                                    : ReportRowStore::TimeForm::LocalTime;
    const QVariant nullTime{QMetaType(QMetaType::QDateTime)};
    const auto appendTime = [&](const QVariant &value, qint64 &packed) {
        if (value.isNull()) {
            store.Append(dialect == SqlDialect::Sqlite ? value : nullTime);
            return true;
        }
        if (value.typeId() != QMetaType::QString)
            return false;
        const QString text = value.toString();
        if (dialect == SqlDialect::Sqlite ? !PackIsoTime(text, packed)
                                          : !PackTimestampText(text, packed))
            return false;
        store.AppendTime(packed, form);
        return true;
    };

    std::vector<SortKey> keys;
    while (query->next()) {
        const QVariant serviceId = query->value(kServiceId);
        const QVariant displayId = query->value(kDisplayId);
        qint64 service = 0;
        qint64 counter = 0;
        if (!UnitKey(serviceId, service) || !UnitKey(displayId, counter))
            continue;
        const auto serviceNames = serviceCells.constFind(service);
        const auto counterNames = counterCells.constFind(counter);
        if (serviceNames == serviceCells.constEnd() || counterNames == counterCells.constEnd())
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
        store.Append(votes.Of(query->value(kVote)));
        store.Append(query->value(kAction));
        store.Append(query->value(kFlags));
        store.Append(serviceNames->at(1));
        store.Append(displayId);
        store.Append(serviceId);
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
