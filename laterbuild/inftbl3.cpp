// The information table with one recent call per counter.
#include "laterbuild/inftbl3.h"

#include "engine/shared/logwriter.h"

#include <algorithm>
#include <limits>

namespace hall {

namespace {

// The empty-line code of the stored text: the form of any display type but 0.
constexpr int16_t kStoredEmptyForm = 1;
constexpr char kPositionMark = ':';

// The number formed by the decimal digits at the start of `text`, 0 when there are none;
// -1 when it passes 16 bits.
int32_t LeadingDigits(QByteArrayView text)
{
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int16_t>::max())
            return -1;
    }
    return value;
}

} // namespace

void clsInfTbl3::Init(int16_t n)
{
    // n + 1 must fit the 16-bit ring size as well.
    m_lineCount =
        n < 0 ? int16_t{0} : std::min<int16_t>(n, std::numeric_limits<int16_t>::max() - 1);
    m_ringSize = static_cast<int16_t>(m_lineCount + 1);
    m_rows.assign(m_ringSize, InfoRow{});
    m_writePos = 0;
}

QByteArray clsInfTbl3::GetStrInf(int16_t mainDisplayType) const
{
    // The ring holds one row more than the lines: the oldest line shown is the row after
    // the write position, the newest the row before it.
    QByteArray text;
    text.reserve(m_lineCount * kInfoItemSize);
    int16_t r = NextRow(m_writePos);
    for (int16_t i = 0; i < m_lineCount; ++i) {
        text += InfoLineText(m_rows[r], mainDisplayType);
        r = NextRow(r);
    }
    return text;
}

QByteArray clsInfTbl3::GetStrInfS(int16_t /*mainDisplayType*/) const
{
    QByteArray text;
    text.reserve(m_ringSize * kInfoItemSize + 6);
    for (const InfoRow &row : m_rows)
        text += InfoLineText(row, kStoredEmptyForm);
    text += kPositionMark;
    text += QByteArray::number(m_writePos);
    return text;
}

void clsInfTbl3::AddItemDep(int16_t counterNo, int16_t ticket, int16_t direction)
{
    m_rows[m_writePos] = InfoRow{counterNo, ticket, direction};
    MarkNewestRow();
    m_writePos = NextRow(m_writePos);
}

void clsInfTbl3::AddItem(int16_t counterNo, int16_t ticket, int16_t direction)
{
    m_rows[m_writePos] = InfoRow{counterNo, ticket, direction};
    MarkNewestRow();
    DeleteItem(counterNo, PrevRow(m_writePos));
    m_writePos = NextRow(m_writePos);
}

// Searches the n - 1 rows before the new call, newest first; from the counter's earlier
// line on, each searched row takes the next older row's values, so the oldest line shown
// stays in view and a copy of it is left in the hidden row.
void clsInfTbl3::DeleteItem(int16_t counterNo, int16_t start)
{
    if (m_lineCount < 2)
        return;
    bool found = false;
    int16_t r = start;
    for (int16_t i = 0; i < m_lineCount - 1; ++i) {
        if (m_rows[r].counterNo == counterNo)
            found = true;
        if (found)
            m_rows[r] = m_rows[PrevRow(r)];
        r = PrevRow(r);
    }
}

void clsInfTbl3::AddStringItems(const QByteArray &text)
{
    m_writePos = 0;
    if (text.size() > m_ringSize * kInfoItemSize) {
        for (int16_t i = 0; i < m_ringSize; ++i)
            m_rows[i] = ReadInfoLine(text.mid(i * kInfoItemSize, kInfoItemSize), m_rows[i]);
    }
    const qsizetype mark = text.lastIndexOf(kPositionMark);
    if (mark >= 0) {
        const int32_t pos = LeadingDigits(QByteArrayView(text).sliced(mark + 1));
        if (pos >= 0 && pos < m_ringSize) {
            m_writePos = static_cast<int16_t>(pos);
        } else {
            AddLog("Information table '" + m_name + "': stored position " +
                   (pos < 0 ? QByteArray("above 32767") : QByteArray::number(pos)) +
                   " is no row of " + QByteArray::number(m_ringSize) + ", writing from row 0");
        }
    }
    MarkRestored();
}

} // namespace hall
