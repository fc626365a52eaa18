// The connections of a server of the "||" links (the voice server, the client server): 32
// slots, each a TCP connection with its carry-over text. An adapter: it moves bytes and
// messages; which connection takes which slot, and what a message means, are its
// server's.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <array>

class QTcpSocket;

namespace hall {

struct PeerAllowList;

// Connection slots 1..32; 0 stands for the listener and is never a connection.
inline constexpr int kLinkSlots = 32;

class LinkConnections final : public ::QObject
{
    Q_OBJECT

public:
    explicit LinkConnections(::QObject *parent = nullptr);
    ~LinkConnections() override;
    LinkConnections(const LinkConnections &) = delete;
    LinkConnections &operator=(const LinkConnections &) = delete;

    bool Loaded(int slot) const;
    // Slot `slot` takes `socket`: its carry-over starts empty, a new serial number marks
    // the connection, and its arrivals and its close are reported by slot.
    void Take(int slot, QTcpSocket *socket);
    // Closes and releases the connection of the slot; nothing is reported.
    void Unload(int slot);
    // `message` + "||" out at once; false when the slot has no open connection.
    bool Send(int slot, const QByteArray &message);
    // Everything arrived on the slot cut into whole messages; the carry-over keeps the
    // rest. The carry-over is stored before the caller handles any message.
    QList<QByteArray> ReadMessages(int slot);
    qsizetype PendingSize(int slot) const;
    // Which connection a slot holds now: 0 for none; a new number for each one taken.
    quint64 Serial(int slot) const;

signals:
    void Arrived(int slot);
    void Closed(int slot);

private:
    std::array<QTcpSocket *, kLinkSlots + 1> m_sockets{};
    std::array<QByteArray, kLinkSlots + 1> m_pending;
    std::array<quint64, kLinkSlots + 1> m_serial{};
    quint64 m_nextSerial = 0;
};

// A connection from a peer that `allowed` refuses is closed, logged with `what`, and
// true is returned; false for an allowed one.
bool RefusePeer(const PeerAllowList &allowed, QTcpSocket *socket, const QByteArray &what);
// Closes a connection the server does not take.
void DropConnection(QTcpSocket *socket);

} // namespace hall
