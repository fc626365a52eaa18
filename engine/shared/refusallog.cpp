// Refused peers in the log: first at once, then one line an interval with the count.
#include "engine/shared/refusallog.h"

#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

namespace hall {

RefusalLog::RefusalLog(QByteArray what, const Clock &clock, std::chrono::milliseconds interval)
    : m_what(std::move(what)), m_clock(clock), m_interval(interval)
{
}

bool RefusalLog::Add(const QByteArray &address)
{
    const std::chrono::milliseconds now = m_clock.Elapsed();
    QByteArray key = address;
    if (!m_addresses.contains(key) && m_addresses.size() >= kMaxRefusedAddresses) {
        Flush();
        if (m_addresses.size() >= kMaxRefusedAddresses)
            key = kOtherRefusedAddresses;
    }
    const auto found = m_addresses.find(key);
    if (found == m_addresses.end()) {
        Entry &entry = m_addresses[key];
        Write(key, entry, 0);
        return true;
    }
    Entry &entry = found.value();
    if (now - entry.lastWritten < m_interval) {
        ++entry.heldBack;
        return false;
    }
    Write(key, entry, entry.heldBack + 1);
    return true;
}

void RefusalLog::Flush()
{
    const std::chrono::milliseconds now = m_clock.Elapsed();
    for (auto it = m_addresses.begin(); it != m_addresses.end();) {
        Entry &entry = it.value();
        if (now - entry.lastWritten < m_interval) {
            ++it;
        } else if (entry.heldBack > 0) {
            Write(it.key(), entry, entry.heldBack);
            ++it;
        } else {
            it = m_addresses.erase(it);
        }
    }
}

std::optional<std::chrono::milliseconds> RefusalLog::UntilNextFlush() const
{
    const std::chrono::milliseconds now = m_clock.Elapsed();
    std::optional<std::chrono::milliseconds> next;
    for (const Entry &entry : m_addresses) {
        if (entry.heldBack == 0)
            continue;
        const auto since = now - entry.lastWritten;
        const auto left = since >= m_interval ? std::chrono::milliseconds(0) : m_interval - since;
        next = next ? std::min(*next, left) : left;
    }
    return next;
}

void RefusalLog::Write(const QByteArray &address, Entry &entry, qint64 count)
{
    QByteArray line = m_what + ", address not allowed: " + address;
    if (count > 0)
        line += ", refusals since the last line: " + QByteArray::number(count);
    AddLog(line, LogStyle::Warning);
    entry.heldBack = 0;
    entry.lastWritten = m_clock.Elapsed();
}

} // namespace hall
