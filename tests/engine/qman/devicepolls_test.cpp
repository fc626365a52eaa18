// The polls of dispensers, asking dispensers and displays over the emulated bus: ticket
// issue in two polls, the failure counting, status bytes, routes through a hub.
#include "engine/journal/pendingwork.h"
#include "engine/qman/devicepolls.h"
#include "engine/queue/runstate.h"

#include "engine/qman/ticketissue.h"

#include "engine/bus/busframe.h"
#include "engine/queue/infotable.h"
#include "engine/queue/reachability.h"
#include "engine/queue/ticketnumbers.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

class DevicePolls : public hall::test::EngineFixture
{
protected:
    // Only the units a test names are polled; the others are dead.
    void SetUp() override
    {
        EngineFixture::SetUp();
        KeepOnly({});
    }
};

// The number data of the seeded hall's three unrouted services when each is offered `n`,
// nothing is called and nothing waits.
QByteArray OfferedToAll(int n)
{
    QByteArray number;
    number.append(static_cast<char>(n & 0xFF)).append(static_cast<char>(n >> 8));
    return number + number + number + QByteArray(6, '\xFF') + QByteArray(3, '\0') + "0";
}

} // namespace

// While the hall offers no number (a start that has not heard its units yet, issuing stopped,
// tickets that cannot be stored), a key pressed reserves none and the series stays.
TEST_P(DevicePolls, AKeyPressedWhileNoNumberIsOfferedReservesNone)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    Wake(seeded::Dispenser);
    run.GlobalTicketNo = 7;
    for (bool hall::RunState::*refusal :
         {&hall::RunState::UnitsUnheard, &hall::RunState::IssuingInhibited,
          &hall::RunState::TicketsNotStorable}) {
        run.*refusal = true;
        dispenser.QueueAnswer(Answer::Reply("1001000000")); // key of service 0 pressed
        ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
        EXPECT_FALSE(Object(seeded::Dispenser).TDOpen);
        EXPECT_EQ(run.GlobalTicketNo, 7);
        run.*refusal = false;
    }
}

TEST_P(DevicePolls, ADispenserReservesANumberThenReportsItPrinted)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    Wake(seeded::Dispenser);
    for (int16_t s = 0; s < 3; ++s)
        Service(s).CurTicket.TicketNo = -1;
    run.GlobalTicketNo = 7;
    dispenser.QueueAnswer(Answer::Reply("1001000000")); // key of service 0 pressed
    dispenser.QueueAnswer(Answer::Reply("100300007"));  // ticket 7 printed
    dispenser.QueueAnswer(Answer::Reply("10031000Ae")); // emergency ticket 10 for B
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    EXPECT_EQ(Object(seeded::Dispenser).TDSvcIdx, seeded::A);
    EXPECT_EQ(Object(seeded::Dispenser).TDTicketNo, 7);
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    hall::PollPrinter(engine, seeded::Dispenser);

    const QList<hall::test::ReceivedCommand> polls = Received(32, 'Q');
    ASSERT_EQ(polls.size(), 4);
    EXPECT_EQ(polls[0].data, OfferedToAll(7));
    EXPECT_EQ(polls[1].data, OfferedToAll(8)); // the next poll offers the next number
    const hall::TicketItem queued = hall::RingPeek(Service(seeded::A).NormalQ);
    EXPECT_EQ(queued.TicketNo, 7);
    EXPECT_EQ(queued.SvcIdx, seeded::A);
    EXPECT_EQ(Scalar(R"(SELECT "ticketChain" FROM "rData" WHERE "ID" = ?)", {queued.TicketDBID})
                  .toByteArray(),
              ";01");
    EXPECT_EQ(Service(seeded::A).CountTicket, 1);
    EXPECT_EQ(Service(seeded::A).IssuedCount, 1);
    EXPECT_TRUE(run.WaitingChanged);
    // Ticket 7 waits now: A's waiting byte is 1 in the fourth poll.
    EXPECT_EQ(polls[3].data.at(6 + 6 + 0), 1);

    const hall::TicketItem urgent = hall::RingPeek(Service(seeded::B).EmergencyQ);
    EXPECT_EQ(urgent.TicketNo, 10);
    EXPECT_TRUE(urgent.Emergency);
    EXPECT_EQ(urgent.Chain, ";03");
    EXPECT_EQ(Scalar(R"(SELECT "ticketChain" FROM "rData" WHERE "ID" = ?)", {urgent.TicketDBID})
                  .toByteArray(),
              ";02;03");
    EXPECT_TRUE(LogText().contains("TD mismatch ticket:0:7 vs 1:10")) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("TD mismatch ticket:0:7 vs 0:7"));
    // Reported, the number is held no more: a series started again below it (the renew)
    // gives it.
    run.GlobalTicketNo = 7;
    EXPECT_EQ(hall::PeekNextTicketNo(*tables, run, options, seeded::A), 7);
}

TEST_P(DevicePolls, TheNumberDataGoesEscapedWithTheMarkAfterIt)
{
    AddUnit(32, UnitKind::TicketDispenser);
    Wake(seeded::Dispenser);
    for (int16_t s = 0; s < 3; ++s)
        Service(s).CurTicket.TicketNo = -1;
    run.GlobalTicketNo = 2; // 02 is STX: C0 22 on the bus
    run.AfterMorningMark = true;
    hall::PollPrinter(engine, seeded::Dispenser);
    const QList<hall::test::ReceivedCommand> polls = Received(32, 'Q');
    ASSERT_EQ(polls.size(), 1);
    EXPECT_EQ(polls[0].data, QByteArray::fromHex("c022 00 c022 00 c022 00") +
                                 QByteArray(6, '\xFF') + QByteArray(3, '\0') + "!");
}

TEST_P(DevicePolls, AnAskingDispenserIsGivenTheNumberOfTheServicePressed)
{
    hall::test::EmulatedUnit &asking = AddUnit(33, UnitKind::AskingDispenser);
    Wake(seeded::AskingDispenser);
    run.GlobalTicketNo = 7;
    Service(seeded::B).IssueEnabled = false;         // still issues here
    asking.QueueAnswer(Answer::Reply("1001100000")); // B's key pressed
    asking.QueueAnswer(Answer::Reply("1000100000")); // the number request answered
    asking.QueueAnswer(Answer::Reply("100310007"));  // ticket 7 printed
    ASSERT_TRUE(hall::IssueFromPrinter(engine, seeded::AskingDispenser));
    ASSERT_TRUE(hall::IssueFromPrinter(engine, seeded::AskingDispenser));

    const QList<hall::test::ReceivedCommand> asks = Received(33, 'H');
    ASSERT_EQ(asks.size(), 3);
    EXPECT_EQ(asks[0].data, "A");
    EXPECT_EQ(asks[1].data, QByteArray::fromHex("42 0700 0000 00") + "0");
    EXPECT_EQ(asks[2].data, "A");
    EXPECT_EQ(hall::RingPeek(Service(seeded::B).NormalQ).TicketNo, 7);
    EXPECT_FALSE(LogText().contains("TD mismatch"));
}

TEST_P(DevicePolls, ServiceIndexesOutsideTheLoadedServicesAreRefused)
{
    hall::test::EmulatedUnit &asking = AddUnit(33, UnitKind::AskingDispenser);
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    Wake(seeded::AskingDispenser);
    Wake(seeded::Dispenser);
    asking.QueueAnswer(Answer::Reply("1001900000"));    // service 9 of 4
    dispenser.QueueAnswer(Answer::Reply("1001?00000")); // service 15
    dispenser.QueueAnswer(Answer::Reply("10034000C"));  // ticket 12 for service 4
    EXPECT_TRUE(hall::IssueFromPrinter(engine, seeded::AskingDispenser));
    EXPECT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    EXPECT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));

    EXPECT_EQ(Received(33, 'H').size(), 1); // no number request
    EXPECT_TRUE(LogText().contains("-->TDNo 51 state '1' return invalid service:9"));
    EXPECT_TRUE(LogText().contains("-->TDNo 50 state '1' return invalid service:15"));
    EXPECT_EQ(Object(seeded::Dispenser).TDSvcIdx, -1);
    EXPECT_TRUE(LogText().contains("TD ticket invalid ServiceID or TicketNum"));
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(), 0);
}

TEST_P(DevicePolls, ASilentDispenserIsDeclaredDeadAfterMaxTxFailAndLeftAlone)
{
    options.MaxTxFail = 3;
    Object(seeded::Dispenser).Alive = true; // online, then silent: no unit at address 32
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(hall::PollPrinter(engine, seeded::Dispenser));
    const QByteArray log = LogText();
    for (int n = 0; n <= 3; ++n)
        EXPECT_TRUE(log.contains("Printer Number:50 (32,Dispenser) fail #" + QByteArray::number(n) +
                                 " Data="))
            << n;
    EXPECT_EQ(log.count("----->mark as dead."), 1);
    EXPECT_FALSE(Object(seeded::Dispenser).Alive);
    EXPECT_FALSE(Object(seeded::Dispenser).Active);
    EXPECT_EQ(Scalar(R"(SELECT "Status" FROM "DisplayStatus" WHERE "dID" = 3)").toInt(), 0);

    const qsizetype frames = emulator.Frames().size();
    EXPECT_FALSE(hall::PollPrinter(engine, seeded::Dispenser));
    EXPECT_EQ(emulator.Frames().size(), frames); // not polled until woken

    // A woken keypad that stays silent gets one try.
    Wake(seeded::Counter1);
    EXPECT_FALSE(hall::PollCounter(engine, seeded::Counter1));
    EXPECT_TRUE(LogText().contains("Counter No 1 fail #0"));
    EXPECT_FALSE(hall::IsReachable(Object(seeded::Counter1)));
}

TEST_P(DevicePolls, AStatusChangeIsLoggedAndStoredOnce)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    Wake(seeded::Dispenser);
    for (const char *reply : {"1020/0000", "1020/0000", "1000/0000"})
        dispenser.QueueAnswer(Answer::Reply(reply));
    hall::PollPrinter(engine, seeded::Dispenser);
    EXPECT_EQ(Object(seeded::Dispenser).Status, 2);
    EXPECT_FALSE(Object(seeded::Dispenser).StatusShown);
    Object(seeded::Dispenser).StatusShown = true;
    hall::PollPrinter(engine, seeded::Dispenser);
    EXPECT_TRUE(Object(seeded::Dispenser).StatusShown);
    hall::PollPrinter(engine, seeded::Dispenser);
    EXPECT_EQ(Object(seeded::Dispenser).Status, 0);
    EXPECT_FALSE(Object(seeded::Dispenser).StatusShown);
    EXPECT_EQ(LogText().count("Printer Number:50 (32,Dispenser) have status=H2"), 1);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "DisplayStatus")").toInt(), 1);
    EXPECT_EQ(Scalar(R"(SELECT "Value2" FROM "DisplayStatus" WHERE "dID" = 3)").toInt(), 2);
}

TEST_P(DevicePolls, UnitsBehindAHubAreReachedThroughIt)
{
    hall::test::EmulatedUnit &hub = AddUnit(5, UnitKind::Hub);
    hall::test::EmulatedUnit &dispenser = hub.AddMember(34, UnitKind::TicketDispenser);
    hub.AddMember(41, UnitKind::MainDisplay);
    Wake(seeded::HubDispenser);
    Wake(seeded::HubDisplay);
    dispenser.QueueAnswer(Answer::Reply("1001200000")); // C's key, read without the hub's "N"
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::HubDispenser));
    ASSERT_EQ(hub.Received().size(), 1);
    EXPECT_EQ(hub.Received()[0].letter, 'N');
    EXPECT_EQ(hub.Received()[0].data.left(2), "RQ"); // address 34 is "R"
    EXPECT_EQ(Object(seeded::HubDispenser).TDSvcIdx, seeded::C);

    // The hub's command time-out is not used: a reply after 1 s comes too late.
    Answer late = Answer::Reply("1000/0000");
    late.delay = std::chrono::milliseconds(1000);
    dispenser.QueueAnswer(late);
    EXPECT_FALSE(hall::PollPrinter(engine, seeded::HubDispenser));

    Object(seeded::HubDisplay).InfTbl->AddItem(2, 12, 1);
    EXPECT_TRUE(hall::RefreshDisplay(engine, seeded::HubDisplay));
    const hall::test::ReceivedCommand show = hub.Received().last();
    EXPECT_EQ(show.letter, 'G');
    EXPECT_EQ(show.data, "YH0001" + Object(seeded::HubDisplay).InfTbl->GetStrInf(0));
    EXPECT_FALSE(Object(seeded::HubDisplay).InfTbl->IsDirty());
    EXPECT_FALSE(hall::RefreshDisplay(engine, seeded::HubDisplay)); // nothing new to send
}

TEST_P(DevicePolls, ATicketWhoseRowCannotBeAddedStillJoinsItsQueue)
{
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    Wake(seeded::Dispenser);
    dispenser.QueueAnswer(Answer::Reply("100330007")); // ticket 7 for D, routed to A
    m_db.CloseDatabase();
    ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
    const hall::TicketItem kept = hall::RingPeek(Service(seeded::A).NormalQ);
    EXPECT_EQ(kept.TicketNo, 7);
    EXPECT_EQ(kept.SvcIdx, seeded::D);
    EXPECT_LT(kept.TicketDBID, 0); // a placeholder until its row is written
    EXPECT_EQ(m_db.Pending().Count(), 1);
    EXPECT_EQ(Service(seeded::A).CountTicket, 1);
    EXPECT_EQ(Service(seeded::D).IssuedCount, 1);
    EXPECT_TRUE(LogText().contains("Database not storing: the database is not open"))
        << LogText().constData();
}

TEST_P(DevicePolls, TheSimulatorsTicketsJoinTheirQueuesQuietly)
{
    hall::AcceptSimTicket(engine, seeded::Dispenser, seeded::B, 0, false); // no number
    hall::AcceptSimTicket(engine, seeded::Dispenser, 9, 4, false);         // no service
    EXPECT_EQ(Service(seeded::B).NormalQ.Count, 0);
    hall::AcceptSimTicket(engine, seeded::Dispenser, seeded::B, 4, true);
    EXPECT_EQ(hall::RingPeek(Service(seeded::B).EmergencyQ).TicketNo, 4);
    EXPECT_EQ(Object(seeded::Dispenser).CurTicket.TicketNo, 4);
    EXPECT_FALSE(LogText().contains("TD"));
    ASSERT_FALSE(seams.views.isEmpty());
    EXPECT_EQ(seams.views.last().ticket, 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, DevicePolls, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
