// The allow-list check of new connections, with limited refusal lines.
#include "engine/shared/peergate.h"

#include <QTcpSocket>

namespace hall {

PeerGate::PeerGate(PeerAllowList allowed, QByteArray what, const Clock &clock, ::QObject *parent)
    : ::QObject(parent), m_allowed(std::move(allowed)), m_refusals(std::move(what), clock)
{
    m_flush.setSingleShot(true);
    // Flushes the held counts, then re-arms itself only while RefusalLog still gives a delay, so
    // the timer stops once nothing is pending.
    connect(&m_flush, &QTimer::timeout, this, [this] {
        m_refusals.Flush();
        ArmFlush();
    });
}

bool PeerGate::Refuse(QTcpSocket *socket)
{
    const QHostAddress peer = socket->peerAddress();
    if (peer.isNull()) {
        // Reset by the peer before it was taken.
        DropConnection(socket);
        return true;
    }
    if (IsPeerAllowed(m_allowed, peer))
        return false;
    m_refusals.Add(PeerAddressText(peer));
    DropConnection(socket);
    ArmFlush();
    return true;
}

void PeerGate::ArmFlush()
{
    // A running timer is left alone, so a stream of refusals does not keep pushing the flush
    // later.
    if (m_flush.isActive())
        return;
    if (const auto due = m_refusals.UntilNextFlush())
        m_flush.start(*due);
}

void DropConnection(QTcpSocket *socket)
{
    // abort closes at once and drops pending data; deleteLater leaves the pointer valid until the
    // event loop runs.
    socket->abort();
    socket->deleteLater();
}

} // namespace hall
