// An outage's log lines: its beginning, each new reason, its end.
#include "engine/db/outagelog.h"

#include <algorithm>

namespace hall {

QByteArray OutageReasonKey(const QByteArray &reason)
{
    QByteArray key;
    key.reserve(reason.size());
    bool inDigits = false;
    for (const char c : reason.simplified()) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            key += c;
        else if (!inDigits)
            key += '#';
        inDigits = digit;
    }
    return key;
}

void OutageLog::Failed(const QByteArray &opening, const QByteArray &reason, bool quietInside)
{
    const QByteArray key = OutageReasonKey(reason);
    if (!m_open) {
        m_open = true;
        m_told = {key};
        m_reason = reason.simplified();
        AddLog(opening, LogStyle::Error);
        return;
    }
    if (quietInside)
        return;
    m_reason = reason.simplified();
    if (std::find(m_told.begin(), m_told.end(), key) != m_told.end())
        return;
    m_told.push_back(key);
    AddLog("Database still unavailable: " + m_reason, LogStyle::Error);
}

bool OutageLog::End(const QByteArray &line, LogStyle style)
{
    if (!m_open)
        return false;
    Reset();
    AddLog(line, style);
    return true;
}

void OutageLog::Reset()
{
    m_open = false;
    m_reason.clear();
    m_told.clear();
}

} // namespace hall
