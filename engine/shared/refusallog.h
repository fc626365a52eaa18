// Log lines about refused peers: the first refusal of an address is written at once, later
// ones at most once an interval per address with the count held back, so a peer that keeps
// connecting cannot fill the day's log. Logic only: no socket and no timer; the owner calls
// Flush once UntilNextFlush has passed.
#pragma once

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <optional>

namespace hall {

class Clock;

// Addresses followed one by one; refusals from further addresses share one count, so a
// peer that changes its address at each connection cannot grow the table without end.
inline constexpr qsizetype kMaxRefusedAddresses = 1024;
// Stands for the addresses past kMaxRefusedAddresses in the lines.
inline constexpr char kOtherRefusedAddresses[] = "(other addresses)";

class RefusalLog
{
public:
    // `what` opens every line ("Client refused"). `clock` must outlive the log; only its
    // monotonic time is used.
    RefusalLog(QByteArray what, const Clock &clock,
               std::chrono::milliseconds interval = std::chrono::minutes(1));

    // One refused connection from `address`. Writes "<what>, address not allowed:
    // <address>" for the address's first refusal, or, once the interval has passed since
    // its last line, that line followed by ", refusals since the last line: N";
    // otherwise only counts it. True when a line was written.
    bool Add(const QByteArray &address);
    // Writes the count line of every address whose interval has passed with refusals
    // held back, and forgets the addresses that stayed quiet for a whole interval.
    void Flush();
    // Time until Flush has a line to write; nullopt when nothing is held back.
    std::optional<std::chrono::milliseconds> UntilNextFlush() const;

    qsizetype AddressCount() const { return m_addresses.size(); }

private:
    struct Entry
    {
        std::chrono::milliseconds lastWritten{0};
        qint64 heldBack = 0;
    };
    void Write(const QByteArray &address, Entry &entry, qint64 count);

    QByteArray m_what;
    const Clock &m_clock;
    std::chrono::milliseconds m_interval;
    QHash<QByteArray, Entry> m_addresses;
};

} // namespace hall
