// The test window's continuous ticket poll: "Q" with a running ticket counter and the time
// to one dispenser every two seconds, each poll a piece of bus work between the scan's
// exchanges, until it is stopped. What the dispenser reports is handed out as the lines of
// the window's ticket list.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace hall {

struct QueueEngine;

inline constexpr std::chrono::milliseconds kTicketPollInterval{2000};

class TicketPoll final : public ::QObject
{
    Q_OBJECT
public:
    // `engine` must outlive the poll.
    explicit TicketPoll(QueueEngine &engine, ::QObject *parent = nullptr);
    ~TicketPoll() override;
    TicketPoll(const TicketPoll &) = delete;
    TicketPoll &operator=(const TicketPoll &) = delete;

    // Polls the dispenser at `address` now (or as soon as the bus is free) and then every
    // interval, until Stop. A running poll moves to the new address.
    void Start(int address);
    // No poll goes out after this, not even one already waiting for the bus.
    void Stop();
    bool IsRunning() const { return m_running; }

    // The number the next poll offers; 1 when the window loads, +1 for each key press the
    // dispenser reports.
    uint16_t Counter() const { return m_counter; }
    void SetCounter(uint16_t counter) { m_counter = counter; }

    // The spacing of the polls (tests shorten it).
    void SetInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

signals:
    // A line for the ticket list: a printed ticket's number, or a reserved one with "*".
    void TicketSeen(const QString &line);
    // A poll went out and its exchange ended (answered or not).
    void Polled();

private:
    void Queue();
    void Poll();

    QueueEngine &m_engine;
    QTimer m_timer;
    int m_address = 0;
    uint16_t m_counter = 1;
    bool m_running = false;
    bool m_queued = false; // a poll waits for the bus: a tick meanwhile adds none
};

} // namespace hall
