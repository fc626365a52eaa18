// A call from the key to the voice: counter keypads on the emulated bus, the engine's scan
// and keys on the seeded hall, the voice server as the engine's announcement sink, the real
// Sonvik registered as "local" and a named announcer "hall2" of the test.
#include "engine/qman/scancycle.h"
#include "engine/voice/voicedispatch.h"
#include "engine/voice/voiceserver.h"
#include "tests/announcer/sonvikprocess.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/engine/voice/voiceclient.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

class CallEndToEnd : public hall::test::EngineFixture
{
protected:
    // Walks the scan plan once: every unit served, the calls dispatched after each.
    void Walk()
    {
        for (hall::ScanStep step = hall::ScanCycle(engine); step != hall::ScanStep::WalkEnded;
             step = hall::ScanCycle(engine))
            ASSERT_EQ(step, hall::ScanStep::Served);
    }
};

} // namespace

TEST_P(CallEndToEnd, AKeypadsNextIsSpokenByItsAnnouncerOnly)
{
    // Counter 1 is counter number 3 and uses the common announcer; counter 2 has its own,
    // "hall2".
    Object(seeded::Counter1).d_Number = 3;
    Object(seeded::Counter2).d_VoiceLocal = false;
    Object(seeded::Counter2).d_VoicerId = "hall2";
    Issue(seeded::A, 27, 100);
    Issue(seeded::B, 5, 100);
    KeepOnly({seeded::Counter1, seeded::Counter2});
    hall::test::EmulatedUnit &keypad1 = AddUnit(1, UnitKind::CounterKeypad);
    hall::test::EmulatedUnit &keypad2 = AddUnit(2, UnitKind::CounterKeypad);

    hall::VoiceServer server(hall::PeerAllowList{}, 0);
    ASSERT_TRUE(server.NetInit());
    hall::VoiceDispatcher dispatch(*tables, hall::VoiceTransport::Network, server);
    engine.seams.announcer = &dispatch;
    hall::test::VoiceClient hall2(server.ServerPort());
    ASSERT_TRUE(hall2.Register("hall2"));

    hall::test::TestDir dir;
    hall::test::Sonvik sonvik(
        dir, "[Client]\nServer=127.0.0.1\nPort=" + QByteArray::number(server.ServerPort()) +
                 "\nName=local\n[Language]\nFirst=Vietnamese\n"
                 "Second=English\nThird=None\nVoiceType=1\n");
    ASSERT_NE(hall::test::SlotOf(server, "local"), -1);

    keypad1.QueueAnswer(Answer::Reply("0e0000")); // Next at counter 3
    keypad2.QueueAnswer(Answer::Reply("0e0000")); // Next at counter 2
    Walk();
    EXPECT_TRUE(hall::RingIsEmpty(tables->AnnounceRing));

    EXPECT_TRUE(hall2.Receives("b00050002N||"));
    // Ticket 27 at counter 3, voice 2 in Vietnamese and English.
    const QList<QByteArray> call =
        hall::test::Steps("501, 299, 202, 207, 212, pause 0.3, 499, 402, 407, 498, 403, pause 0.3");
    ASSERT_TRUE(sonvik.WaitRecorded(call.size()));

    // At shutdown the common announcer alone is told, and ends.
    dispatch.AnnounceClosing();
    EXPECT_EQ(sonvik.WaitExit(), 0);
    EXPECT_EQ(sonvik.Recorded(), call);
    hall::test::ExpectNothingElse(server, hall2, "hall2");
}

INSTANTIATE_TEST_SUITE_P(Engines, CallEndToEnd, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
