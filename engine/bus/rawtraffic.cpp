// Received bytes as readable text.
#include "engine/bus/rawtraffic.h"

#include "engine/bus/busframe.h"

namespace hall {

namespace {

constexpr int kFirstShown = 32; // codes 32..127 are shown as themselves
constexpr int kLastShown = 127;
constexpr char kCr = '\r';
constexpr char kLf = '\n';

} // namespace

void AppendReadableByte(QString &text, char c, bool breakAfterEtx)
{
    // The byte goes through unsigned char so codes 128 to 255 come out positive, for example byte
    // 0xC8 gives "<200>" rather than a negative number.
    const int code = static_cast<unsigned char>(c);
    // CR and LF pass through as themselves, so line breaks inside the traffic stay line breaks in
    // the text.
    if ((code >= kFirstShown && code <= kLastShown) || c == kCr || c == kLf) {
        text.append(QChar(code));
        return;
    }
    text.append(QLatin1Char('<'));
    text.append(QString::number(code));
    text.append(QLatin1Char('>'));
    // The ETX is still written as its code first; the CR LF only follows it.
    if (breakAfterEtx && c == kEtx)
        text.append(QLatin1String("\r\n"));
}

QString ReadableBytes(const QByteArray &bytes)
{
    QString text;
    for (char c : bytes)
        AppendReadableByte(text, c, false);
    return text;
}

void RawTrafficLog::Append(const QByteArray &bytes)
{
    for (char c : bytes) {
        // The limit is checked before each byte, so the text can end a few characters past
        // `m_limit`, and an emptying halfway through `bytes` drops that call's earlier bytes too.
        if (m_text.size() > m_limit)
            Clear();
        AppendReadableByte(m_text, c, true);
    }
}

void RawTrafficLog::Clear()
{
    m_text.clear();
    // Every emptying counts, whether from the limit or from a direct call.
    ++m_generation;
}

} // namespace hall
