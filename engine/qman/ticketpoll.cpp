// The continuous ticket poll.
#include "engine/qman/ticketpoll.h"

#include "engine/bus/bus.h"
#include "engine/bus/unitreplies.h"
#include "engine/qman/devicetest.h"
#include "engine/qman/engine.h"

#include <QPointer>

namespace hall {

TicketPoll::TicketPoll(QueueEngine &engine, ::QObject *parent) : ::QObject(parent), m_engine(engine)
{
    m_timer.setInterval(kTicketPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &TicketPoll::Queue);
}

TicketPoll::~TicketPoll() = default;

void TicketPoll::Start(int address)
{
    m_address = address;
    m_running = true;
    m_timer.start();
    Queue();
}

void TicketPoll::Stop()
{
    m_running = false;
    m_timer.stop();
}

void TicketPoll::Queue()
{
    if (!m_running || m_queued)
        return;
    m_queued = true;
    // The timer may fire inside another exchange's wait: the poll then waits its turn on
    // the bus. The work may outlive the poll (a window closed meanwhile).
    m_engine.bus.RunWhenFree([poll = QPointer<TicketPoll>(this)] {
        if (poll)
            poll->Poll();
    });
}

void TicketPoll::Poll()
{
    m_queued = false;
    if (!m_running)
        return;
    QByteArray reply;
    const bool ok = m_engine.bus.SendCommand(
        m_address, 'Q', TicketPollData(static_cast<int16_t>(m_counter), m_engine.clock), reply,
        kCommandTimeout, 1);
    if (ok) {
        if (ParseDispenserReply(reply).state == kStateKeyPressed)
            ++m_counter;
        const QString line = TicketListLine(reply);
        if (!line.isEmpty())
            emit TicketSeen(line);
    }
    emit Polled();
}

} // namespace hall
