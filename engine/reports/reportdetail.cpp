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
// issue, ID) by sorting a key per row and moving the rows in place. The tickets come
// through the engine's own library where the connection has a native handle
// (reportnative.h: the drivers' QVariant for every value cost more than the rest of the
// read), else through the driver's query; both hand the same values to one routine here.
//
// The rows are those of the one statement that joins and sorts (the plain form in
// reportqueries.cpp): a ticket whose service or counter is not in "Queue" or "Display" is
// left out as the inner joins leave it out, and every value keeps the type the driver gives
// it there. A time that is not in the form the program writes cannot be ordered here as the
// database orders it; the reader then gives up and the plain form is read instead.
#include "engine/reports/reportdetail.h"

#include "engine/reports/reportnative.h"

#include <QHash>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace hall {

namespace {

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
    if (!ReadTimeShape(
            kShape, kWhole, [&text](int i) { return text.at(i).unicode(); }, digits))
        return false;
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
    packed = PackTimeDigits(digits, ms);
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

// The same for a value of the tickets' statement.
bool UnitKey(const TicketValue &value, qint64 &key)
{
    switch (value.kind) {
    case TicketValue::Kind::Int:
    case TicketValue::Kind::LongLong:
        key = value.number;
        return true;
    case TicketValue::Kind::Other:
        return UnitKey(value.other, key);
    default:
        return false;
    }
}

// A ticket's ID as the sort key takes it (QVariant::toLongLong).
qint64 IdOf(const TicketValue &value)
{
    switch (value.kind) {
    case TicketValue::Kind::Int:
    case TicketValue::Kind::LongLong:
        return value.number;
    case TicketValue::Kind::Other:
        return value.other.toLongLong();
    default:
        return 0;
    }
}

// One value of the driver's row as the native readers give it: a time column's text
// packed (as SQLite holds it, or PostgreSQL's ISO output of a timestamp) where it can be.
void DriverValue(const QVariant &value, int column, SqlDialect dialect, TicketValue &out)
{
    out.other = QVariant();
    if (value.isNull()) {
        out.kind = TicketValue::Kind::Null;
        out.number = value.typeId();
        return;
    }
    const int type = value.typeId();
    if (column == kDateTime || column == kDateTimeServ || column == kDateTimeFinish) {
        if (type == QMetaType::QString &&
            (dialect == SqlDialect::Sqlite ? PackIsoTime(value.toString(), out.number)
                                           : PackTimestampText(value.toString(), out.number))) {
            out.kind = TicketValue::Kind::Time;
            return;
        }
    } else if (type == QMetaType::Int || type == QMetaType::LongLong) {
        out.kind = type == QMetaType::Int ? TicketValue::Kind::Int : TicketValue::Kind::LongLong;
        out.number = value.toLongLong();
        return;
    }
    out.kind = TicketValue::Kind::Other;
    out.other = value;
}

// The names of every service or counter by its number: two values each, as read.
using Names = QHash<qint64, std::array<QVariant, 2>>;

// The same as cells of the rows' store, with each unit's rank in the order of the numbers.
// Found by number on every row: the few small numbers of a hall in a plain array, any
// others in a hash.
class UnitCells
{
public:
    struct Unit
    {
        std::array<ReportRowStore::Cell, 2> names;
        std::uint32_t rank = 0;
        bool present = false;
    };

    UnitCells(ReportRowStore &store, const Names &names)
    {
        QList<qint64> numbers = names.keys();
        std::sort(numbers.begin(), numbers.end());
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            const qint64 number = numbers.at(i);
            const auto &values = names[number];
            const Unit unit{
                {store.Prepare(values[0]), store.Prepare(values[1])}, std::uint32_t(i), true};
            if (number >= 0 && number < kDense) {
                if (std::size_t(number) >= m_dense.size())
                    m_dense.resize(std::size_t(number) + 1);
                m_dense[std::size_t(number)] = unit;
            } else {
                m_sparse.insert(number, unit);
            }
        }
        m_count = std::uint32_t(numbers.size());
    }

    const Unit *Find(qint64 number) const
    {
        if (number >= 0 && number < qint64(m_dense.size()))
            return m_dense[std::size_t(number)].present ? &m_dense[std::size_t(number)] : nullptr;
        const auto found = m_sparse.constFind(number);
        return found == m_sparse.constEnd() ? nullptr : &found.value();
    }
    std::uint32_t Count() const { return m_count; }

private:
    static constexpr qint64 kDense = 4096;
    std::vector<Unit> m_dense;
    QHash<qint64, Unit> m_sparse;
    std::uint32_t m_count = 0;
};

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
    // Done with it: on PostgreSQL the tickets may come next on the same connection, and a
    // statement the driver prepared could not be let go once a failure there has aborted
    // the transaction.
    query->clear();
    return true;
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
    const ReportRowStore::Cell &Of(const TicketValue &vote) const
    {
        qint64 value = 0;
        if (!UnitKey(vote, value))
            return poor;
        return value == 1 ? veryGood : value == 3 ? good : value == 2 ? normal : poor;
    }
    ReportRowStore::Cell veryGood, normal, good, poor;
};

// One row's place in the report's order: its unit's rank, then its time of issue and ID;
// `row` is where it was read.
struct SortKey
{
    std::uint32_t rank;
    std::uint32_t row;
    qint64 issued;
    qint64 id;
};

bool InUnitOrder(const SortKey &a, const SortKey &b)
{
    if (a.issued != b.issued)
        return a.issued < b.issued;
    if (a.id != b.id)
        return a.id < b.id;
    return a.row < b.row;
}

// The rows' order by their keys: the rows of each unit gathered in the order they came
// (both engines give them in their order of issue, as each table's index on the time of
// issue holds them), and a unit's rows sorted only when they are not in order already.
std::vector<std::uint32_t> ReportOrder(std::vector<SortKey> &keys, std::uint32_t units)
{
    std::vector<std::size_t> first(std::size_t(units) + 1, 0);
    for (const SortKey &key : keys)
        ++first[key.rank + 1];
    for (std::size_t u = 1; u < first.size(); ++u)
        first[u] += first[u - 1];
    std::vector<SortKey> gathered(keys.size());
    {
        std::vector<std::size_t> next(first.begin(), first.end() - 1);
        for (const SortKey &key : keys)
            gathered[next[key.rank]++] = key;
    }
    keys.clear();
    keys.shrink_to_fit();
    for (std::size_t u = 0; u + 1 < first.size(); ++u) {
        const auto begin = gathered.begin() + std::ptrdiff_t(first[u]);
        const auto end = gathered.begin() + std::ptrdiff_t(first[u + 1]);
        if (!std::is_sorted(begin, end, InUnitOrder))
            std::sort(begin, end, InUnitOrder);
    }
    std::vector<std::uint32_t> order(gathered.size());
    std::transform(gathered.begin(), gathered.end(), order.begin(),
                   [](const SortKey &key) { return key.row; });
    return order;
}

// The report's rows made from the tickets' rows as they come, then put in the report's order.
class DetailRows
{
public:
    DetailRows(ReportRows &rows, const Names &services, const Names &counters, SqlDialect dialect,
               bool byService)
        : m_rows(rows), m_store(rows.rows), m_services(services), m_counters(counters),
          m_dialect(dialect), m_byService(byService)
    {
        Start();
    }

    // Empties the rows for a read from the first ticket.
    void Start()
    {
        m_rows.clear();
        m_keys.clear();
        m_rows.columns =
            QStringList{QStringLiteral("d_Number"),      QStringLiteral("d_name"),
                        QStringLiteral("q_Name"),        QStringLiteral("DateTime"),
                        QStringLiteral("DateTimeServ"),  QStringLiteral("DateTimeFinish"),
                        QStringLiteral("TicketNo"),      QStringLiteral("Vote"),
                        QStringLiteral("Action"),        QStringLiteral("Flags"),
                        QStringLiteral("q_Description"), QStringLiteral("DisplayId"),
                        QStringLiteral("ServiceId")};
        if (!m_byService)
            m_rows.columns.removeAll(QStringLiteral("TicketNo"));
        m_store.SetWidth(int(m_rows.columns.size()));
        m_serviceCells.emplace(m_store, m_services);
        m_counterCells.emplace(m_store, m_counters);
        m_votes.emplace(m_store);
    }

    // One row of the tickets' statement; false for a time the reader cannot order.
    bool Take(const TicketValue *row)
    {
        qint64 service = 0;
        qint64 counter = 0;
        if (!UnitKey(row[kServiceId], service) || !UnitKey(row[kDisplayId], counter))
            return true;
        const UnitCells::Unit *serviceUnit = m_serviceCells->Find(service);
        const UnitCells::Unit *counterUnit = m_counterCells->Find(counter);
        if (!serviceUnit || !counterUnit)
            return true;
        const TicketValue &issued = row[kDateTime];
        if (issued.kind != TicketValue::Kind::Time || issued.number == 0)
            return false;
        m_store.Append(counterUnit->names[0]);
        m_store.Append(counterUnit->names[1]);
        m_store.Append(serviceUnit->names[0]);
        if (!AppendTime(issued) || !AppendTime(row[kDateTimeServ]) ||
            !AppendTime(row[kDateTimeFinish]))
            return false;
        if (m_byService)
            Append(row[kTicketNo]);
        m_store.Append(m_votes->Of(row[kVote]));
        Append(row[kAction]);
        Append(row[kFlags]);
        m_store.Append(serviceUnit->names[1]);
        Append(row[kDisplayId]);
        Append(row[kServiceId]);
        m_keys.push_back(SortKey{m_byService ? serviceUnit->rank : counterUnit->rank,
                                 std::uint32_t(m_keys.size()), issued.number, IdOf(row[kId])});
        return true;
    }

    void PutInOrder()
    {
        m_store.Reorder(
            ReportOrder(m_keys, m_byService ? m_serviceCells->Count() : m_counterCells->Count()));
    }

private:
    // SQLite gives a time as the text it holds, PostgreSQL as a timestamp (a local
    // QDateTime), null or not.
    bool AppendTime(const TicketValue &value)
    {
        const bool sqlite = m_dialect == SqlDialect::Sqlite;
        if (value.kind == TicketValue::Kind::Null) {
            m_store.AppendNull(sqlite ? int(value.number) : QMetaType::QDateTime);
            return true;
        }
        if (value.kind != TicketValue::Kind::Time)
            return false;
        m_store.AppendTime(value.number, sqlite ? ReportRowStore::TimeForm::IsoText
                                                : ReportRowStore::TimeForm::LocalTime);
        return true;
    }

    void Append(const TicketValue &value)
    {
        switch (value.kind) {
        case TicketValue::Kind::Null:
            m_store.AppendNull(int(value.number));
            break;
        case TicketValue::Kind::Int:
            m_store.AppendInt(int(value.number));
            break;
        case TicketValue::Kind::LongLong:
            m_store.AppendLongLong(value.number);
            break;
        case TicketValue::Kind::Time:
        case TicketValue::Kind::Other:
            m_store.Append(value.other);
            break;
        }
    }

    ReportRows &m_rows;
    ReportRowStore &m_store;
    const Names &m_services;
    const Names &m_counters;
    SqlDialect m_dialect;
    bool m_byService;
    std::optional<UnitCells> m_serviceCells;
    std::optional<UnitCells> m_counterCells;
    std::optional<VoteCells> m_votes;
    std::vector<SortKey> m_keys;
};

} // namespace

DetailRead ReadDetail(const StatementRunner &run, SqlDialect dialect, bool byService,
                      const QDateTime &after, const QDateTime &before, ReportRows &rows,
                      const QSqlDatabase &native, QString *error)
{
    rows.clear();
    Names services;
    Names counters;
    if (!ReadNames(run, QStringLiteral(R"(SELECT "q_Id", "q_Name", "q_Description" FROM "Queue")"),
                   services) ||
        !ReadNames(run, QStringLiteral(R"(SELECT "d_Id", "d_Number", "d_name" FROM "Display")"),
                   counters))
        return DetailRead::Failed;

    DetailRows detail(rows, services, counters, dialect, byService);
    const auto take = [&detail](const TicketValue *row) { return detail.Take(row); };
    QString nativeError;
    switch (ReadTicketsNative(native, dialect, after, before, take, nativeError)) {
    case NativeRead::Done:
        break;
    case NativeRead::Failed:
        rows.clear();
        if (error)
            *error = nativeError;
        return DetailRead::Failed;
    case NativeRead::Stopped:
        rows.clear();
        return DetailRead::Unreadable;
    case NativeRead::Unavailable: {
        detail.Start();
        QSqlQuery *query = run(TicketsSql(dialect, true, false), {after, before});
        if (!query) {
            rows.clear();
            return DetailRead::Failed;
        }
        std::array<TicketValue, kTicketColumns> row;
        while (query->next()) {
            for (int c = 0; c < kTicketColumns; ++c)
                DriverValue(query->value(c), c, dialect, row[std::size_t(c)]);
            if (!take(row.data())) {
                rows.clear();
                return DetailRead::Unreadable;
            }
        }
        break;
    }
    }
    detail.PutInOrder();
    return DetailRead::Done;
}

} // namespace hall
