// A voice client of the tests: a TCP connection to the voice server that sends raw text
// and collects what the server sends back.
#pragma once

#include "engine/voice/voiceserver.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace hall::test {

inline constexpr int kVoiceWaitMs = 10000;

class VoiceClient
{
public:
    explicit VoiceClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, kVoiceWaitMs));
    }

    void Send(const QByteArray &text)
    {
        m_socket.write(text);
        m_socket.flush();
    }

    // Waits until the server has sent `expected` (after what was taken before) and takes it.
    // Anything else sent before it fails the check, so a known message sent last shows
    // that nothing else came.
    bool Receives(const QByteArray &expected)
    {
        const bool got = QTest::qWaitFor(
            [&] {
                m_received += m_socket.readAll();
                return m_received.size() >= expected.size();
            },
            kVoiceWaitMs);
        EXPECT_EQ(m_received.left(expected.size()), expected);
        const bool same = got && m_received.startsWith(expected);
        m_received.remove(0, expected.size());
        return same;
    }

    // Registers under `name` and takes the answer.
    bool Register(const QByteArray &name)
    {
        Send("A00" + name + "||");
        return Receives("a" + name + "||");
    }

    // Takes nothing more off the connection, as an announcer that hangs: what the server
    // sends piles up in the system's buffers and then in the server's.
    void StopReading() { m_socket.setReadBufferSize(1); }

    quint16 LocalPort() const { return m_socket.localPort(); }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool WaitClosed()
    {
        return QTest::qWaitFor([this] { return !IsConnected(); }, kVoiceWaitMs);
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// The slot the server has registered `name` in, once it has (its answer may reach the
// client before the test reads the table); -1 when it never does.
inline int16_t SlotOf(const VoiceServer &server, const QByteArray &name)
{
    int16_t slot = -1;
    static_cast<void>(
        QTest::qWaitFor([&] { return (slot = server.FindVoiceClient(name)) != -1; }, kVoiceWaitMs));
    return slot;
}

// Nothing came to `client` (registered as `name`) but what it took: the next message it
// gets is one the server sends now.
inline void ExpectNothingElse(VoiceServer &server, VoiceClient &client, const QByteArray &name)
{
    ASSERT_TRUE(server.DispPatchVoice(999, 99, name, false));
    EXPECT_TRUE(client.Receives("b03E70063N||"));
}

} // namespace hall::test
