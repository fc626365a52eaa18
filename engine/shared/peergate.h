// The door of a server of the "||" links (the voice server, the client server): each new
// connection is checked against the allow-list before the server takes it. Refusals are
// logged through a RefusalLog (the first of an address at once, then one line a minute
// with the count), so a refused peer that keeps connecting cannot wipe the day's log. An
// adapter: the decision is the allow-list's.
#pragma once

#include "engine/shared/peerallowlist.h"
#include "engine/shared/refusallog.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace hall {

class Clock;

class PeerGate final : public ::QObject
{
    Q_OBJECT

public:
    // `what` opens the refusal lines ("Client refused"); `clock` must outlive the gate.
    PeerGate(PeerAllowList allowed, QByteArray what, const Clock &clock,
             ::QObject *parent = nullptr);
    PeerGate(const PeerGate &) = delete;
    PeerGate &operator=(const PeerGate &) = delete;

    // True when the connection is closed instead of taken: a peer the allow-list refuses
    // (logged), or one that was reset before it was taken, whose address is gone (not
    // logged: nothing is known of it). False for a connection the server may take.
    bool Refuse(QTcpSocket *socket);

private:
    void ArmFlush();

    PeerAllowList m_allowed;
    RefusalLog m_refusals;
    // Writes the counts held back once their minute has passed.
    QTimer m_flush;
};

// Closes a connection the server does not take.
void DropConnection(QTcpSocket *socket);

} // namespace hall
