// The byte log of the bus control.
#include "tools/orvdiag/bytelog.h"

#include "engine/bus/busframe.h"

namespace hall {

namespace {

constexpr int kFirstShown = 32; // codes 32..127 are shown as themselves
constexpr int kLastShown = 127;
constexpr char kCr = '\r';
constexpr char kLf = '\n';

} // namespace

void ByteLog::Append(const QByteArray &bytes)
{
    for (char c : bytes) {
        const int code = static_cast<unsigned char>(c);
        if ((code >= kFirstShown && code <= kLastShown) || c == kCr || c == kLf) {
            m_text.append(QChar(code));
        } else {
            m_text.append(QLatin1Char('<'));
            m_text.append(QString::number(code));
            m_text.append(QLatin1Char('>'));
            if (c == kEtx)
                m_text.append(QLatin1String("\r\n"));
        }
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
