// The dispatch of AnnounceRing: which announcer gets each call, by which transport, and
// what is logged and dropped.
#include "engine/voice/voicedispatch.h"

#include "engine/queue/halltables.h"
#include "engine/voice/voiceserver.h"
#include "tests/engine/voice/voiceclient.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"
#include "tests/support/uniquename.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using hall::VoiceDispatcher;
using hall::VoiceTransport;
using hall::WindowMessage;
using hall::test::VoiceClient;

namespace {

// QObjects indexes of the test hall.
constexpr int16_t kCounter3 = 0; // counter 3, common announcer
constexpr int16_t kCounter5 = 1; // counter 5, announcer "hall2"
constexpr int16_t kCounter7 = 2; // counter 7, own announcer without a name
constexpr int16_t kMuted = 3;    // counter 9, muted

// The announcer's message window of the test: records what is posted to it.
class MessageWindow
{
public:
    // The title is a UniqueName with the given prefix; Dispatcher() hands it to each
    // VoiceDispatcher, so window-mode posts land in this recorder.
    MessageWindow() : m_title(hall::test::UniqueName(QStringLiteral("ZEL_SONVIK")))
    {
        // Listening has to succeed before any dispatch, or posts to this title would reach no
        // recorder.
        EXPECT_EQ(m_channel.Listen(m_title), hall::WindowChannel::ListenResult::Listening);
        // Each posted pair is appended in arrival order as {w, l}.
        QObject::connect(&m_channel, &hall::WindowChannel::MessageReceived,
                         [this](int32_t w, int32_t l) {
                             m_messages.append({w, l});
                         });
    }
    const QString &Title() const { return m_title; }
    // Waits until at least as many messages as expected have come, then compares the whole list;
    // unlike VoiceClient::Receives it takes nothing away, so an extra or earlier message fails the
    // check.
    bool Receives(const QList<WindowMessage> &expected)
    {
        const bool got = QTest::qWaitFor([&] { return m_messages.size() >= expected.size(); },
                                         hall::test::kVoiceWaitMs);
        EXPECT_EQ(m_messages, expected);
        return got && m_messages == expected;
    }

private:
    QString m_title;
    hall::WindowChannel m_channel;
    QList<WindowMessage> m_messages;
};

// Sets up four counters in the hall tables and a listening voice server; each test connects its
// own clients, fills the AnnounceRing with Call and runs a dispatcher built for one transport.
class VoiceDispatchTest : public testing::Test
{
protected:
    VoiceDispatchTest()
    {
        // Fills one QObjects entry: its counter number, whether it uses the common announcer, and
        // the name of its own announcer.
        auto counter = [this](int16_t idx, int16_t number, bool local, const char *voicer) {
            hall::QObject &o = m_tables->QObjects[idx];
            o.d_Number = number;
            o.d_VoiceLocal = local;
            o.d_VoicerId = voicer;
        };
        counter(kCounter3, 3, true, "");
        counter(kCounter5, 5, false, "hall2");
        counter(kCounter7, 7, false, "");
        counter(kMuted, 9, true, "");
        // Mute makes the dispatcher drop this counter's calls without a log line, as
        // CallsNobodyTakesAreLoggedAndDropped checks.
        m_tables->QObjects[kMuted].Mute = 1;
        // Four entries in use, so index 4 counts as past the end and -1 as below it.
        m_tables->QObjectCount = 4;
        // The server listens before any test connects; tests read its port from ServerPort().
        EXPECT_TRUE(m_server.NetInit());
    }

    // Each call builds a fresh dispatcher over the same tables, server and window, so dispatchers
    // built one after another share one ring.
    std::unique_ptr<VoiceDispatcher> Dispatcher(VoiceTransport mode)
    {
        return std::make_unique<VoiceDispatcher>(*m_tables, mode, m_server, m_window.Title());
    }

    void Call(int16_t ticket, int16_t objectIdx, bool emergency = false)
    {
        // A full ring fails the test, but this ASSERT only returns from Call, so the test body
        // carries on.
        ASSERT_TRUE(hall::RingEnqueue(hall::MakeAnnounceItem(ticket, objectIdx, emergency),
                                      m_tables->AnnounceRing));
    }

    // The dispatch's own log lines (registrations are logged too).
    QList<QByteArray> DispatchLog() const { return m_log.LinesStartingWith("Announcement"); }

    int16_t SlotOf(const QByteArray &name) const { return hall::test::SlotOf(m_server, name); }
    void ExpectNothingElse(VoiceClient &client, const QByteArray &name)
    {
        hall::test::ExpectNothingElse(m_server, client, name);
    }

    // Members are built in declaration order: the clock exists before the log capture that is
    // built on it.
    hall::test::FakeClock m_clock;
    hall::test::LogCapture m_log{m_clock};
    std::unique_ptr<hall::HallTables> m_tables = std::make_unique<hall::HallTables>();
    hall::VoiceServer m_server{hall::PeerAllowList{}, 0};
    // Built before the constructor body runs, so Title() is ready for every Dispatcher() call.
    MessageWindow m_window;
};

} // namespace

TEST_F(VoiceDispatchTest, TheCommonAnnouncerByNetworkGetsTheCallAsText)
{
    VoiceClient local(m_server.ServerPort());
    ASSERT_TRUE(local.Register("local"));
    // Network dispatch looks the name up in the server's table, so the test waits for the slot and
    // not only for the answer.
    ASSERT_NE(SlotOf("local"), -1);
    auto dispatch = Dispatcher(VoiceTransport::Network);
    Call(27, kCounter3);
    Call(9999, kCounter3, true);
    dispatch->DispatchAnnouncements();
    // Ticket 27 is 001B and counter 3 is 0003, marked N for a normal call; ticket 9999 is 270F and
    // the emergency call ends in P, each message closed by ||.
    EXPECT_TRUE(local.Receives("b001B0003N||b270F0003P||"));
    EXPECT_TRUE(hall::RingIsEmpty(m_tables->AnnounceRing));
}

TEST_F(VoiceDispatchTest, TheCommonAnnouncerByWindowMessageGetsTicketAndCounterInLParam)
{
    VoiceClient local(m_server.ServerPort());
    ASSERT_TRUE(local.Register("local"));
    auto dispatch = Dispatcher(VoiceTransport::WindowMessage);
    Call(27, kCounter3);
    Call(12, kCounter3, true); // the emergency mark is not carried
    dispatch->DispatchAnnouncements();
    // w is 1 for a call and l packs ticket times 65536 plus counter: 27 × 65536 + 3 = 1769475, and
    // 12 × 65536 + 3 for the second.
    EXPECT_TRUE(m_window.Receives({{1, 1769475}, {1, 12 * 65536 + 3}}));
    // The probe of ExpectNothingElse must be the first thing the network client gets, so window
    // mode sent it nothing.
    ExpectNothingElse(local, "local");
}

TEST_F(VoiceDispatchTest, ANamedAnnouncerGetsItsCountersWhateverTheMode)
{
    VoiceClient hall2(m_server.ServerPort());
    // Registered as Hall2 while the counter names hall2: the lookup ignores case.
    ASSERT_TRUE(hall2.Register("Hall2"));
    ASSERT_NE(SlotOf("Hall2"), -1);
    for (VoiceTransport mode :
         {VoiceTransport::Undecided, VoiceTransport::WindowMessage, VoiceTransport::Network}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Call(5, kCounter5);
        Dispatcher(mode)->DispatchAnnouncements();
        // Ticket 5 and counter 5 both print as 0005.
        EXPECT_TRUE(hall2.Receives("b00050005N||"));
    }
}

TEST_F(VoiceDispatchTest, CallsNobodyTakesAreLoggedAndDropped)
{
    // A client registered without a name is no announcer for a counter without one.
    VoiceClient nameless(m_server.ServerPort());
    // The empty name is answered with a||, and it still must not match counter 7's empty voicer.
    ASSERT_TRUE(nameless.Register({}));
    auto dispatch = Dispatcher(VoiceTransport::Network);
    Call(5, kCounter5); // no client "hall2"
    Call(6, kCounter7); // no name at all
    Call(7, kCounter3); // no client "local"
    // Seven calls give six log lines: the muted one adds none.
    Call(8, kMuted);    // muted: dropped without a word
    // Ticket 10000 is logged as an invalid ticket, where 9999 goes through in the first test.
    Call(10000, kCounter3);
    Call(9, 4); // past QObjectCount
    Call(10, -1);
    dispatch->DispatchAnnouncements();
    // One line per failing call in ring order, named by the counter's voicer or by local for the
    // common announcer.
    EXPECT_EQ(DispatchLog(),
              (QList<QByteArray>{
                  "Announcement:hall2 Dispatch Error!", "Announcement: Dispatch Error!",
                  "Announcement:local Dispatch Error!", "Announcement. Invalid Ticket!",
                  "Announcement. Invalid Counter Index!", "Announcement. Invalid Counter Index!"}));
    // Failed and dropped calls are taken off the ring all the same.
    EXPECT_TRUE(hall::RingIsEmpty(m_tables->AnnounceRing));
    // The next thing it gets is the answer to a new registration: nothing came before.
    EXPECT_TRUE(nameless.Register("later"));
}

TEST_F(VoiceDispatchTest, WithoutATransportCommonCallsAreDroppedSilently)
{
    VoiceClient local(m_server.ServerPort());
    ASSERT_TRUE(local.Register("local"));
    Call(27, kCounter3);
    // Undecided has no route for a common counter: the call leaves the ring, nothing is sent and
    // nothing logged.
    Dispatcher(VoiceTransport::Undecided)->DispatchAnnouncements();
    EXPECT_TRUE(hall::RingIsEmpty(m_tables->AnnounceRing));
    ExpectNothingElse(local, "local");
    EXPECT_TRUE(DispatchLog().isEmpty());
}

TEST_F(VoiceDispatchTest, AnItemWithoutATicketEndsTheRun)
{
    VoiceClient local(m_server.ServerPort());
    ASSERT_TRUE(local.Register("local"));
    ASSERT_NE(SlotOf("local"), -1);
    auto dispatch = Dispatcher(VoiceTransport::Network);
    Call(1, kCounter3);
    Call(0, kCounter3); // a repeat call at a counter that has no ticket
    Call(2, kCounter3);
    // The run sends ticket 1, then takes the ticket-0 item off and stops, so only ticket 2's item
    // is left.
    dispatch->DispatchAnnouncements();
    EXPECT_EQ(m_tables->AnnounceRing.Count, 1);
    EXPECT_TRUE(local.Receives("b00010003N||"));
    // The second run starts at ticket 2, and the ticket-0 item wrote no log line.
    dispatch->DispatchAnnouncements();
    EXPECT_TRUE(local.Receives("b00020003N||"));
    EXPECT_TRUE(DispatchLog().isEmpty());
}

TEST_F(VoiceDispatchTest, ClosingTellsTheCommonAnnouncerOnly)
{
    VoiceClient local(m_server.ServerPort());
    ASSERT_TRUE(local.Register("local"));
    VoiceClient hall2(m_server.ServerPort());
    ASSERT_TRUE(hall2.Register("hall2"));
    ASSERT_NE(SlotOf("hall2"), -1);

    // Undecided sends no closing; only the Network dispatcher sends z|| to local, the common
    // announcer, and none to hall2.
    Dispatcher(VoiceTransport::Undecided)->AnnounceClosing();
    Dispatcher(VoiceTransport::Network)->AnnounceClosing();
    EXPECT_TRUE(local.Receives("z||"));
    ExpectNothingElse(hall2, "hall2");

    // Window mode posts {2, 0} to the window instead and sends nothing to local.
    Dispatcher(VoiceTransport::WindowMessage)->AnnounceClosing();
    EXPECT_TRUE(m_window.Receives({{2, 0}}));
    ExpectNothingElse(local, "local");
}

TEST_F(VoiceDispatchTest, KillVoiceProgramSendsTheCloseRequestToThatWindow)
{
    auto dispatch = Dispatcher(VoiceTransport::Network);
    // No window listens under this fresh title, so KillVoiceProgram reports false.
    EXPECT_FALSE(dispatch->KillVoiceProgram(hall::test::UniqueName(QStringLiteral("Sonvik"))));
    MessageWindow sonvik;
    EXPECT_TRUE(dispatch->KillVoiceProgram(sonvik.Title()));
    // The close request goes with l set to 0, and neither outcome writes a log line.
    EXPECT_TRUE(sonvik.Receives({{hall::kWindowCloseRequest, 0}}));
    EXPECT_TRUE(m_log.Lines().isEmpty());
}
