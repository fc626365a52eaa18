// One log line per interval, the rest counted.
#include "engine/shared/loglimiter.h"

#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

namespace hall {

LogLimiter::LogLimiter(QByteArray summary, const Clock &clock, std::chrono::milliseconds interval)
    : m_summary(std::move(summary)), m_clock(clock), m_interval(interval)
{
}

std::chrono::milliseconds LogLimiter::UntilNextLine() const
{
    // With no line written yet there is nothing to wait for, so the first Add always writes.
    if (!m_lastWritten)
        return std::chrono::milliseconds(0);
    const auto since = m_clock.Elapsed() - *m_lastWritten;
    // Example: with a 60000 ms interval, a line at 10000 and now 25000, since is 15000 and 45000
    // ms remain.
    return since >= m_interval ? std::chrono::milliseconds(0) : m_interval - since;
}

bool LogLimiter::Add(const QByteArray &line)
{
    if (UntilNextLine().count() > 0) {
        ++m_heldBack;
        return false;
    }
    // The count rides on the line that ends the wait: three held back gives "<line> (3 more since
    // the last line)".
    if (m_heldBack > 0)
        Write(line + " (" + QByteArray::number(m_heldBack) + " more since the last line)");
    else
        Write(line);
    return true;
}

void LogLimiter::Flush()
{
    // Flush goes through Write, so it restarts the interval and an Add just after it is held back.
    if (m_heldBack > 0)
        Write(m_summary + ": " + QByteArray::number(m_heldBack) + " more since the last line");
}

void LogLimiter::Write(const QByteArray &line)
{
    AddLog(line);
    m_heldBack = 0;
    m_lastWritten = m_clock.Elapsed();
}

} // namespace hall
