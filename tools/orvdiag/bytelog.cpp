// The byte log of the bus control.
#include "tools/orvdiag/bytelog.h"

#include "engine/bus/rawtraffic.h"

namespace hall {

void ByteLog::Append(const QByteArray &bytes)
{
    for (char c : bytes) {
        AppendReadableByte(m_text, c, true);
        if (m_text.size() > kByteLogLimit)
            Clear();
    }
}

void ByteLog::Clear()
{
    m_text.clear();
    ++m_generation;
}

} // namespace hall
