// The connections of a link server.
#include "engine/shared/linkconnections.h"

#include "engine/shared/linkmessages.h"

#include <QTcpSocket>

namespace hall {

LinkConnections::LinkConnections(::QObject *parent) : ::QObject(parent) {}

LinkConnections::~LinkConnections() = default;

bool LinkConnections::Loaded(int slot) const
{
    return slot > 0 && slot <= kLinkSlots && m_sockets[slot] != nullptr;
}

void LinkConnections::Take(int slot, QTcpSocket *socket)
{
    m_sockets[slot] = socket;
    m_pending[slot].clear();
    m_serial[slot] = ++m_nextSerial;
    m_overran[slot] = false;
    socket->setReadBufferSize(kLinkReadChunk);
    // Each message goes out in its own write and a reply is often two messages: without
    // this the second one waits for the peer's delayed acknowledgement of the first.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this,
            [this, slot, socket] { RunHandler(slot, socket, &LinkConnections::Arrived); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, slot, socket] { RunHandler(slot, socket, &LinkConnections::Closed); });
}

void LinkConnections::RunHandler(int slot, QTcpSocket *socket, void (LinkConnections::*report)(int))
{
    if (m_sockets[slot] != socket)
        return;
    // An overrun connection is read no more: its requests would only add replies.
    if (report == &LinkConnections::Arrived && m_overran[slot])
        return;
    ++m_running[socket];
    // The handler may wait, and another connection's handler inside that wait may unload
    // this one: Qt's socket code that called us still uses the socket after we return.
    (this->*report)(slot);
    if (--m_running[socket] > 0)
        return;
    m_running.remove(socket);
    if (m_unloaded.remove(socket))
        socket->deleteLater();
}

void LinkConnections::Unload(int slot)
{
    if (!Loaded(slot))
        return;
    QTcpSocket *socket = m_sockets[slot];
    m_sockets[slot] = nullptr;
    m_pending[slot].clear();
    m_serial[slot] = 0;
    m_overran[slot] = false;
    socket->disconnect(this);
    socket->abort();
    if (m_running.contains(socket))
        m_unloaded.insert(socket);
    else
        socket->deleteLater();
}

bool LinkConnections::Send(int slot, const QByteArray &message)
{
    if (!Loaded(slot))
        return false;
    QTcpSocket *socket = m_sockets[slot];
    if (socket->state() != QAbstractSocket::ConnectedState || m_overran[slot])
        return false;
    const QByteArray bytes = LinkMessage(message);
    if (socket->bytesToWrite() + bytes.size() > kMaxLinkUnsent) {
        m_overran[slot] = true;
        QMetaObject::invokeMethod(
            this,
            [this, slot, serial = m_serial[slot]] {
                if (m_serial[slot] == serial && m_overran[slot])
                    emit Overrun(slot);
            },
            Qt::QueuedConnection);
        return false;
    }
    if (socket->write(bytes) < 0)
        return false;
    // Out to the system at once: a closing notice is sent just before the program ends.
    socket->flush();
    return true;
}

QList<QByteArray> LinkConnections::ReadMessages(int slot)
{
    if (!Loaded(slot))
        return {};
    return SplitLinkMessages(m_pending[slot], m_sockets[slot]->readAll());
}

void LinkConnections::ReadArrivedNow(int slot, qint64 most)
{
    for (qint64 taken = 0; taken < most && Loaded(slot) && !m_overran[slot];
         taken += kLinkReadChunk) {
        QTcpSocket *socket = m_sockets[slot];
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        // One poll of the system per chunk (the read buffer takes kLinkReadChunk), with a zero
        // time-out: it never waits, and only this connection's own handlers run inside it
        // (readyRead's, or disconnected's when the peer has gone), as the loop would run
        // them. A processEvents here would instead run every other pending event, timers
        // and windows too, in the middle of the end. Nothing more there ends the reading.
        if (!socket->waitForReadyRead(0))
            return;
    }
}

bool LinkConnections::Overran(int slot) const
{
    return Loaded(slot) && m_overran[slot];
}

qsizetype LinkConnections::PendingSize(int slot) const
{
    return Loaded(slot) ? m_pending[slot].size() : 0;
}

quint64 LinkConnections::Serial(int slot) const
{
    return Loaded(slot) ? m_serial[slot] : 0;
}

} // namespace hall
