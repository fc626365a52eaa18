// Counter keys over the emulated bus on the seeded hall: calls, passes, calls by number,
// transfers, routes, messages, and what each leaves in rData, LastInfo and the rings.
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterkeys.h"

#include "engine/db/dbwork.h"
#include "engine/qman/counterdisplay.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/netobjects.h"
#include "engine/qman/ticketissue.h"
#include "engine/queue/infotable.h"
#include "engine/queue/waitingcounts.h"
#include "engine/vni/vnilookup.h"
#include "engine/vni/vnitables.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

using hall::test::Answer;
using hall::test::UnitKind;
namespace seeded = hall::test::seeded;

namespace {

class CounterKeys : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        keypad = &AddUnit(1, UnitKind::CounterKeypad);
    }
    // Counter 1's keypad reports `key` with `number` (4 hex digits) on its next poll.
    void Press(char key, const QByteArray &number = "0000")
    {
        keypad->QueueAnswer(Answer::Reply(QByteArray("0") + key + number));
        ASSERT_TRUE(hall::PollCounter(engine, seeded::Counter1));
    }
    // What counter 1's display was sent last with "H".
    QByteArray Shown() const
    {
        const auto shows = Received(1, 'H');
        return shows.isEmpty() ? QByteArray() : shows.last().data;
    }
    QVariant Row(const char *column, int32_t id)
    {
        return Scalar(
            QStringLiteral(R"(SELECT "%1" FROM "rData" WHERE "ID" = ?)").arg(QLatin1String(column)),
            {id});
    }
    QByteArray LastInfo(int32_t dId)
    {
        return Scalar(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = ?)", {dId}).toByteArray();
    }
    hall::QObject &Counter() { return Object(seeded::Counter1); }

    hall::test::EmulatedUnit *keypad = nullptr;
};

} // namespace

TEST_P(CounterKeys, NextCallsTheOldestTicketOfTheFirstLevelAndTellsEveryone)
{
    const hall::TicketItem a5 = Issue(seeded::A, 5, 100);
    Issue(seeded::A, 6, 200);
    Issue(seeded::B, 3, 50); // older, but B is the second level
    Press('e');

    EXPECT_EQ(Received(1, 'Q').last().data, "0003");
    EXPECT_EQ(Shown(), "0005");
    EXPECT_EQ(Counter().CurTicket.TicketNo, 5);
    EXPECT_EQ(Service(seeded::A).CurTicket.TicketNo, 5);
    EXPECT_EQ(Row("Announced", a5.TicketDBID).toInt(), 1);
    EXPECT_EQ(Row("DisplayId", a5.TicketDBID).toInt(), 1);
    EXPECT_EQ(Row("Call", a5.TicketDBID).toInt(), 0);
    const hall::TicketItem call = hall::RingPeek(tables->AnnounceRing);
    EXPECT_EQ(call.TicketNo, 5);
    EXPECT_EQ(call.SvcIdx, seeded::Counter1);

    // The main display pointed at counter 1 (which shares its d_Number) keeps its own
    // LastInfo, and gets the new table on its next poll.
    hall::InfoTable &table = *Object(seeded::MainDisplay).InfTbl;
    const QByteArray text = table.GetStrInf(0);
    EXPECT_TRUE(text.endsWith("0005012"));
    EXPECT_EQ(LastInfo(5), text);
    EXPECT_EQ(LastInfo(1), QByteArray::number(a5.TicketDBID));
    AddUnit(40, UnitKind::MainDisplay);
    EXPECT_TRUE(hall::RefreshDisplay(engine, seeded::MainDisplay));
    EXPECT_EQ(Received(40, 'H').last().data, "0001" + text);
    // The other main display shows only counter 2: its table did not change.
    EXPECT_FALSE(Object(seeded::HubDisplay).InfTbl->IsDirty());
}

TEST_P(CounterKeys, APassedTicketComesBackTwiceAndIsDroppedTheThirdTime)
{
    const hall::TicketItem t = Issue(seeded::A, 5, 100);
    for (int pass = 1; pass <= 3; ++pass) {
        Press('e');
        EXPECT_EQ(Shown(), "0005") << pass;
        Press('m');
        EXPECT_EQ(Shown(), "----") << pass; // PassNoNext: nothing called
        EXPECT_EQ(Row("Action", t.TicketDBID).toInt(), 2);
        EXPECT_EQ(Service(seeded::A).NormalQ.Count, pass < 3 ? 1 : 0) << pass;
    }
    EXPECT_EQ(LastInfo(1), "0");
    Press('e');
    EXPECT_EQ(Shown(), "----");
}

TEST_P(CounterKeys, CallsByNumberFindTheTicketOrRecordANewOne)
{
    const hall::TicketItem t = Issue(seeded::A, 5, 100);
    Issue(seeded::A, 6, 200);
    Press('n', "0006");
    EXPECT_EQ(Shown(), "0006");
    EXPECT_EQ(Counter().CurTicket.ByNumber, 1);
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 1);
    const int32_t six = Counter().CurTicket.TicketDBID;
    EXPECT_EQ(Row("Call", six).toInt(), 1);
    EXPECT_TRUE(hall::RingPeek(tables->AnnounceRing).Emergency);

    Press('n', "0063"); // 99: in no queue
    EXPECT_EQ(Shown(), "0099");
    EXPECT_EQ(Row("Action", six).toInt(), 4); // finished, called by number
    const int32_t ninetyNine = Counter().CurTicket.TicketDBID;
    EXPECT_EQ(Row("Flags", ninetyNine).toInt(), 2);
    EXPECT_EQ(Row("ServiceId", ninetyNine).toInt(), 0);
    EXPECT_EQ(Counter().CurTicket.SvcIdx, seeded::A); // the counter's own service
    Press('e');
    EXPECT_EQ(Row("Action", ninetyNine).toInt(), 4);
    EXPECT_EQ(Shown(), "0005");
    EXPECT_EQ(Row("Call", t.TicketDBID).toInt(), 0);

    // With series per service A and D (routed to A) both issue number 8 into A's ring: a
    // call of 8 takes one customer, the one in front, and the other keeps waiting.
    const hall::TicketItem a8 = Issue(seeded::A, 8, 300);
    const hall::TicketItem d8 = Issue(seeded::D, 8, 310);
    hall::RingRemoveTicket(8, Service(seeded::D).NormalQ);
    hall::RingEnqueue(d8, Service(seeded::A).NormalQ);
    Press('n', "0008");
    EXPECT_EQ(Counter().CurTicket.TicketDBID, a8.TicketDBID);
    ASSERT_EQ(Service(seeded::A).NormalQ.Count, 1);
    EXPECT_EQ(hall::RingPeek(Service(seeded::A).NormalQ).TicketDBID, d8.TicketDBID);
    Press('e');
    EXPECT_EQ(Counter().CurTicket.TicketDBID, d8.TicketDBID);
}

TEST_P(CounterKeys, AnInvalidTransferShowsTenFailAndChangesNothing)
{
    Issue(seeded::A, 5, 100);
    Press('e');
    const int16_t delay = Counter().KeyDelay;
    const qsizetype rows = Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt();
    const QByteArray lastInfo = LastInfo(1);
    struct Case
    {
        char key;
        QByteArray number;
    };
    // The ticket's own service, the counter's own number, numbers nothing has, numbers
    // only a dispenser (50) or a main display (61) has: none of them calls tickets.
    const Case cases[] = {{'p', "0001"}, {'h', "0001"}, {'x', "0063"},
                          {'k', "0063"}, {'h', "0032"}, {'k', "003D"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Press(c.key, c.number);
        const auto fails = Received(1, 'L');
        ASSERT_FALSE(fails.isEmpty());
        EXPECT_EQ(fails.last().data, QByteArray("10Fail!\0\0", 9));
        EXPECT_EQ(Counter().CurTicket.TicketNo, 5);
        EXPECT_EQ(Counter().KeyDelay, delay);
    }
    EXPECT_EQ(Received(1, 'L').size(), 6);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(), rows);
    EXPECT_EQ(LastInfo(1), lastInfo);
}

TEST_P(CounterKeys, TransfersMoveTheTicketWithANewRow)
{
    const hall::TicketItem t = Issue(seeded::A, 5, 100);
    Press('e');
    Press('h', "0002");         // to counter 2's own ring
    EXPECT_EQ(Shown(), "----"); // TransferNoNext
    EXPECT_EQ(Row("Action", t.TicketDBID).toInt(), 1);
    const hall::TicketItem moved = hall::RingPeek(Object(seeded::Counter2).NormalQ);
    EXPECT_EQ(moved.TicketNo, 5);
    EXPECT_EQ(Row("Flags", moved.TicketDBID).toInt(), 1);
    EXPECT_EQ(Row("DisplayId", moved.TicketDBID).toInt(), 2);
    EXPECT_EQ(Row("ServiceId", moved.TicketDBID).toInt(), 1);
    EXPECT_EQ(Row("ticketChain", moved.TicketDBID).toByteArray(), ";02");
    EXPECT_EQ(LastInfo(1), "0");

    // To service C as an emergency ticket.
    Issue(seeded::A, 6, 200);
    Press('e');
    Press('x', "0003");
    const hall::TicketItem urgent = hall::RingPeek(Service(seeded::C).EmergencyQ);
    EXPECT_EQ(urgent.TicketNo, 6);
    EXPECT_EQ(urgent.SvcIdx, seeded::C);
    EXPECT_EQ(Row("ticketFlag", urgent.TicketDBID).toInt(), 1);
    EXPECT_EQ(Row("ticketChain", urgent.TicketDBID).toByteArray(), ";03");

    // A main display numbered like the hub's counter, and loaded before it: the ticket
    // goes to the counter, the only unit that can call it.
    Object(seeded::MainDisplay).d_Number = 3;
    Issue(seeded::A, 7, 300);
    Press('e');
    Press('h', "0003");
    EXPECT_TRUE(hall::RingIsEmpty(Object(seeded::MainDisplay).NormalQ));
    const hall::TicketItem atHub = hall::RingPeek(Object(seeded::HubCounter).NormalQ);
    EXPECT_EQ(atHub.TicketNo, 7);
    EXPECT_EQ(Row("DisplayId", atHub.TicketDBID).toInt(), seeded::HubCounter + 1);
}

TEST_P(CounterKeys, AFullRingLeavesTheTicketAtTheCounter)
{
    struct Case
    {
        const char *name;
        int16_t issuedFor;  // the ticket at the counter
        int16_t fullRingOf; // the ring that is full
        char key;
        QByteArray number;
    };
    const Case cases[] = {
        {"transfer to C", seeded::A, seeded::C, 'p', "0003"},
        {"route on to C", seeded::B, seeded::C, 'e', "0000"},
        {"pass back into A", seeded::A, seeded::A, 'm', "0000"},
    };
    int16_t number = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const hall::TicketItem t = Issue(c.issuedFor, ++number, 100);
        Press('e');
        ASSERT_EQ(Counter().CurTicket.TicketNo, number);
        hall::TicketRing &full = Service(c.fullRingOf).NormalQ;
        for (int16_t n = static_cast<int16_t>(full.Count); n < hall::kRingCapacity; ++n) {
            hall::TicketItem filler;
            filler.TicketNo = static_cast<int16_t>(1000 + n);
            hall::RingEnqueue(filler, full);
        }
        const qsizetype lost = LogText().count("Lost Ticket, no buffer!");
        const int rows = Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt();
        Press(c.key, c.number);
        EXPECT_EQ(LogText().count("Lost Ticket, no buffer!"), lost + 1);
        EXPECT_EQ(Counter().CurTicket.TicketNo, number);
        EXPECT_EQ(Shown(), "000" + QByteArray::number(number));
        EXPECT_TRUE(Row("DateTimeFinish", t.TicketDBID).isNull());
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(), rows);
        // Make room again and let the counter go on with the next case.
        hall::RingInit(full);
        Press('e');
    }
}

// A routed service's ticket waits in its route target's queue; passed, it goes back there
// behind the first PassPosition tickets, still its own service's ticket, where a counter
// serving only the route target calls it again. Its row says where it waits, and it counts
// once, in the route target, as when it was issued.
TEST_P(CounterKeys, APassedTicketOfARoutedServiceGoesBackWhereItWaited)
{
    options.PassPosition = 1;
    for (const auto &[s, n] : {std::pair{seeded::D, 401}, {seeded::A, 101}, {seeded::A, 102}}) {
        Object(seeded::Dispenser).TDSvcIdx = s;
        Object(seeded::Dispenser).TDTicketNo = int16_t(n);
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, s, int16_t(n), false);
    }
    const int16_t soft = seeded::SoftCounter; // serves A only
    hall::processOuKey(engine, soft, 'e', 0);
    ASSERT_EQ(Object(soft).CurTicket.TicketNo, 401);
    ASSERT_EQ(Object(soft).CurTicket.SvcIdx, seeded::D);
    const int32_t row = Object(soft).CurTicket.TicketDBID;
    hall::processOuKey(engine, soft, 'm', 0);

    EXPECT_EQ(hall::test::RingNumbers(Service(seeded::A).NormalQ),
              (std::vector<int>{101, 401, 102}));
    EXPECT_TRUE(hall::RingIsEmpty(Service(seeded::D).NormalQ));
    EXPECT_EQ(hall::WaitingCountText(*tables, soft), "0003");
    EXPECT_EQ(Row("Announced", row).toInt(), 0);
    EXPECT_EQ(Row("QueueId", row).toInt(), Service(seeded::A).q_Id);
    EXPECT_EQ(Row("Action", row).toInt(), 2);
    hall::processOuKey(engine, soft, 'e', 0);
    hall::processOuKey(engine, soft, 'e', 0);
    const hall::TicketItem &again = Object(soft).CurTicket;
    EXPECT_EQ(again.TicketNo, 401);
    EXPECT_EQ(again.SvcIdx, seeded::D);
    EXPECT_EQ(again.Passes, 1);
    EXPECT_EQ((std::vector<int>{Service(seeded::A).CountTicket, Service(seeded::A).CountTicketServ,
                                Service(seeded::D).CountTicket, Object(soft).CountServed}),
              (std::vector<int>{3, 2, 0, 2}));
}

TEST_P(CounterKeys, AFinishedTicketFollowsItsChain)
{
    const hall::TicketItem t = Issue(seeded::B, 3, 50); // B's chain: on to C
    Press('e');
    Press('e');
    EXPECT_EQ(Row("Action", t.TicketDBID).toInt(), 0);
    const hall::TicketItem routed = hall::RingPeek(Service(seeded::C).NormalQ);
    EXPECT_EQ(routed.TicketNo, 3);
    EXPECT_EQ(routed.SvcIdx, seeded::C);
    EXPECT_TRUE(routed.Chain.isEmpty());
    EXPECT_EQ(Row("Flags", routed.TicketDBID).toInt(), 3);
    EXPECT_EQ(Row("ServiceId", routed.TicketDBID).toInt(), 3);
    EXPECT_EQ(Row("ticketChain", routed.TicketDBID).toByteArray(), ";03");
}

TEST_P(CounterKeys, WithoutOnePassForwardTheRouteTakesTheNextServicesOwnChain)
{
    options.OnePassForwardAndRoute = false;
    Service(seeded::C).q_Next = ";01";
    hall::TicketItem t = Issue(seeded::B, 3, 50);
    hall::RingRemoveTicket(3, Service(seeded::B).NormalQ);
    t.Chain = ";03;04"; // the rest of its chain is replaced by C's own
    hall::RingEnqueue(t, Service(seeded::B).NormalQ);
    Press('e');
    Press('e');
    const hall::TicketItem routed = hall::RingPeek(Service(seeded::C).NormalQ);
    EXPECT_EQ(routed.Chain, ";01");
    EXPECT_EQ(Row("ticketChain", routed.TicketDBID).toByteArray(), ";03;01");
}

TEST_P(CounterKeys, ATicketWithoutItsRowWritesNoTicketUpdate)
{
    hall::TicketItem orphan;
    orphan.TicketNo = 8;
    orphan.SvcIdx = seeded::A;
    orphan.TicketDBID = 0; // its AddTicket failed
    hall::RingEnqueue(orphan, Service(seeded::A).NormalQ);
    Press('e');
    EXPECT_EQ(Shown(), "0008");
    EXPECT_EQ(LastInfo(1), "0");
    Press('e');
    EXPECT_FALSE(LogText().contains("no ticket row"));
}

// The key's one transaction does not commit: the key's work waits (its new row under a
// placeholder), later keys queue behind it, and the first key after the database takes
// writes again stores it all in order, the new row's ID given to its ticket in the ring.
TEST_P(CounterKeys, AKeyWhoseTransactionFailsWaitsAndIsStoredByTheNextWrite)
{
    const hall::TicketItem b3 = Issue(seeded::B, 3, 100);
    Press('e'); // B 3: A is empty
    const hall::TicketItem a5 = Issue(seeded::A, 5, 200);
    FailCommitsWritingTickets();
    Press('e'); // B 3 finished and routed on to C; A 5 called
    EXPECT_TRUE(LogText().contains("Database not storing: ")) << LogText().constData();
    EXPECT_FALSE(LogText().contains("processOuKey"));
    EXPECT_EQ(Shown(), "0005");
    EXPECT_EQ(Counter().CurTicket.TicketDBID, a5.TicketDBID);
    ASSERT_EQ(Service(seeded::C).NormalQ.Count, 1);
    EXPECT_LT(hall::RingPeek(Service(seeded::C).NormalQ).TicketDBID, 0);
    EXPECT_EQ(Row("Announced", a5.TicketDBID).toInt(), 0);
    EXPECT_TRUE(Row("DateTimeFinish", b3.TicketDBID).isNull());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "rData")").toInt(), 2);
    const int waiting = m_db.Pending().Count();
    EXPECT_GT(waiting, 0);

    LetCommitsThrough();
    const hall::TicketItem c7 = Issue(seeded::C, 7, 40000); // not a ticket event of the engine
    hall::processOuKey(engine, seeded::Counter2, 'e', 0);   // the routed B 3, after the wait
    EXPECT_EQ(m_db.Pending().Count(), 0);
    const hall::TicketItem routed = Object(seeded::Counter2).CurTicket;
    EXPECT_EQ(routed.TicketNo, 3);
    ASSERT_GT(routed.TicketDBID, 0);
    EXPECT_EQ(Row("Flags", routed.TicketDBID).toInt(), 3);
    EXPECT_EQ(Row("Announced", routed.TicketDBID).toInt(), 1);
    EXPECT_EQ(Row("Announced", a5.TicketDBID).toInt(), 1);
    EXPECT_FALSE(Row("DateTimeFinish", b3.TicketDBID).isNull());
    EXPECT_EQ(Row("Announced", c7.TicketDBID).toInt(), 0);
    EXPECT_FALSE(LogText().contains("no ticket row"));
    // The commits were refused on a connection that stayed: the line says the work waited.
    EXPECT_TRUE(LogText().contains("Database storing again after "));
    EXPECT_TRUE(
        LogText().contains(" s: " + QByteArray::number(waiting) + " written, 0 already stored"))
        << LogText().constData();
    EXPECT_FALSE(LogText().contains("Database connection restored"));

    // A restart finds the hall as it is: A 5 at counter 1, B 3 at counter 2, C 7 waiting.
    hall::QueueEngine &after = Restart();
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketDBID, a5.TicketDBID);
    EXPECT_EQ(after.tables.QObjects[seeded::Counter2].CurTicket.TicketDBID, routed.TicketDBID);
    EXPECT_EQ(after.tables.QServices[seeded::A].NormalQ.Count, 0);
    ASSERT_EQ(after.tables.QServices[seeded::C].NormalQ.Count, 1);
    EXPECT_EQ(hall::RingPeek(after.tables.QServices[seeded::C].NormalQ).TicketDBID, c7.TicketDBID);
}

TEST_P(CounterKeys, MessagesAndBlanksFollowDisplayType)
{
    Press('z', "0004");
    EXPECT_EQ(Shown(), "0>><"); // DisplayType 0: a blank
    options.DisplayType = 1;
    Press('z', "0004");
    ASSERT_EQ(Received(1, 'I').size(), 1);
    EXPECT_EQ(Received(1, 'I').last().data, "Back soon");
}

TEST_P(CounterKeys, MessagesGoOutAsDisplayCodes)
{
    hall::VniTables vni;
    ASSERT_TRUE(hall::LoadVniTables(hall::test::ProgramFolder(), vni));
    engine.vni = &vni;
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (5, ?))"),
         {hall::BytesValue("Ch\xF4")}); // "Chơ": ơ is one VNI byte
    // As the message window's close does: the texts read again.
    ASSERT_TRUE(hall::LoadHallLookups(m_db, engine.lookups));
    options.DisplayType = 1;
    Press('z', "0005");
    const QByteArray shown = Received(1, 'I').last().data;
    EXPECT_EQ(shown, hall::VniToDeviceText(vni.codes, "Ch\xF4"));
    EXPECT_EQ(shown.left(2), "Ch");
    EXPECT_NE(shown.at(2), '\xF4');
}

// What a key shows comes from the tables read with the hall, never from a read on the
// hall's thread: with the database gone, a counter still gets its message text and a
// service's text the numbers of its counters.
TEST_P(CounterKeys, MessagesAndServiceCountersNeedNoDatabase)
{
    m_db.CloseDatabase();
    options.DisplayType = 1;
    Press('z', "0004");
    ASSERT_EQ(Received(1, 'I').size(), 1);
    EXPECT_EQ(Received(1, 'I').last().data, "Back soon");
    // D is routed to A, which counter 1 and the software counter 12 serve.
    EXPECT_EQ(hall::GetServiceCountersText(engine, "Go to $1$", seeded::D), "Go to 1, 12");
    EXPECT_FALSE(LogText().contains("GetMessageText"));
    EXPECT_FALSE(LogText().contains("GetServiceDisplays"));
}

TEST_P(CounterKeys, KeysWaitForTheSoftKeyDelay)
{
    Issue(seeded::A, 5, 100);
    options.SoftKeyDelay = true;
    Counter().KeyDelay = 2;
    Press('e');
    EXPECT_EQ(Counter().CurTicket.TicketNo, 0);
    EXPECT_TRUE(Received(1, 'H').isEmpty());
    options.SoftKeyDelay = false;
    Press('e');
    EXPECT_EQ(Shown(), "0005");
    EXPECT_EQ(Counter().KeyDelay, options.KeyDelayTime);
}

TEST_P(CounterKeys, SoftwareCountersKeyInDecimalAndGetTheirDisplayOverTheNetwork)
{
    Issue(seeded::A, 26, 100);
    hall::OnHubCounterKey(engine, seeded::SoftCounter, "On0026");
    ASSERT_FALSE(seams.net.isEmpty());
    EXPECT_EQ(seams.net.last().workstation, 12);
    EXPECT_EQ(seams.net.last().message, "H0026");
    hall::OnHubCounterKey(engine, seeded::SoftCounter, "Oz-001"); // -1: the link message
    EXPECT_EQ(seams.net.last().message, "jY0000");
}

INSTANTIATE_TEST_SUITE_P(Engines, CounterKeys,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
