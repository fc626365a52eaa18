// The voice server against real connections on 127.0.0.1: registration, slots, the
// messages it sends (without the small-packet delay), the 33rd connection, the allow-list,
// the message cap and the bound on what waits to be sent.
#include "engine/voice/voiceserver.h"

#include "engine/shared/inifile.h"
#include "engine/shared/linkmessages.h"
#include "tests/engine/voice/voiceclient.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"
#include "tests/support/socketoptions.h"
#include "tests/support/testdir.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using hall::VoiceServer;
using hall::test::VoiceClient;

namespace {

// Every test gets a listening server with an empty allow-list; tests needing other constructor
// arguments build their own VoiceServer.
class VoiceServerTest : public testing::Test
{
protected:
    // ASSERT in SetUp ends the test before its body when the server cannot listen.
    void SetUp() override { ASSERT_TRUE(m_server.NetInit()); }

    quint16 Port() const { return m_server.ServerPort(); }

    int16_t SlotOf(const QByteArray &name) const { return hall::test::SlotOf(m_server, name); }
    void ExpectNothingElse(VoiceClient &client, const QByteArray &name)
    {
        hall::test::ExpectNothingElse(m_server, client, name);
    }

    // The clock comes first since the log capture is built on it; both are built before the server
    // and destroyed after it.
    hall::test::FakeClock m_clock;
    hall::test::LogCapture m_log{m_clock};
    VoiceServer m_server{hall::PeerAllowList{}, 0};
};

} // namespace

TEST(VoiceAnnounceMessage, FourHexDigitsEach)
{
    // Each field is four uppercase hex digits: 27 is 001B, 3 is 0003, and N marks a normal call.
    EXPECT_EQ(hall::VoiceAnnounceMessage(27, 3, false), "b001B0003N");
    // 1200 is 04B0 and 12 is 000C; the emergency flag gives P.
    EXPECT_EQ(hall::VoiceAnnounceMessage(1200, 12, true), "b04B0000CP");
    EXPECT_EQ(hall::VoiceAnnounceMessage(9999, 0, false), "b270F0000N");
    // Negative values print as their 16-bit two's complement: -1 is FFFF and -2 is FFFE.
    EXPECT_EQ(hall::VoiceAnnounceMessage(-1, -2, false), "bFFFFFFFEN");
}

TEST_F(VoiceServerTest, ARegistrationInTwoPartsIsAnsweredOnceWhole)
{
    VoiceClient client(Port());
    // The server holds the first part until || ends the message, so both writes get a single
    // answer.
    client.Send("A00lo");
    client.Send("cal||");
    EXPECT_TRUE(client.Receives("alocal||"));
    const int16_t slot = SlotOf("local");
    // The first client takes slot 1, as the log's Index=1 shows.
    ASSERT_EQ(slot, 1);
    const hall::VoiceClientSlot &c = m_server.Client(slot);
    EXPECT_TRUE(c.Registered);
    EXPECT_TRUE(c.Ready);
    EXPECT_EQ(c.Socket, 1);
    // Number comes from the two characters after A, here 00.
    EXPECT_EQ(c.Number, 0);
    EXPECT_EQ(c.PeerAddress, "127.0.0.1");
    EXPECT_TRUE(
        m_log.Lines().contains("Voice client registered: Index=1,Name=local,Address=127.0.0.1"));
}

// The announcer's connection sends its calls without the small-packet delay.
TEST_F(VoiceServerTest, AnAnnouncersConnectionHasTheSmallPacketDelayOff)
{
    VoiceClient client(Port());
    ASSERT_TRUE(client.Register("local"));
    // ServerEndNoDelay reads the option on the server's end of the connection, found by the
    // client's local port.
    EXPECT_EQ(hall::test::ServerEndNoDelay(Port(), client.LocalPort()), true);
}

TEST_F(VoiceServerTest, RegistrationFields)
{
    struct Case
    {
        const char *name;
        QByteArray message;
        int16_t number;
        QByteArray registered;
    };
    // The two characters after A are read as hex up to the first non-hex digit (1F gives 31, 1Z
    // gives 1, ZZ gives 0) and the rest before || is the name; the short message has neither, so 0
    // and an empty name.
    const Case cases[] = {
        {"hex number", "A1Fhall2||", 31, "hall2"},
        {"number that is no hex", "AZZhall2||", 0, "hall2"},
        {"number cut at a wrong digit", "A1Zhall2||", 1, "hall2"},
        {"empty name", "A05||", 5, ""},
        {"short message", "A||", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_unique<VoiceClient>(Port());
        client->Send(c.message);
        EXPECT_TRUE(client->Receives("a" + c.registered + "||"));
        EXPECT_EQ(m_server.Client(1).Number, c.number);
        EXPECT_EQ(m_server.Client(1).Name, c.registered);
        // The next case starts with slot 1 free again.
        client.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_server.Client(1).Registered; },
                                    hall::test::kVoiceWaitMs));
    }
}

TEST_F(VoiceServerTest, OtherMessagesGetNoAnswer)
{
    VoiceClient client(Port());
    // Empty messages, calls, closings, unknown letters and a lowercase a all go unanswered.
    client.Send("||b001B0003N||zz||x||aLocal||");
    client.Send("A00local||");
    // The only answer is the registration's.
    EXPECT_TRUE(client.Receives("alocal||"));
    // The probe is ticket 999 and counter 99, 03E7 and 0063, so any leftover answer would come
    // before it and fail the check.
    ExpectNothingElse(client, "local");
}

TEST_F(VoiceServerTest, CallsGoToTheNameInAnyCase)
{
    VoiceClient hall2(Port());
    // Mixed case at registration; both lookups below still match it.
    ASSERT_TRUE(hall2.Register("Hall2"));
    VoiceClient local(Port());
    ASSERT_TRUE(local.Register("local"));
    // Slot 2, since hall2 took slot 1.
    ASSERT_EQ(SlotOf("local"), 2);
    EXPECT_TRUE(m_server.DispPatchVoice(27, 3, "hall2", false));
    EXPECT_TRUE(m_server.DispPatchVoice(1200, 12, "HALL2", true));
    EXPECT_TRUE(hall2.Receives("b001B0003N||b04B0000CP||"));
    // A name nobody registered, or an empty one, returns false and sends nothing.
    EXPECT_FALSE(m_server.DispPatchVoice(1, 1, "hall3", false));
    EXPECT_FALSE(m_server.DispPatchVoice(1, 1, "", false));
    ExpectNothingElse(local, "local");

    // The closing z|| goes to local only, not to hall2.
    m_server.InformVoiceClosing();
    EXPECT_TRUE(local.Receives("z||"));
    ExpectNothingElse(hall2, "hall2");
}

TEST_F(VoiceServerTest, ASecondConnectionRegisteringTheSameNameReplacesTheFirst)
{
    VoiceClient first(Port());
    ASSERT_TRUE(first.Register("local"));
    VoiceClient second(Port());
    ASSERT_TRUE(second.Register("local"));
    // The server closes the first connection; the name now lives in slot 2, where the second
    // registered.
    EXPECT_TRUE(first.WaitClosed());
    EXPECT_EQ(SlotOf("local"), 2);
    EXPECT_TRUE(m_server.DispPatchVoice(5, 1, "local", false));
    EXPECT_TRUE(second.Receives("b00050001N||"));
}

TEST_F(VoiceServerTest, RegisteringTwiceOnOneConnectionKeepsIt)
{
    VoiceClient client(Port());
    // Both registrations in one write are answered, and the connection keeps slot 1.
    client.Send("A00local||A00local||");
    EXPECT_TRUE(client.Receives("alocal||alocal||"));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(SlotOf("local"), 1);
}

TEST_F(VoiceServerTest, TwoAnnouncersConnectingTogetherAreBothRegistered)
{
    // Both connections are taken before either registration is read.
    VoiceClient first(Port());
    // Waiting on Loaded makes the slot hold the connection before any registration is sent, so
    // both are held unregistered at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Loaded(1); }, hall::test::kVoiceWaitMs));
    VoiceClient second(Port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Loaded(2); }, hall::test::kVoiceWaitMs));
    first.Send("A00hall1||");
    second.Send("A00hall2||");
    EXPECT_TRUE(first.Receives("ahall1||"));
    EXPECT_TRUE(second.Receives("ahall2||"));
    EXPECT_EQ(SlotOf("hall1"), 1);
    EXPECT_EQ(SlotOf("hall2"), 2);
    EXPECT_TRUE(first.IsConnected());
    // Neither was closed to make room, which would have logged never registered.
    EXPECT_FALSE(m_log.Contains("never registered"));
}

TEST_F(VoiceServerTest, AnUnregisteredConnectionGivesWayOnlyWhenNoSlotIsFree)
{
    std::vector<std::unique_ptr<VoiceClient>> clients;
    // All slots but the last get registered clients; silent then takes the last without
    // registering.
    for (int i = 1; i < hall::kVoiceClientSlots; ++i) {
        clients.push_back(std::make_unique<VoiceClient>(Port()));
        ASSERT_TRUE(clients.back()->Register("c" + QByteArray::number(i)));
    }
    VoiceClient silent(Port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Loaded(hall::kVoiceClientSlots); },
                                hall::test::kVoiceWaitMs));
    // With no slot free, the unregistered connection in the last slot is closed and next takes it,
    // logged with that Index.
    VoiceClient next(Port());
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_TRUE(next.Register("local"));
    EXPECT_EQ(SlotOf("local"), hall::kVoiceClientSlots);
    EXPECT_TRUE(m_log.Contains("Voice connection that never registered closed for a new one: "
                               "Index=32,Address=127.0.0.1"));
}

TEST_F(VoiceServerTest, ThePeerClosingFreesItsSlotAndTheListShowsTheOthers)
{
    VoiceClient one(Port());
    ASSERT_TRUE(one.Register("one"));
    auto two = std::make_unique<VoiceClient>(Port());
    ASSERT_TRUE(two->Register("two"));
    VoiceClient three(Port());
    ASSERT_TRUE(three.Register("three"));
    // Closing the second client frees slot 2 only; slots 1 and 3 keep their names.
    two.reset();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !m_server.Client(2).Registered; }, hall::test::kVoiceWaitMs));
    EXPECT_EQ(m_server.Client(1).Name, "one");
    EXPECT_EQ(m_server.Client(2).Name, "");
    EXPECT_EQ(m_server.Client(3).Name, "three");
    EXPECT_EQ(m_server.DB(), 2);
    // The freed name is no longer found, so the call fails.
    EXPECT_FALSE(m_server.DispPatchVoice(1, 1, "two", false));
}

TEST_F(VoiceServerTest, The33rdConnectionIsNotTaken)
{
    std::vector<std::unique_ptr<VoiceClient>> clients;
    // Every slot is filled by a registered client.
    for (int i = 1; i <= hall::kVoiceClientSlots; ++i) {
        clients.push_back(std::make_unique<VoiceClient>(Port()));
        ASSERT_TRUE(clients.back()->Register("c" + QByteArray::number(i)));
    }
    EXPECT_EQ(m_server.DB(), -1);
    VoiceClient extra(Port());
    // With no free slot and no unregistered connection to close, the new connection is closed, and
    // every registered client stays connected.
    EXPECT_TRUE(extra.WaitClosed());
    for (const auto &c : clients)
        EXPECT_TRUE(c->IsConnected());
}

TEST_F(VoiceServerTest, AnUnfinishedMessagePastTheCapClosesTheConnection)
{
    VoiceClient client(Port());
    ASSERT_TRUE(client.Register("local"));
    // One byte past the cap with no || in it, so the message never finishes.
    client.Send(QByteArray(hall::kMaxLinkPending + 1, 'A'));
    EXPECT_TRUE(client.WaitClosed());
    // The slot is emptied along with the connection.
    EXPECT_EQ(m_server.FindVoiceClient("local"), -1);
    const QList<QByteArray> lines = m_log.Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), "Winsock Voice Data Err, unfinished message over 4096 bytes, "
                            "connection closed: Index=1,Address=127.0.0.1");
}

// An announcer that reads nothing: once a megabyte of calls waits for it, the next call is
// not sent, and the connection is closed with one line naming the peer.
TEST_F(VoiceServerTest, AnAnnouncerThatDoesNotReadIsClosedPastTheSendBound)
{
    VoiceClient client(Port());
    ASSERT_TRUE(client.Register("local"));
    // From here the client's buffers fill, then the system's, then what the server holds to send.
    client.StopReading();
    constexpr int kCalls = 1'000'000; // 16 MB: more than the system's buffers hold
    int sent = 0;
    // DispPatchVoice stays true while the call can be queued; the loop ends at the first false.
    while (sent < kCalls && m_server.DispPatchVoice(1, 1, "local", false))
        ++sent;
    EXPECT_LT(sent, kCalls);
    // Past the bound, a later call fails too.
    EXPECT_FALSE(m_server.DispPatchVoice(1, 1, "local", false));
    // The slot is unloaded by the time the wait ends.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_server.Loaded(1); }, hall::test::kVoiceWaitMs));
    EXPECT_EQ(m_server.FindVoiceClient("local"), -1);
    const QList<QByteArray> lines = m_log.Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), "Winsock Voice Data Err, messages waiting to be sent over 1048576 "
                            "bytes, connection closed: Index=1,Address=127.0.0.1");
    // The two failed calls give a single log line.
    EXPECT_EQ(lines.count(lines.back()), 1);
}

TEST_F(VoiceServerTest, CloseAllClientsLogsAndClosesTheRegistered)
{
    VoiceClient a(Port());
    ASSERT_TRUE(a.Register("local"));
    VoiceClient b(Port());
    ASSERT_TRUE(b.Register("hall2"));
    // Logs a header line, then one UnLoadVoice line per registered slot in slot order.
    m_server.CloseAllClients();
    EXPECT_TRUE(a.WaitClosed());
    EXPECT_TRUE(b.WaitClosed());
    const QList<QByteArray> lines = m_log.Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              (QList<QByteArray>{"Close all clients:", "UnLoadVoice: Index=1,Name=local",
                                 "UnLoadVoice: Index=2,Name=hall2"}));
    // The slots keep their contents, but nothing can be sent to them.
    EXPECT_EQ(m_server.FindVoiceClient("local"), 1);
    EXPECT_FALSE(m_server.DispPatchVoice(1, 1, "local", false));
}

TEST(VoiceServer, APeerOutsideTheAllowListIsRefusedAndLogged)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::test::TestDir dir;
    const hall::IniFile corsys(
        dir.Write(QStringLiteral("Corsys.ini"), "[Network]\nAllowedClients=10.9.8.0/24\n"));
    VoiceServer server(hall::LoadPeerAllowList(corsys), 0);
    ASSERT_TRUE(server.NetInit());
    VoiceClient client(server.ServerPort());
    // The server closes the refused connection and logs its address.
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_EQ(server.DB(), 1);
    EXPECT_TRUE(log.Lines().contains("Voice client refused, address not allowed: 127.0.0.1"));
}

TEST(VoiceServer, APortInUseIsReported)
{
    QTcpServer holder;
    // Port 0 lets the system pick a free port, which holder keeps bound.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    VoiceServer server(hall::PeerAllowList{}, holder.serverPort());
    // Binding the held port fails: NetInit returns false, the server does not listen, and the
    // error text is filled.
    EXPECT_FALSE(server.NetInit());
    EXPECT_FALSE(server.IsListening());
    EXPECT_FALSE(server.ListenErrorText().isEmpty());
}
