// The compact row store of the report queries.
#include "engine/reports/reportrows.h"

#include <QDateTime>

#include <algorithm>

namespace hall {

namespace {

// "yyyy-MM-ddTHH:mm:ss.zzz": how SQLite holds a time (the program writes ISO text).
constexpr int kIsoLength = 23;

// The decimal fields of a packed time, as PackTime lays them out.
struct Fields
{
    int year, month, day, hour, minute, second, ms;
};

// Reverses PackTime by taking decimal digits from the low end: three for milliseconds, then two
// each for second, minute, hour, day and month, and the rest is the year. For example,
// 20240305090000123 gives ms 123, second 0, minute 0, hour 9, day 5, month 3 and year 2024.
Fields Unpack(qint64 packed)
{
    Fields f{};
    f.ms = int(packed % 1000);
    packed /= 1000;
    f.second = int(packed % 100);
    packed /= 100;
    f.minute = int(packed % 100);
    packed /= 100;
    f.hour = int(packed % 100);
    packed /= 100;
    f.day = int(packed % 100);
    packed /= 100;
    f.month = int(packed % 100);
    f.year = int(packed / 100);
    return f;
}

// Rebuilds the zero-padded 23-character text from a packed time. A cell that PackIsoTime packed
// from a four-digit year therefore reads back as the text it came from.
QString IsoText(qint64 packed)
{
    const Fields f = Unpack(packed);
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(f.year, 4, 10, zero)
        .arg(f.month, 2, 10, zero)
        .arg(f.day, 2, 10, zero)
        .arg(f.hour, 2, 10, zero)
        .arg(f.minute, 2, 10, zero)
        .arg(f.second, 2, 10, zero)
        .arg(f.ms, 3, 10, zero);
}

} // namespace

// Packs a time as decimal digits, year first. When each field is in its range, packed values order
// like the times, and a year up to 9999 stays well inside qint64. For example, (2024, 3, 5, 9, 0,
// 0, 123) gives 20240305090000123.
qint64 PackTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return ((((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 +
             second) *
            1000) +
           ms;
}

// Reads 14 single digits in order: four for the year, then two each for month, day, hour, minute
// and second. The milliseconds come in separately.
qint64 PackTimeDigits(const int *digits, int ms)
{
    const auto number = [digits](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    return PackTime(number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2),
                    number(12, 2), ms);
}

// Takes only text of exactly the stored shape, which has 17 digit places; any other string is left
// for the pool.
bool PackIsoTime(const QString &text, qint64 &packed)
{
    static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd";
    int digits[17];
    if (text.size() != kIsoLength ||
        !ReadTimeShape(
            kShape, kIsoLength, [&text](int i) { return text.at(i).unicode(); }, digits))
        return false;
    // Digit places 14 to 16 are the three millisecond digits after the dot.
    packed = PackTimeDigits(digits, digits[14] * 100 + digits[15] * 10 + digits[16]);
    return true;
}

// Copies the row's cells into a list, one value per column.
ReportRowStore::Row::operator QVariantList() const
{
    QVariantList values;
    const int width = size();
    values.reserve(width);
    for (int c = 0; c < width; ++c)
        values << value(c);
    return values;
}

// Rebuilds the store from plain rows. The first non-empty row fixes the width, as in push_back.
ReportRowStore &ReportRowStore::operator=(const std::vector<QVariantList> &rows)
{
    clear();
    if (!rows.empty())
        reserve(rows.size());
    for (const QVariantList &row : rows)
        push_back(row);
    return *this;
}

// shrink_to_fit frees the two large per-cell arrays, not only their contents.
void ReportRowStore::clear()
{
    m_width = 0;
    m_rows = 0;
    m_kinds.clear();
    m_cells.clear();
    m_pool.clear();
    m_texts.clear();
    m_kinds.shrink_to_fit();
    m_cells.shrink_to_fit();
}

// Does nothing until a width is known, because room is counted in cells (rows times width).
void ReportRowStore::reserve(std::size_t rows)
{
    if (m_width == 0)
        return;
    m_kinds.reserve(rows * m_width);
    m_cells.reserve(rows * m_width);
}

// The first non-empty row fixes the width. After that, a shorter row is padded with null cells and
// a longer one is cut to the width. While the width is still zero, a row only adds to the row
// count.
void ReportRowStore::push_back(const QVariantList &values)
{
    if (m_width == 0 && m_kinds.empty()) {
        if (values.isEmpty()) {
            ++m_rows;
            return;
        }
        m_width = std::size_t(values.size());
        // A store filled row by row: room for a first batch without regrowing each time.
        reserve(1024);
    }
    if (m_width == 0) {
        ++m_rows;
        return;
    }
    for (std::size_t c = 0; c < m_width; ++c)
        Store(c < std::size_t(values.size()) ? values.at(qsizetype(c)) : QVariant());
}

// Picks the most compact cell for a value. A null keeps its type id so that Value returns a null
// of the same type. An Int or LongLong is held inline. A valid local-time QDateTime with a
// positive year is packed, and so is a string of the exact ISO shape. Anything else, including
// other date-times, goes to the pool.
ReportRowStore::Cell ReportRowStore::Prepare(const QVariant &value)
{
    Kind kind = Kind::Pooled;
    qint64 payload = 0;
    const int type = value.typeId();
    if (value.isNull()) {
        kind = Kind::Null;
        payload = type;
    } else if (type == QMetaType::Int) {
        kind = Kind::Int;
        payload = value.toInt();
    } else if (type == QMetaType::LongLong) {
        kind = Kind::LongLong;
        payload = value.toLongLong();
    } else if (type == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        if (time.isValid() && time.timeSpec() == Qt::LocalTime && time.date().year() > 0) {
            const QDate d = time.date();
            const QTime t = time.time();
            kind = Kind::LocalTime;
            payload =
                PackTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
        }
    } else if (type == QMetaType::QString && PackIsoTime(value.toString(), payload)) {
        kind = Kind::IsoText;
    }
    if (kind == Kind::Pooled)
        payload = Pool(value);
    Cell cell;
    cell.m_kind = std::uint8_t(kind);
    cell.m_payload = payload;
    return cell;
}

void ReportRowStore::Store(const QVariant &value)
{
    Append(Prepare(value));
}

// Fixes the width only on an empty store, so that times can be added through AppendTime before any
// push_back.
void ReportRowStore::SetWidth(int width)
{
    if (m_width == 0 && m_kinds.empty() && m_rows == 0 && width > 0) {
        m_width = std::size_t(width);
        reserve(1024);
    }
}

// Appends one cell without Prepare; the caller must keep each row at exactly the width.
void ReportRowStore::AppendTime(qint64 packed, TimeForm form)
{
    m_kinds.push_back(form == TimeForm::LocalTime ? Kind::LocalTime : Kind::IsoText);
    m_cells.push_back(packed);
}

// Afterwards row i holds the former row order[i]. For example, with order {2, 0, 1}, row 0 is set
// aside, row 2 moves to 0, row 1 moves to 2, and the saved row goes to 1. An order of the wrong
// length, or a width of zero, leaves the store as it is.
void ReportRowStore::Reorder(const std::vector<std::uint32_t> &order)
{
    const std::size_t rows = size();
    if (order.size() != rows || m_width == 0)
        return;
    // Each cycle of the permutation in turn, one row held aside: no second copy of the
    // cells, which for a year's detail are a hundred megabytes.
    std::vector<bool> placed(rows, false);
    std::vector<Kind> kinds(m_width);
    std::vector<qint64> cells(m_width);
    const auto move = [this](std::size_t to, std::size_t from) {
        std::copy_n(m_kinds.begin() + std::ptrdiff_t(from * m_width), m_width,
                    m_kinds.begin() + std::ptrdiff_t(to * m_width));
        std::copy_n(m_cells.begin() + std::ptrdiff_t(from * m_width), m_width,
                    m_cells.begin() + std::ptrdiff_t(to * m_width));
    };
    for (std::size_t start = 0; start < rows; ++start) {
        if (placed[start] || order[start] == start) {
            placed[start] = true;
            continue;
        }
        std::copy_n(m_kinds.begin() + std::ptrdiff_t(start * m_width), m_width, kinds.begin());
        std::copy_n(m_cells.begin() + std::ptrdiff_t(start * m_width), m_width, cells.begin());
        std::size_t at = start;
        for (;;) {
            placed[at] = true;
            const std::size_t from = order[at];
            // An index past the end ends the cycle early, and the saved row is written where the
            // cycle stopped.
            if (from == start || from >= rows)
                break;
            move(at, from);
            at = from;
        }
        std::copy_n(kinds.begin(), m_width, m_kinds.begin() + std::ptrdiff_t(at * m_width));
        std::copy_n(cells.begin(), m_width, m_cells.begin() + std::ptrdiff_t(at * m_width));
    }
}

// Strings are deduplicated through m_texts, so repeated names share one pool entry and one index.
// Other values get a new entry each time.
qint64 ReportRowStore::Pool(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const auto found = m_texts.constFind(text);
        if (found != m_texts.constEnd())
            return found.value();
        m_texts.insert(text, qint64(m_pool.size()));
    }
    m_pool.push_back(value);
    return qint64(m_pool.size() - 1);
}

// An out-of-range row or column gives an invalid QVariant. A LocalTime cell comes back as a
// QDateTime in local time.
QVariant ReportRowStore::Value(std::size_t row, int column) const
{
    if (column < 0 || std::size_t(column) >= m_width || row >= size())
        return {};
    const std::size_t cell = row * m_width + std::size_t(column);
    const qint64 payload = m_cells[cell];
    switch (m_kinds[cell]) {
    case Kind::Null:
        return QVariant(QMetaType(int(payload)));
    case Kind::Int:
        return QVariant(int(payload));
    case Kind::LongLong:
        return QVariant(qlonglong(payload));
    case Kind::LocalTime: {
        const Fields f = Unpack(payload);
        return QVariant(
            QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.ms)));
    }
    case Kind::IsoText:
        return QVariant(IsoText(payload));
    case Kind::Pooled:
        return m_pool[std::size_t(payload)];
    }
    return {};
}

// Counts the reserved capacity of the cell arrays and the pool, plus the characters of each pooled
// string. The m_texts index is not counted.
std::size_t ReportRowStore::MemoryBytes() const
{
    std::size_t bytes = m_kinds.capacity() * sizeof(Kind) + m_cells.capacity() * sizeof(qint64) +
                        m_pool.capacity() * sizeof(QVariant);
    for (const QVariant &value : m_pool)
        if (value.typeId() == QMetaType::QString)
            bytes += std::size_t(value.toString().capacity()) * sizeof(QChar);
    return bytes;
}

} // namespace hall
