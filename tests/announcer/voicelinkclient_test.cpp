// The announcer's TCP link against a voice server of the test on 127.0.0.1: registration
// and its status texts, calls in one or two arrivals, the quit, failures.
#include "announcer/voicelinkclient.h"

#include "announcer/callqueue.h"
#include "engine/shared/linkmessages.h"
#include "tests/support/printers.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using hall::VoiceLinkClient;

namespace {

// Upper limit, in milliseconds, for every wait on real sockets and timers in these tests.
constexpr int kWaitMs = 10000;

// Each test gets a server of its own on the local host, the link under test, and the status texts
// the link emitted, in order.
class VoiceLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 has the system pick a free port, which serverPort then reports.
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_link, &VoiceLinkClient::NetStatusChanged,
                         [this](const QString &text) { m_status.append(text); });
    }

    // Connects the link and takes its connection on the server's side.
    void Accept()
    {
        m_link.Connect("127.0.0.1", m_server.serverPort(), 0, "local");
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.hasPendingConnections(); }, kWaitMs));
        m_peer = m_server.nextPendingConnection();
        ASSERT_NE(m_peer, nullptr);
    }

    // Waits until at least the given count has arrived, then returns everything read so far, which
    // may be more.
    QByteArray ReadFromLink(qsizetype bytes)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_peer->bytesAvailable() >= bytes; }, kWaitMs));
        return m_peer->readAll();
    }

    void Register()
    {
        Accept();
        // Number 0 and name "local" give "A00local" plus the "||" end, 10 bytes in all.
        EXPECT_EQ(ReadFromLink(10), "A00local||");
        // The server's answer to the registration.
        m_peer->write("alocal||");
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_link.IsRegistered(); }, kWaitMs));
    }

    // Empties the queue front first and returns the Data2 of each call, so a later call sees only
    // what arrived after.
    QList<QByteArray> Queued()
    {
        QList<QByteArray> codes;
        while (auto call = m_queue.FrontAndDequeue())
            codes.append(call->Data2);
        return codes;
    }

    QTcpServer m_server;
    QTcpSocket *m_peer = nullptr;
    hall::clsQueue m_queue;
    // Declared after m_queue: members are built in declaration order, and the link is given the
    // queue at construction.
    VoiceLinkClient m_link{m_queue};
    QStringList m_status;
};

} // namespace

TEST_F(VoiceLinkTest, RegistersAndShowsEachStep)
{
    Register();
    EXPECT_EQ(m_status.join(QLatin1Char('|')),
              QStringLiteral("Connecting...|Register...|Winsock."));
}

TEST_F(VoiceLinkTest, CallsInOneArrivalAndAcrossTwoAreQueuedInOrder)
{
    Register();
    // Two whole messages in one write; each "b" message queues the eight characters after its
    // letter, without the N or P that follows them.
    m_peer->write("b000C0003N||b001A0002P||");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_queue.Count() == 2; }, kWaitMs));
    EXPECT_EQ(Queued(), (QList<QByteArray>{"000C0003", "001A0002"}));

    // The second message is cut after its first characters: it waits for the rest.
    m_peer->write("b000C0003N||b001");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_queue.Count() == 1; }, kWaitMs));
    m_peer->write("A0002P||x||b12||");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_queue.Count() == 3; }, kWaitMs));
    // An unknown letter is ignored; a short "b" message queues what it holds.
    EXPECT_EQ(Queued(), (QList<QByteArray>{"000C0003", "001A0002", "12"}));
}

TEST_F(VoiceLinkTest, TheThousandTwentyFifthWaitingCallIsDropped)
{
    Register();
    QSignalSpy quit(&m_link, &VoiceLinkClient::QuitReceived);
    QByteArray calls;
    // The calls' first four characters are their number in hex, from "0001" to "0401"; with a
    // queue of 1024, as the checks below show, the last one has no room.
    for (int i = 1; i <= hall::kCallQueueSize + 1; ++i)
        calls += "b" + QByteArray::number(i, 16).toUpper().rightJustified(4, '0') + "0001N||";
    // The quit behind them shows that every call before it has been handled.
    m_peer->write(calls + "z||");
    ASSERT_TRUE(quit.wait(kWaitMs));
    const QList<QByteArray> codes = Queued();
    ASSERT_EQ(codes.size(), hall::kCallQueueSize);
    EXPECT_EQ(codes.front(), "00010001");
    // 0x400 is 1024, the last call that fit.
    EXPECT_EQ(codes.back(), "04000001");
}

TEST_F(VoiceLinkTest, ZEndsTheAnnouncer)
{
    Register();
    QSignalSpy quit(&m_link, &VoiceLinkClient::QuitReceived);
    m_peer->write("z||");
    EXPECT_TRUE(quit.wait(kWaitMs));
}

TEST_F(VoiceLinkTest, TheMainProgramClosingTheConnectionShowsDisconnected)
{
    Register();
    // The server side closes; the link must notice and report it with no call of its own.
    m_peer->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_link.IsConnected(); }, kWaitMs));
    EXPECT_EQ(m_status.back(), QStringLiteral("Disconnected"));
    // A new connection registers again and waits for its own answer.
    m_status.clear();
    // Register connects again through Accept, so the second round starts with "Connecting..." as
    // the first did.
    Register();
    EXPECT_EQ(m_status.join(QLatin1Char('|')),
              QStringLiteral("Connecting...|Register...|Winsock."));
}

TEST_F(VoiceLinkTest, NoServerIsConnectFailed)
{
    // The port is kept and the server closed, so nothing listens there when the link connects.
    const quint16 port = m_server.serverPort();
    m_server.close();
    m_link.Connect("127.0.0.1", port, 0, "local");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_status.size() == 2; }, kWaitMs));
    EXPECT_EQ(m_status.join(QLatin1Char('|')), QStringLiteral("Connecting...|Connect failed."));
    // Without a connection sendMsg refuses the message.
    EXPECT_FALSE(m_link.sendMsg("A00x"));
}

TEST_F(VoiceLinkTest, NoAnswerToTheRegistrationWithinItsTimeOutIsRegisterFailed)
{
    // The program's time-out is ten seconds; the test's is short, as it waits real time.
    EXPECT_EQ(hall::VoiceLinkTimeouts{}.registration, std::chrono::seconds(10));
    // Connect time-out as in the program, registration time-out 50 ms; Accept then takes the
    // connection but the server never answers.
    m_link.SetTimeouts({hall::kConnectTimeout, std::chrono::milliseconds(50)});
    Accept();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_status.size() == 3; }, kWaitMs));
    EXPECT_EQ(m_status.join(QLatin1Char('|')),
              QStringLiteral("Connecting...|Register...|Register failed."));
    EXPECT_FALSE(m_link.IsConnected());
}

TEST_F(VoiceLinkTest, AServerThatNeverEndsAMessageIsCutOff)
{
    Register();
    // The link reports the overlong message on stderr; it is captured to check the text.
    testing::internal::CaptureStderr();
    // kMaxLinkPending plus 100 bytes with no "||" anywhere, more than the link keeps while waiting
    // for an end.
    m_peer->write(QByteArray(hall::kMaxLinkPending + 100, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_link.IsConnected(); }, kWaitMs));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("without an end of message"), std::string::npos) << errors;
    EXPECT_EQ(m_status.back(), QStringLiteral("Disconnected"));
}

// The number goes out as two upper-case hex digits of its lowest byte: 0x1AB gives "AB" and -1
// gives "FF"; an empty name leaves just those three characters.
TEST(VoiceRegisterMessage, TwoHexDigitsOfTheNumber)
{
    EXPECT_EQ(hall::VoiceRegisterMessage(0, "local"), "A00local");
    EXPECT_EQ(hall::VoiceRegisterMessage(0x1AB, "x"), "AABx");
    EXPECT_EQ(hall::VoiceRegisterMessage(-1, ""), "AFF");
}
