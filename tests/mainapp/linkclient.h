// A client of the client server in the tests: a TCP connection that sends raw text and
// takes the "||"-ended messages the server sends back, one by one.
#pragma once

#include "engine/shared/linkmessages.h"
#include "tests/support/printers.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace hall::test {

// Generous: the server may be a separate program slowed by the sanitizers on a loaded machine.
inline constexpr int kLinkWaitMs = 60000;

class LinkClient
{
public:
    explicit LinkClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, kLinkWaitMs));
    }

    void Send(const QByteArray &text)
    {
        m_socket.write(text);
        m_socket.flush();
    }

    // The next whole message the server sent (without "||"), waiting for it; a message
    // that does not come fails the test and reads as "<nothing>".
    QByteArray Next(int ms = kLinkWaitMs)
    {
        const bool got = QTest::qWaitFor(
            [&] {
                for (const QByteArray &message : SplitLinkMessages(m_pending, m_socket.readAll())) {
                    if (m_asideLetter != 0 && message.startsWith(m_asideLetter))
                        m_aside.append(message);
                    else
                        m_messages.append(message);
                }
                return !m_messages.isEmpty();
            },
            ms);
        if (!got) {
            ADD_FAILURE() << "no message came";
            return "<nothing>";
        }
        return m_messages.takeFirst();
    }

    // The next message is the answer "w" to a "W" sent now: whatever the server sent
    // before it came first, so this shows that nothing else came.
    bool NothingElse()
    {
        Send("W||");
        return Next() == "w";
    }

    // Messages that begin with `letter` are set aside (SetAsideMessages) instead of coming from
    // Next: a status the server sends on its own schedule, such as a software counter's
    // waiting count "Q" on the engine's next pass and every 15 s after, which would
    // otherwise fall between a request and its answer whenever the test is slow.
    void SetAside(char letter) { m_asideLetter = letter; }
    const QList<QByteArray> &SetAsideMessages() const { return m_aside; }

    // Takes nothing more off the connection, as a peer that asks and never reads: the
    // replies pile up in the system's buffers and then in the server's.
    void StopReading() { m_socket.setReadBufferSize(1); }
    // Bytes sent but not yet taken by the system.
    qint64 Unsent() const { return m_socket.bytesToWrite(); }

    quint16 LocalPort() const { return m_socket.localPort(); }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool WaitClosed(int ms = kLinkWaitMs)
    {
        return QTest::qWaitFor([this] { return !IsConnected(); }, ms);
    }

private:
    QTcpSocket m_socket;
    QByteArray m_pending;
    QList<QByteArray> m_messages;
    char m_asideLetter = 0;
    QList<QByteArray> m_aside;
};

} // namespace hall::test
