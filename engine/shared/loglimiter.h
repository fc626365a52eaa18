// Log lines about something that can repeat without end (frames dropped on a noisy line):
// at most one line per interval reaches the log and the rest are counted, so a noisy line
// cannot fill the day's file past its restart size and wipe the day. No timer here: the
// owner calls Flush once UntilNextLine has passed.
#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

namespace hall {

class Clock;

// At most one line a minute about the same kind of trouble.
inline constexpr std::chrono::milliseconds kLogLimitInterval{60'000};

class LogLimiter
{
public:
    // `summary` opens the line that Flush writes ("Bus frames dropped"). `clock` must
    // outlive the limiter; only its monotonic time is used.
    LogLimiter(QByteArray summary, const Clock &clock,
               std::chrono::milliseconds interval = kLogLimitInterval);

    // Writes `line` with AddLog when no line was written within the interval, followed by
    // the count of lines held back before it; otherwise counts it. True when written.
    bool Add(const QByteArray &line);
    // Writes "<summary>: N more since the last line" when lines were held back.
    void Flush();

    qint64 HeldBack() const { return m_heldBack; }
    // Time left until a line may be written again; zero when one may be written now.
    std::chrono::milliseconds UntilNextLine() const;

private:
    void Write(const QByteArray &line);

    QByteArray m_summary;
    const Clock &m_clock;
    std::chrono::milliseconds m_interval;
    std::optional<std::chrono::milliseconds> m_lastWritten;
    qint64 m_heldBack = 0;
};

} // namespace hall
