// The connections of a server of the "||" links (the voice server, the client server): 32
// slots, each a TCP connection with its carry-over text. An adapter: it moves bytes and
// messages; which connection takes which slot, and what a message means, are its
// server's.
//
// A connection is never destroyed while one of its handlers (Arrived, Closed) runs: one
// unloaded from inside its own handler, or from a wait nested in it, is closed at once and
// deleted once that handler has returned.
//
// What one peer can cost is bounded both ways: a read takes at most kLinkReadChunk bytes,
// so a flood is handled a piece per turn of the event loop; and at most kMaxLinkUnsent
// bytes wait to be sent to a peer. A message past that bound is not written: the
// connection has overrun, its arrivals are no longer reported, and Overrun asks its
// server, from the event loop, to close it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <array>

class QTcpSocket;

namespace hall {

// Connection slots 1..32; 0 stands for the listener and is never a connection.
inline constexpr int kLinkSlots = 32;
// Most bytes taken off one connection in one read.
inline constexpr qint64 kLinkReadChunk = 1024;
// Most bytes that may wait to be sent to one peer: a thousand read chunks. Replies are a
// few hundred bytes, so a peer this far behind left thousands of them unread: it asks and
// does not read.
inline constexpr qint64 kMaxLinkUnsent = 1024 * 1024;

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
    // the connection, its messages go out without the small-packet delay (TCP_NODELAY),
    // and its arrivals and its close are reported by slot.
    void Take(int slot, QTcpSocket *socket);
    // Closes and releases the connection of the slot; nothing is reported. Its socket is
    // deleted later, and not before its running handlers have returned.
    void Unload(int slot);
    // `message` + "||" out at once; false when the slot has no open connection, or when
    // the message would take what waits to be sent past kMaxLinkUnsent (then nothing is
    // written and the connection has overrun).
    bool Send(int slot, const QByteArray &message);
    // The slot's connection has overrun: nothing more goes out or comes in on it.
    bool Overran(int slot) const;
    // Everything arrived on the slot cut into whole messages; the carry-over keeps the
    // rest. The carry-over is stored before the caller handles any message.
    QList<QByteArray> ReadMessages(int slot);
    // The bytes the system holds for the slot's connection now are read without waiting
    // (a poll with a zero time-out per kLinkReadChunk, until nothing more is there), each
    // chunk reported (Arrived) as it comes, up to about `most` bytes: at a close, what a
    // peer sent before it is not left unread. The only routine that asks a socket outside
    // the event loop: the end has no later turn of the loop to leave the bytes to.
    void ReadArrivedNow(int slot, qint64 most);
    qsizetype PendingSize(int slot) const;
    // Which connection a slot holds now: 0 for none; a new number for each one taken.
    quint64 Serial(int slot) const;

signals:
    void Arrived(int slot);
    void Closed(int slot);
    // Once per connection that overran, from the event loop while it is still in the slot;
    // the server closes it.
    void Overrun(int slot);

private:
    // Runs `report` for the slot's socket as one of its handlers.
    void RunHandler(int slot, QTcpSocket *socket, void (LinkConnections::*report)(int));

    std::array<QTcpSocket *, kLinkSlots + 1> m_sockets{};
    std::array<QByteArray, kLinkSlots + 1> m_pending;
    std::array<quint64, kLinkSlots + 1> m_serial{};
    std::array<bool, kLinkSlots + 1> m_overran{};
    quint64 m_nextSerial = 0;
    // Sockets with a handler on the stack, and how many; those of them already unloaded.
    QHash<QTcpSocket *, int> m_running;
    QSet<QTcpSocket *> m_unloaded;
};

} // namespace hall
