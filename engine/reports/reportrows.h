// The rows of one report query, held compactly: a year's detail is about 950,000 rows of
// thirteen values, which as one QVariantList a row took near a gigabyte. Each value is
// kept in nine bytes (a kind and a 64-bit payload): whole numbers as themselves, times of
// day as their packed local fields, and every other value (names, ratings) once in a pool
// that the cells index. A row is read back as the QVariants it was given, type and all.
// A reader that already holds a time's fields appends it without a QDateTime (AppendTime),
// and rows fetched in one order are put into another in place (Reorder). Plain data: no
// query here.
#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace hall {

class ReportRowStore
{
public:
    // One row as it was given: value(column) is that column's QVariant (an invalid one past
    // the row's end), and the row turns into a QVariantList where one is wanted.
    class Row
    {
    public:
        Row(const ReportRowStore &store, std::size_t row) : m_store(&store), m_row(row) {}
        QVariant value(int column) const { return m_store->Value(m_row, column); }
        int size() const { return m_store->Width(); }
        operator QVariantList() const; // NOLINT: rows read as lists, as they always were

    private:
        const ReportRowStore *m_store;
        std::size_t m_row;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;

        const_iterator(const ReportRowStore &store, std::size_t row) : m_store(&store), m_row(row)
        {
        }
        Row operator*() const { return Row(*m_store, m_row); }
        const_iterator &operator++()
        {
            ++m_row;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_row == other.m_row; }
        bool operator!=(const const_iterator &other) const { return m_row != other.m_row; }

    private:
        const ReportRowStore *m_store;
        std::size_t m_row;
    };

    ReportRowStore() = default;
    ReportRowStore(const std::vector<QVariantList> &rows) { *this = rows; } // NOLINT
    ReportRowStore &operator=(const std::vector<QVariantList> &rows);

    // Appends a row; every row has the width of the first (missing values are null, extra
    // ones dropped).
    void push_back(const QVariantList &values);
    std::size_t size() const { return m_width == 0 ? m_rows : m_kinds.size() / m_width; }
    bool empty() const { return size() == 0; }
    void clear();
    void reserve(std::size_t rows);
    Row operator[](std::size_t row) const { return Row(*this, row); }
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size()); }

    // Cell by cell: SetWidth once on an empty store, then the values of each row in turn
    // (Append, or AppendTime for a time given as PackTime fields, read back as a local
    // QDateTime or as its ISO text); a row counts once all its cells are in.
    enum class TimeForm : std::uint8_t {
        LocalTime, // read back as a local QDateTime
        IsoText,   // read back as "yyyy-MM-ddTHH:mm:ss.zzz"
    };
    void SetWidth(int width);
    void Append(const QVariant &value) { Store(value); }
    // A value stored once and appended many times (a name on every row of its service):
    // Prepare gives its cell (pooling it here), Append(cell) adds it without looking at it
    // again. A cell belongs to the store that prepared it, until clear().
    class Cell
    {
        friend class ReportRowStore;
        std::uint8_t m_kind = 0;
        qint64 m_payload = 0;
    };
    Cell Prepare(const QVariant &value);
    void Append(const Cell &cell)
    {
        m_kinds.push_back(Kind(cell.m_kind));
        m_cells.push_back(cell.m_payload);
    }
    void AppendTime(qint64 packed, TimeForm form);
    // The cells Append gives a QVariant of an int, of a qlonglong and a null of `typeId`,
    // without making the QVariant.
    void AppendInt(int value) { AppendCell(Kind::Int, value); }
    void AppendLongLong(qint64 value) { AppendCell(Kind::LongLong, value); }
    void AppendNull(int typeId) { AppendCell(Kind::Null, typeId); }
    // Puts row order[i] at place i (`order` a permutation of the rows), in place.
    void Reorder(const std::vector<std::uint32_t> &order);

    QVariant Value(std::size_t row, int column) const;
    int Width() const { return int(m_width); }
    // The bytes the rows take (cells and pool), for the benchmarks.
    std::size_t MemoryBytes() const;

private:
    enum class Kind : std::uint8_t {
        Null,      // payload: the value's type id
        Int,       // payload: the number (an int)
        LongLong,  // payload: the number (a qlonglong)
        LocalTime, // payload: packed local fields; read back as a QDateTime
        IsoText,   // payload: packed local fields; read back as "yyyy-MM-ddTHH:mm:ss.zzz"
        Pooled,    // payload: the index of the value in the pool
    };

    void Store(const QVariant &value);
    void AppendCell(Kind kind, qint64 payload)
    {
        m_kinds.push_back(kind);
        m_cells.push_back(payload);
    }
    qint64 Pool(const QVariant &value);

    std::size_t m_width = 0;
    std::size_t m_rows = 0; // rows of width 0
    std::vector<Kind> m_kinds;
    std::vector<qint64> m_cells;
    std::vector<QVariant> m_pool;
    QHash<QString, qint64> m_texts; // pooled texts by value
};

// A time's fields as one number (yyyyMMddHHmmsszzz): ordered as the times are, exact both
// ways, no time zone.
qint64 PackTime(int year, int month, int day, int hour, int minute, int second, int ms);
// The packed fields of `text` when it is exactly "yyyy-MM-ddTHH:mm:ss.zzz" (how SQLite
// holds a time the program wrote); false otherwise.
bool PackIsoTime(const QString &text, qint64 &packed);

// Reads the first `length` characters of a time's text against `shape`, in which 'd' stands
// for an ASCII digit and every other character for itself; `at(i)` gives the code of the
// text's i-th character. The digits go to `digits` in order; false at the first character
// that does not fit. The time readers of QString and of byte texts share it.
template <typename At> bool ReadTimeShape(const char *shape, int length, At at, int *digits)
{
    int n = 0;
    for (int i = 0; i < length; ++i) {
        const auto c = at(i);
        if (shape[i] == 'd') {
            if (c < '0' || c > '9')
                return false;
            digits[n++] = static_cast<int>(c - '0');
        } else if (c != static_cast<decltype(c)>(shape[i])) {
            return false;
        }
    }
    return true;
}
// PackTime of the fourteen digits yyyyMMddHHmmss that ReadTimeShape gave, and `ms`.
qint64 PackTimeDigits(const int *digits, int ms);

// The rows of one report query: the column names of its select list (the same on both
// engines) and each row's values in that order. Names (q_Name, d_name, q_Description) come
// as the stored text (ValueBytes gives their VNI bytes); times as an ISO text on SQLite and
// a QDateTime on PostgreSQL, both read by QVariant::toDateTime.
struct ReportRows
{
    QStringList columns;
    ReportRowStore rows;

    // The index of column `name`, or -1 when the select list has none.
    int Column(const QString &name) const { return int(columns.indexOf(name)); }
    bool empty() const { return rows.empty(); }
    void clear()
    {
        columns.clear();
        rows.clear();
    }
};

} // namespace hall
