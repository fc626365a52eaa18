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

// The leading number of a field; a number outside 16 bits keeps the value it had.
int16_t NumberAt(const QByteArray &item, qsizetype from, qsizetype length, int16_t keep)
{
    int16_t value = keep;
    if (!RoundToInt16(LeadingNumber(item.mid(from, length)), value))
        return keep;
    return value;
}

} // namespace

QByteArray InfoLineText(const InfoRow &row, int16_t mainDisplayType)
{
    static const QByteArray kFillerType0 = ";<<<;<;";
    static const QByteArray kFillerOther = QByteArray(6, '\x16') + '\x1b';
    if (row.ticket == 0)
        return mainDisplayType == 0 ? kFillerType0 : kFillerOther;
    return Field(row.ticket, 4) + Field(row.counterNo, 2) + Field(row.direction, 1);
}

InfoRow ReadInfoLine(const QByteArray &item, const InfoRow &keep)
{
    return InfoRow{NumberAt(item, 4, 2, keep.counterNo), NumberAt(item, 0, 4, keep.ticket),
                   NumberAt(item, 6, 1, keep.direction)};
}

void InfoTable::ClrDirty()
{
    m_dirty = false;
    m_newRows = 0;
}

void InfoTable::MarkNewestRow()
{
    if (m_newRows >= kMaskTopBit)
        m_newRows = static_cast<int16_t>(m_newRows - kMaskTopBit);
    m_newRows = static_cast<int16_t>(m_newRows * 2 + 1);
    m_dirty = true;
}

void InfoTable::MarkRestored()
{
    m_dirty = true;
    m_newRows = 0;
}

void clsInfTbl::Init(int16_t n)
{
    m_rows.assign(n < 1 ? 1 : n, InfoRow{});
    m_currentRow = 0;
}

QByteArray clsInfTbl::GetStrInf(int16_t mainDisplayType) const
{
    QByteArray text;
    text.reserve(RowCount() * kInfoItemSize);
    // From the current row on, wrapping: oldest line to newest.
    int16_t row = m_currentRow;
    for (int16_t i = 0; i < RowCount(); ++i) {
        text += InfoLineText(m_rows[row], mainDisplayType);
        row = NextRingRow(row, RowCount());
    }
    return text;
}

void clsInfTbl::AddItem(int16_t counterNo, int16_t ticket, int16_t direction)
{
    m_rows[m_currentRow] = InfoRow{counterNo, ticket, direction};
    MarkNewestRow();
    m_currentRow = NextRingRow(m_currentRow, RowCount());
}

void clsInfTbl::AddStringItems(const QByteArray &text)
{
    if (!text.isEmpty()) {
        for (int16_t i = 0; i < RowCount(); ++i)
            m_rows[i] = ReadInfoLine(text.mid(i * kInfoItemSize, kInfoItemSize), m_rows[i]);
    }
    MarkRestored();
}

} // namespace hall
