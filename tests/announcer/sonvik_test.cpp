// The real Sonvik program, driven from the test process: its version, one instance per
// title, the close request, the quit during a call, and the whole way of a call from
// AnnounceRing through the voice server to the spoken clips.
#include "engine/queue/halltables.h"
#include "engine/shared/programstart.h"
#include "engine/shared/windowchannel.h"
#include "engine/voice/voicedispatch.h"
#include "engine/voice/voiceserver.h"
#include "tests/announcer/sonvikprocess.h"
#include "tests/engine/voice/voiceclient.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/support/uniquename.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using hall::VoiceDispatcher;
using hall::VoiceTransport;
using hall::test::kSonvik;
using hall::test::kSonvikWaitMs;
using hall::test::Sonvik;
using hall::test::TestDir;
using hall::test::UniqueName;

namespace {

// The hall of the tests: counter 3 uses the common announcer, counter 5 its own "hall2".
struct Hall
{
    Hall()
    {
        hall::QObject &c3 = tables->QObjects[0];
        c3.d_Number = 3;
        c3.d_VoiceLocal = true;
        hall::QObject &c5 = tables->QObjects[1];
        c5.d_Number = 5;
        c5.d_VoiceLocal = false;
        c5.d_VoicerId = "hall2";
        tables->QObjectCount = 2;
    }
    void Call(int16_t ticket, int16_t objectIdx)
    {
        EXPECT_TRUE(hall::RingEnqueue(hall::MakeAnnounceItem(ticket, objectIdx, false),
                                      tables->AnnounceRing));
    }

    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
};

const QByteArray kSpeaks = "[Language]\nFirst=Vietnamese\nSecond=English\nThird=None\n"
                           "VoiceType=1\nLeadingZero=yes\nNumDigits=4\n";

} // namespace

TEST(Sonvik, TellsItsVersionByFileAndByAnswer)
{
    EXPECT_EQ(hall::GetFileProductVersion(kSonvik), "6.02");
    QProcess process;
    process.start(kSonvik, {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(kSonvikWaitMs));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), "6.02\n");
}

TEST(Sonvik, ACallTravelsFromTheRingToTheSpokenClips)
{
    Hall hall;
    hall::VoiceServer server(hall::PeerAllowList{}, 0);
    ASSERT_TRUE(server.NetInit());
    VoiceDispatcher dispatch(*hall.tables, VoiceTransport::Network, server);
    hall::test::VoiceClient hall2(server.ServerPort());
    ASSERT_TRUE(hall2.Register("hall2"));

    TestDir dir;
    Sonvik sonvik(dir, "[Client]\nServer=127.0.0.1\nPort=" +
                           QByteArray::number(server.ServerPort()) + "\nName=local\n" + kSpeaks);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.FindVoiceClient("local") != -1; }, kSonvikWaitMs));

    hall.Call(27, 0); // counter 3: the common announcer
    hall.Call(5, 1);  // counter 5: hall2 only
    dispatch.DispatchAnnouncements();
    EXPECT_TRUE(hall2.Receives("b00050005N||"));
    const QList<QByteArray> call =
        hall::test::Steps("501, 299, 200, 200, 202, 207, 212, pause 0.3, "
                          "499, 400, 400, 402, 407, 498, 403, pause 0.3");
    ASSERT_TRUE(sonvik.WaitRecorded(call.size()));

    // At shutdown "z" reaches "local" only, and Sonvik ends.
    dispatch.AnnounceClosing();
    EXPECT_EQ(sonvik.WaitExit(), 0);
    EXPECT_EQ(sonvik.Recorded(), call);
    ASSERT_TRUE(server.DispPatchVoice(1, 1, "hall2", false));
    EXPECT_TRUE(hall2.Receives("b00010001N||"));
}

TEST(Sonvik, OneAnnouncerPerTitleAndTheCloseRequestEndsIt)
{
    TestDir dir;
    Sonvik first(dir, "[Comm]\nOrvType=msg\n");
    ASSERT_TRUE(first.WaitStarted());

    TestDir otherDir;
    QProcess second;
    second.start(kSonvik, {QStringLiteral("--ini"), otherDir.File(QStringLiteral("voice.ini")),
                           QStringLiteral("--window"), first.Window()});
    ASSERT_TRUE(second.waitForFinished(kSonvikWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.WaitExit(100), -1); // still running

    Hall hall;
    hall::VoiceServer server(hall::PeerAllowList{}, 0);
    VoiceDispatcher dispatch(*hall.tables, VoiceTransport::WindowMessage, server);
    EXPECT_TRUE(dispatch.KillVoiceProgram(first.Window()));
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_FALSE(dispatch.KillVoiceProgram(first.Window()));
}

TEST(Sonvik, AQuitByWindowMessageEndsItWithinATickDuringACall)
{
    TestDir dir;
    Sonvik sonvik(dir, "[Comm]\nOrvType=MSG\n" + kSpeaks, {QStringLiteral("--record-real-time")});
    ASSERT_TRUE(sonvik.WaitStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hall::FindWindowChannel(sonvik.MessageWindow()); },
                                kSonvikWaitMs));

    Hall hall;
    hall::VoiceServer server(hall::PeerAllowList{}, 0);
    VoiceDispatcher dispatch(*hall.tables, VoiceTransport::WindowMessage, server,
                             sonvik.MessageWindow());
    hall.Call(27, 0);
    dispatch.DispatchAnnouncements();
    // The chime and the phrase before the ticket take about three seconds in real time;
    // the whole call more than eight.
    ASSERT_TRUE(sonvik.WaitRecorded(2));
    dispatch.AnnounceClosing();
    EXPECT_EQ(sonvik.WaitExit(), 0);
    EXPECT_LT(sonvik.Recorded().size(), 16) << "the call was spoken to its end";
}
