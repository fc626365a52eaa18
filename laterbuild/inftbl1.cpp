// The information table with a fixed line per counter.
#include "laterbuild/inftbl1.h"

namespace hall {

namespace {

// Bit 15 would make the 16-bit mask negative: counters from 16 up mark no bit.
constexpr int16_t kMaskedCounters = 15;

} // namespace

void clsInfTbl1::Init(int16_t n)
{
    m_lineCount = n < 0 ? int16_t{0} : n;
    m_rows.assign(m_lineCount, InfoRow{});
}

QByteArray clsInfTbl1::GetStrInf(int16_t mainDisplayType) const
{
    QByteArray text;
    text.reserve(m_lineCount * kInfoItemSize);
    for (int16_t i = m_lineCount - 1; i >= 0; --i)
        text += InfoLineText(m_rows[i], mainDisplayType);
    return text;
}

void clsInfTbl1::AddItem(int16_t counterNo, int16_t ticket, int16_t direction)
{
    if (counterNo > m_lineCount)
        return;
    if (counterNo >= 1) {
        m_rows[counterNo - 1] = InfoRow{counterNo, ticket, direction};
        if (counterNo <= kMaskedCounters)
            m_newRows = static_cast<int16_t>(m_newRows | (1 << (counterNo - 1)));
    }
    m_dirty = true;
}

void clsInfTbl1::AddStringItems(const QByteArray &text)
{
    if (!text.isEmpty()) {
        for (int16_t i = 1; i <= m_lineCount; ++i) {
            InfoRow &row = m_rows[i - 1];
            row = ReadInfoLine(text.mid((m_lineCount - i) * kInfoItemSize, kInfoItemSize), row);
        }
    }
    MarkRestored();
}

} // namespace hall
