// The units' clocks and first contents by every route (direct, a counter's slot behind a
// hub, a unit's address behind a hub, a client), the power-up of the whole bus, the
// system reset and its confirmation, and the wake-up of silent units.
#include "engine/qman/powerup.h"

#include "engine/bus/busframe.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/runstate.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::DeviceType;
using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

// The fixture's clock, Sunday 5 April 2026 08:30:15, as clock7 and as a counter's time.
const QByteArray kClock7 = "8N?J451";
// kTime is the first three characters of kClock7: counters are sent only this short time, while
// dispensers and the broadcast reset get the full clock7.
const QByteArray kTime = "8N?";
// The hub's bus address. Frames for units behind it begin "5:" and carry the member's slot or
// address inside them.
constexpr int kHubAddress = 5;

class PowerUp : public hall::test::EngineFixture
{
protected:
    // Returns an empty array when the bus heard nothing, so a comparison fails cleanly instead of
    // reading the last element of an empty list.
    QByteArray LastHeard() const { return Heard().isEmpty() ? QByteArray() : Heard().last(); }
};

// The reset's database work runs on both engines.
class SystemReset : public PowerUp
{
};

} // namespace

// One clock frame is sent over each route: a hub counter by its slot, a hub dispenser by its
// address, a direct dispenser, and a software counter over the network.
TEST_P(PowerUp, ClocksReachEachKindOfUnitByItsRoute)
{
    // Counters 1 and 2 join the hub's counter, which then stands in slot 2; the hub's
    // dispenser moves to address 9.
    Object(seeded::Counter1).d_Hubid = Object(seeded::Hub).d_id;
    // With both counters and HubCounter on the hub, the hub holds three counters. The assert below
    // pins HubCounter to slot 2, because the expected frame "5:N2S" carries that slot.
    Object(seeded::Counter2).d_Hubid = Object(seeded::Hub).d_id;
    Object(seeded::HubCounter).d_Address = 12;
    Object(seeded::HubDispenser).d_Address = 9;
    // SetupHubMembers recomputes members and slots from the edited table. Without it, HubSlot
    // would keep the value it was seeded with, which the power-up test expects to be 0.
    hall::SetupHubMembers(*tables, hall::ProgramProfile{});
    ASSERT_EQ(Object(seeded::HubCounter).HubSlot, 2);
    hall::test::EmulatedUnit &hub = AddUnit(kHubAddress, UnitKind::Hub);
    // The emulated hub must know each member's address and kind to forward the wrapped frames and
    // record what each member received.
    for (int address : {1, 2, 12})
        hub.AddMember(address);
    hub.AddMember(9, UnitKind::TicketDispenser);
    AddUnit(32, UnitKind::TicketDispenser);

    // The hub gets N, the slot and S; the member at 12 receives only the bare time.
    EXPECT_TRUE(hall::SetDeviceClock(engine, seeded::HubCounter));
    EXPECT_EQ(LastHeard(), "5:N2S" + kTime);
    EXPECT_EQ(hub.Member(12)->Received().last().data, kTime);
    // A hub dispenser is reached with G and its own address (9), not a slot, and receives the full
    // clock7.
    EXPECT_TRUE(hall::SetPrinterClock(engine, seeded::HubDispenser));
    EXPECT_EQ(LastHeard(), "5:G9S" + kClock7);
    EXPECT_EQ(hub.Member(9)->Received().last().data, kClock7);
    EXPECT_TRUE(hall::SetPrinterClock(engine, seeded::Dispenser));
    EXPECT_EQ(LastHeard(), "32:S" + kClock7);
    // The software counter gets no bus frame; the same S message goes through the net seam to
    // workstation 12.
    EXPECT_TRUE(hall::SetDeviceClock(engine, seeded::SoftCounter));
    ASSERT_EQ(seams.net.size(), 1);
    EXPECT_EQ(seams.net[0].workstation, 12);
    EXPECT_EQ(seams.net[0].message, "S" + kTime);

    // Nothing is sent to a unit of another kind, or behind a hub that is not on the bus.
    const qsizetype frames = emulator.Frames().size();
    // Each setter accepts only its own kind: the printer clock refuses a counter and the device
    // clock refuses a dispenser.
    EXPECT_FALSE(hall::SetPrinterClock(engine, seeded::Counter1));
    EXPECT_FALSE(hall::SetDeviceClock(engine, seeded::Dispenser));
    // As a NetHub the hub is no longer on the bus, so its members cannot be reached through it.
    Object(seeded::Hub).d_Type = DeviceType::NetHub;
    EXPECT_FALSE(hall::SetDeviceClock(engine, seeded::HubCounter));
    EXPECT_FALSE(hall::SetPrinterClock(engine, seeded::HubDispenser));
    // An unchanged frame count shows that none of the four refused calls put anything on the bus.
    EXPECT_EQ(emulator.Frames().size(), frames);
}

TEST_P(PowerUp, ACountersFirstDisplayIsItsTicketOrABlank)
{
    struct Case
    {
        int16_t ticket;
        int16_t displayType;
        QByteArray shown;
    };
    // Ticket 7 is zero-padded to four digits. Ticket 0 shows a blank pattern with display type 0
    // and dashes with type 1. Ticket 12345 keeps only its last four digits.
    const Case cases[] = {{7, 0, "0007"}, {0, 0, "0>><"}, {0, 1, "----"}, {12345, 0, "2345"}};
    AddUnit(1, UnitKind::CounterKeypad);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.constData());
        // The option is read on every call, so changing it between cases changes the blank shown
        // for ticket 0.
        options.DisplayType = c.displayType;
        EXPECT_TRUE(hall::InitCounterDisplay(engine, seeded::Counter1, c.ticket));
        EXPECT_EQ(LastHeard(), "1:H" + c.shown);
        ASSERT_FALSE(seams.views.isEmpty());
        // The view seam records the ticket as given, not the four digits shown.
        EXPECT_EQ(seams.views.last().ticket, c.ticket);
    }
    EXPECT_TRUE(hall::InitCounterDisplay(engine, seeded::SoftCounter, 27));
    // The software counter gets the same padded H message over the network.
    EXPECT_EQ(seams.net.last().message, "H0027");
}

TEST_P(PowerUp, AMainDisplaysFirstContentsAreItsEmptyLines)
{
    // line0 is one empty line for the default main display type; line1, six 0x16 bytes followed by
    // ESC, is the empty line for type 1.
    const QByteArray line0 = ";<<<;<;";
    const QByteArray line1 = QByteArray(6, '\x16') + '\x1b';
    // AnswerEverywhere returns the emulated hub, so the test can read what member 41 received.
    hall::test::EmulatedUnit &hub = AnswerEverywhere();
    // Empty contents become H, "0000" and three empty lines with the default options.
    EXPECT_TRUE(hall::InitMainDisplay(engine, seeded::MainDisplay, ""));
    EXPECT_EQ(LastHeard(), "40:H0000" + line0 + line0 + line0);
    EXPECT_EQ(seams.views.last().text, line0 + line0 + line0);

    // MainDisplayType 1 switches to line1, and InfoNumLine 2 cuts the count of empty lines from
    // three to two.
    options.MainDisplayType = 1;
    options.InfoNumLine = 2;
    EXPECT_TRUE(hall::InitMainDisplay(engine, seeded::HubDisplay, ""));
    EXPECT_EQ(LastHeard(), "5:GYH0000" + line1 + line1); // address 41 is "Y"
    EXPECT_EQ(hub.Member(41)->Received().last().data, "0000" + line1 + line1);
    // Contents that are given replace the empty lines and follow the same "0000" prefix.
    EXPECT_TRUE(hall::InitMainDisplay(engine, seeded::MainDisplay, "0012012"));
    EXPECT_EQ(LastHeard(), "40:H00000012012");

    // A main-display PC gets its contents from the client server, not on the bus.
    const qsizetype frames = emulator.Frames().size();
    Object(seeded::MainDisplay).d_Type = DeviceType::NetMainDisplay;
    EXPECT_TRUE(hall::InitMainDisplay(engine, seeded::MainDisplay, ""));
    ASSERT_FALSE(seams.net.isEmpty());
    EXPECT_EQ(seams.net.last().workstation, seeded::MainDisplay);
    EXPECT_EQ(seams.net.last().message, "l0000" + line1 + line1);
    // The net message uses l instead of H, and the unchanged frame count shows nothing went on the
    // bus.
    EXPECT_EQ(emulator.Frames().size(), frames);
}

TEST_P(PowerUp, PowerUpResetsAllThenSetsEveryUnitInTableOrder)
{
    AnswerEverywhere();
    EXPECT_TRUE(hall::PowerUpAll(engine, hall::UnitPauses::NoPauses()));
    // The broadcast reset to 127 comes first, then the hub's own reset, then each unit's clock in
    // table order, with hub members wrapped by slot or address.
    const QList<QByteArray> expected = {
        "127:R" + kClock7, "5:R",   "1:S" + kTime,   "2:S" + kTime, "32:S" + kClock7,
        "33:S" + kClock7,  "40:S",  "5:N0S" + kTime, // the hub's counter, slot 0
        "5:GRS" + kClock7, "5:GYS",                  // the hub's dispenser (34) and display (41)
    };
    EXPECT_EQ(Heard(), expected);
    ASSERT_EQ(seams.net.size(), 1); // the software counter
    EXPECT_EQ(seams.net[0].message, "S" + kTime);

    // A silent unit makes the result false; the units after it still get theirs.
    emulator.Unit(2)->QueueAnswer(Answer::Silent());
    EXPECT_FALSE(hall::PowerUpAll(engine, hall::UnitPauses::NoPauses()));
    // The second run sends as many frames as the first and ends the same way, so one silent unit
    // does not stop the loop.
    EXPECT_EQ(Heard().size(), 2 * expected.size());
    EXPECT_EQ(Heard().last(), expected.last());
}

TEST_P(SystemReset, AsksThenEmptiesEveryQueueAndTheDay)
{
    AnswerEverywhere();
    // With the series at 1000, the reset restarts A at 1001, as checked below.
    Service(seeded::A).q_Series = 1000;
    Issue(seeded::A, 1005, 100);
    Issue(seeded::B, 206, 120);
    // Tickets in the announce ring and in a counter's own queue check that the reset also empties
    // ring queues.
    ASSERT_TRUE(hall::RingEnqueue(hall::TicketItem{}, tables->AnnounceRing));
    ASSERT_TRUE(hall::RingEnqueue(hall::TicketItem{}, Object(seeded::Counter2).NormalQ));
    Object(seeded::Counter1).CurTicket.TicketNo = 1004;
    Object(seeded::Counter1).CurTicket.SvcIdx = seeded::A;
    run.GlobalTicketNo = 40;
    Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '0012' WHERE "d_Id" = 1)"));
    const auto rows = [this] { return Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(); };

    QByteArray asked;
    // answer(yes) builds a confirmation callback that records the question it was asked and
    // returns yes.
    auto answer = [&asked](bool yes) {
        return [&asked, yes](const QByteArray &question) {
            asked = question;
            return yes;
        };
    };
    EXPECT_EQ(hall::SystemReset(engine, answer(false), hall::UnitPauses::NoPauses()),
              hall::SystemResetResult::Refused);
    EXPECT_EQ(asked, hall::kSystemResetQuestion);
    EXPECT_TRUE(emulator.Frames().isEmpty());
    // A refusal sends no frame and leaves the two rData rows, the queues and the global number
    // untouched.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 1);
    EXPECT_EQ(run.GlobalTicketNo, 40);
    // A null callback counts as a refusal, here with the default pauses.
    EXPECT_EQ(hall::SystemReset(engine, nullptr), hall::SystemResetResult::Refused);

    const hall::SystemResetResult done =
        hall::SystemReset(engine, answer(true), hall::UnitPauses::NoPauses());
    EXPECT_EQ(done, hall::SystemResetResult::Done);
    EXPECT_EQ(hall::SystemResetText(done), "System reset done. Please restart Orvin.");
    // After confirmation, the first frame is the broadcast reset to 127 carrying clock7.
    EXPECT_EQ(emulator.Frames().first(), hall::BuildCommandFrame(127, '*', 'R', kClock7));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(Scalar(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = 1)").toByteArray(), "");
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 0);
    EXPECT_EQ(Service(seeded::B).NormalQ.Count, 0);
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 1001);
    EXPECT_EQ(tables->AnnounceRing.Count, 0);
    EXPECT_EQ(Object(seeded::Counter2).NormalQ.Count, 0);
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 0);
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.SvcIdx, hall::kUnknownServiceIdx);
    // The day restarts: NextTicketNo is the series plus one, and GlobalTicketNo is 1.
    EXPECT_EQ(run.GlobalTicketNo, 1);
}

TEST_P(SystemReset, ADatabaseFailureKeepsTheQueues)
{
    AnswerEverywhere();
    Issue(seeded::A, 5, 100);
    // With the database closed, the reset's database step fails before any queue is emptied.
    m_db.CloseDatabase();
    const hall::SystemResetResult failed = hall::SystemReset(
        engine, [](const QByteArray &) { return true; }, hall::UnitPauses::NoPauses());
    EXPECT_EQ(failed, hall::SystemResetResult::DatabaseFailed);
    EXPECT_NE(hall::SystemResetText(failed), hall::SystemResetText(hall::SystemResetResult::Done));
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 1);
    // The log names the failing step, ClearTickets.
    EXPECT_TRUE(LogText().contains("ClearTickets"));
}

TEST_P(PowerUp, TheWakeUpMarksEveryUnitThatIsNotOnlineActive)
{
    KeepOnly({});
    // A unit marked Alive counts as online and keeps Active false; every other unit listed is
    // marked active.
    Object(seeded::Counter1).Alive = true;
    hall::ActivateAllQObjects(engine);
    EXPECT_FALSE(Object(seeded::Counter1).Active); // online: unchanged
    for (int16_t q : {seeded::Counter2, seeded::Hub, seeded::SoftCounter, seeded::HubDisplay})
        EXPECT_TRUE(Object(q).Active) << q;
}

INSTANTIATE_TEST_SUITE_P(Engines, PowerUp, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
// Only SystemReset runs on both databases, because only its tests exercise the reset's database
// work.
INSTANTIATE_TEST_SUITE_P(Engines, SystemReset,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
