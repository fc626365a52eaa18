// A voice client of the tests: a TCP connection to the voice server that sends raw text
// and collects what the server sends back.
#pragma once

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

    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool WaitClosed()
    {
        return QTest::qWaitFor([this] { return !IsConnected(); }, kVoiceWaitMs);
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace hall::test
