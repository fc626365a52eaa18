// The information table of a main display.
#include "engine/queue/infotable.h"

#include "engine/shared/convert.h"

namespace hall {

namespace {

// The mask keeps 15 bits so it stays a positive 16-bit value on the wire.
constexpr int16_t kMaskTopBit = 16384;

// The last `width` characters of the zeros followed by the number, as the display takes it.
QByteArray Field(int value, int width)
{
    const QByteArray text = QByteArray(width, '0') + QByteArray::number(value);
    return text.right(width);
}

int16_t NumberAt(const QByteArray &item, qsizetype from, qsizetype length, int16_t keep)
{
    int16_t value = keep;
    if (!RoundToInt16(LeadingNumber(item.mid(from, length)), value))
        return keep;
    return value;
}

} // namespace

void clsInfTbl::Init(int16_t n)
{
    m_rows.assign(n < 1 ? 1 : n, Row{});
    m_currentRow = 0;
}

int16_t clsInfTbl::PrevRow(int16_t row) const
{
    return row < 1 ? static_cast<int16_t>(RowCount() - 1) : static_cast<int16_t>(row - 1);
}

int16_t clsInfTbl::NextRow(int16_t row) const
{
    return row >= RowCount() - 1 ? int16_t{0} : static_cast<int16_t>(row + 1);
}

QByteArray clsInfTbl::GetStrInf(int16_t mainDisplayType) const
{
    static const QByteArray kFillerType0 = ";<<<;<;";
    static const QByteArray kFillerOther = QByteArray(6, '\x16') + '\x1b';
    QByteArray text;
    text.reserve(RowCount() * kInfoItemSize);
    // From the current row on, wrapping: oldest line to newest.
    int16_t row = m_currentRow;
    for (int16_t i = 0; i < RowCount(); ++i) {
        const Row &r = m_rows[row];
        if (r.ticket == 0)
            text += mainDisplayType == 0 ? kFillerType0 : kFillerOther;
        else
            text += Field(r.ticket, 4) + Field(r.counterNo, 2) + Field(r.direction, 1);
        row = NextRow(row);
    }
    return text;
}

void clsInfTbl::AddItem(int16_t counterNo, int16_t ticket, int16_t direction)
{
    m_rows[m_currentRow] = Row{counterNo, ticket, direction};
    if (m_newRows >= kMaskTopBit)
        m_newRows = static_cast<int16_t>(m_newRows - kMaskTopBit);
    m_newRows = static_cast<int16_t>(m_newRows * 2 + 1);
    m_dirty = true;
    m_currentRow = NextRow(m_currentRow);
}

void clsInfTbl::ClrDirty()
{
    m_dirty = false;
    m_newRows = 0;
}

void clsInfTbl::AddStringItems(const QByteArray &text)
{
    if (!text.isEmpty()) {
        for (int16_t i = 0; i < RowCount(); ++i) {
            const QByteArray item = text.mid(i * kInfoItemSize, kInfoItemSize);
            Row &row = m_rows[i];
            row.ticket = NumberAt(item, 0, 4, row.ticket);
            row.counterNo = NumberAt(item, 4, 2, row.counterNo);
            row.direction = NumberAt(item, 6, 1, row.direction);
        }
    }
    m_dirty = true;
    m_newRows = 0;
}

} // namespace hall
