// The announcer as a whole, in the test process: the message window transport, the quit
// it carries, and the network start.
#include "announcer/announcer.h"

#include "announcer/callscheduler.h"
#include "announcer/mixer.h"
#include "announcer/recordingplayer.h"
#include "engine/shared/windowchannel.h"
#include "tests/announcer/fakemixer.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/uniquename.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using hall::Announcer;
using hall::VoiceSettings;
using hall::VoiceTransport;

namespace {

// Upper bound for each wait; qWaitFor and QSignalSpy::wait return as soon as their condition
// holds, so a passing run never takes this long.
constexpr int kWaitMs = 10000;

// Only the transport is set: the window-message transport, with every other field at its default,
// so Start opens the message window rather than a network connection.
VoiceSettings MessageMode()
{
    VoiceSettings s;
    s.OrvType = VoiceTransport::WindowMessage;
    return s;
}

} // namespace

TEST(Announcer, TheMessageWindowQueuesCallsAndIgnoresUnknownCommands)
{
    hall::RecordingPlayer player;
    hall::test::FakeClock clock;
    // A fresh window name per test, so the poster reaches this announcer's window and no other.
    const QString window = hall::test::UniqueName(QStringLiteral("ZEL_SONVIK"));
    Announcer announcer(MessageMode(), player, clock, window);
    announcer.Start();
    // In message mode the network status names the transport.
    EXPECT_EQ(announcer.NetStatus(), QStringLiteral("Win Message."));

    hall::WindowMessagePoster poster;
    // Command 1 queues a call. AnnounceCodeFromLParam splits its second field into high and low 16
    // bits, so 12*65536+3 becomes ticket 0x000C at counter 0x0003. Command 3 names nothing and
    // must add no element.
    ASSERT_TRUE(poster.PostWindowMessage(window, {1, 12 * 65536 + 3}));
    ASSERT_TRUE(poster.PostWindowMessage(window, {3, 12 * 65536 + 3}));
    ASSERT_TRUE(poster.PostWindowMessage(window, {1, 26 * 65536 + 2}));
    // Two elements, both from command 1; FrontAndDequeue then yields them oldest first, in posting
    // order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return announcer.CallQueue().Count() == 2; }, kWaitMs));
    EXPECT_EQ(announcer.CallQueue().FrontAndDequeue()->Data2, "000C0003");
    EXPECT_EQ(announcer.CallQueue().FrontAndDequeue()->Data2, "001A0002");
}

TEST(Announcer, TheQuitMessageEndsTheProgramAtTheNextTick)
{
    hall::RecordingPlayer player;
    hall::test::FakeClock clock;
    const QString window = hall::test::UniqueName(QStringLiteral("ZEL_SONVIK"));
    Announcer announcer(MessageMode(), player, clock, window);
    announcer.Start();
    // The spy is attached before the post, so an emission that comes during the wait is counted.
    QSignalSpy exit(&announcer, &Announcer::ExitNow);
    hall::WindowMessagePoster poster;
    // Command 2 with a zero payload is the quit request.
    ASSERT_TRUE(poster.PostWindowMessage(window, {2, 0}));
    // The request waits for the scheduler's tick (at most a second).
    EXPECT_TRUE(exit.wait(kWaitMs));
    EXPECT_EQ(exit.count(), 1);
}

TEST(Announcer, ANetworkAnnouncerConnectsAtStartAndNeverOpensTheMessageWindow)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, read back with serverPort.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    VoiceSettings s;
    s.Port = server.serverPort();
    s.Name = "hall2";
    hall::RecordingPlayer player;
    hall::test::FakeClock clock;
    const QString window = hall::test::UniqueName(QStringLiteral("ZEL_SONVIK"));
    Announcer announcer(s, player, clock, window);
    announcer.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
    QTcpSocket *peer = server.nextPendingConnection();
    // "A00hall2||" is ten bytes, so waiting for ten bytes waits for the whole registration the
    // announcer sends on connecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 10; }, kWaitMs));
    EXPECT_EQ(peer->readAll(), "A00hall2||");
    EXPECT_FALSE(hall::FindWindowChannel(window));
}

TEST(Announcer, AnnounceCodeOfTheWindowMessage)
{
    // Worked values: 1769475 = 27*65536 + 3 gives 001B0003, 9999 is 0x270F, and -1 has all 32 bits
    // set, so both halves print as FFFF.
    EXPECT_EQ(hall::AnnounceCodeFromLParam(12 * 65536 + 3), "000C0003");
    EXPECT_EQ(hall::AnnounceCodeFromLParam(1769475), "001B0003");
    EXPECT_EQ(hall::AnnounceCodeFromLParam(9999 * 65536 + 12), "270F000C");
    EXPECT_EQ(hall::AnnounceCodeFromLParam(-1), "FFFFFFFF");
}

TEST(Announcer, TheMainWindowShowsWhenTheSoundIsOffOrThereIsNoTray)
{
    struct Case
    {
        const char *name;
        hall::MixerLevels levels;
        bool tray;
        bool shown;
    };
    // The window shows when either volume is 0, when either line is muted or when there is no
    // tray; a volume of 1 already counts as sound on.
    const Case cases[] = {
        {"sound on, tray", {50, 50, false, false}, true, false},
        {"volumes at 1", {1, 1, false, false}, true, false},
        {"master at 0", {0, 50, false, false}, true, true},
        {"wave at 0", {50, 0, false, false}, true, true},
        {"master muted", {50, 50, true, false}, true, true},
        {"wave muted", {50, 50, false, true}, true, true},
        {"no notification area", {50, 50, false, false}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::ShowMainWindowAtStart(c.levels, c.tray), c.shown);
    }
    // A mixer that cannot be opened reads as volume 0: the window shows.
    hall::test::FakeMixerDevice device;
    device.opens = false;
    hall::Mixer mixer(device);
    // The device refuses to open, so OpenMixer fails and GetVolumeInfo has no control to read.
    EXPECT_FALSE(mixer.OpenMixer(0));
    EXPECT_TRUE(hall::ShowMainWindowAtStart(hall::GetVolumeInfo(mixer), true));
}
