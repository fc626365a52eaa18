// The engine built from the database, and what a restart gives back: waiting tickets in
// their queues in order, each counter's current ticket, each main display's information.
// On both engines, since the order of the restore rests on the queries' ORDER BY.
#include "engine/qman/qmaninit.h"

#include "engine/qman/counterkeys.h"
#include "engine/qman/queueplaces.h"
#include "engine/qman/ticketissue.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hall::test::Describe;
namespace seeded = hall::test::seeded;

namespace {

using Items = std::vector<std::string>;

class Restore : public hall::test::EngineFixture
{
protected:
    // The rings of fresh tables (every slot's rings empty), filled by RestoreTickets alone.
    int16_t RestoreIntoEmptyRings()
    {
        for (int16_t s = 0; s < tables->ServiceCount; ++s) {
            hall::RingInit(Service(s).NormalQ);
            hall::RingInit(Service(s).EmergencyQ);
        }
        for (int16_t q = 0; q < tables->QObjectCount; ++q) {
            hall::RingInit(Object(q).NormalQ);
            hall::RingInit(Object(q).EmergencyQ);
        }
        int16_t next = -1;
        EXPECT_TRUE(hall::RestoreTickets(engine, next));
        return next;
    }
    // Every ring of every service and unit, and every counter's current ticket, alike.
    static void ExpectSameHall(const hall::HallTables &before, const hall::HallTables &after)
    {
        for (int16_t s : {seeded::A, seeded::B, seeded::C, seeded::D, hall::kUnknownServiceIdx}) {
            SCOPED_TRACE(s);
            EXPECT_EQ(Describe(after.QServices[s].NormalQ), Describe(before.QServices[s].NormalQ));
            EXPECT_EQ(Describe(after.QServices[s].EmergencyQ),
                      Describe(before.QServices[s].EmergencyQ));
        }
        for (int16_t q = 0; q < seeded::kObjects; ++q) {
            SCOPED_TRACE(q);
            EXPECT_EQ(Describe(after.QObjects[q].NormalQ), Describe(before.QObjects[q].NormalQ));
            EXPECT_EQ(Describe(after.QObjects[q].EmergencyQ),
                      Describe(before.QObjects[q].EmergencyQ));
            // A slot without a ticket keeps stale fields: only "none" is compared.
            const hall::TicketItem &was = before.QObjects[q].CurTicket;
            if (was.TicketNo > 0)
                EXPECT_EQ(Describe(after.QObjects[q].CurTicket), Describe(was));
            else
                EXPECT_LE(after.QObjects[q].CurTicket.TicketNo, 0);
        }
    }
    // Every service's figures alike (a ticket counts in the service whose queue it joined),
    // and the tickets called at each counter.
    static void ExpectSameCounts(const hall::HallTables &before, const hall::HallTables &after)
    {
        const auto counts = [](const hall::HallTables &t) {
            std::vector<std::vector<int>> all;
            for (int16_t s : {seeded::A, seeded::B, seeded::C, seeded::D, hall::kUnknownServiceIdx})
                all.push_back({s, t.QServices[s].CountTicket, t.QServices[s].CountTicketServ,
                               t.QServices[s].IssuedCount});
            for (int16_t q = 0; q < seeded::kObjects; ++q)
                all.push_back({q, t.QObjects[q].CountServed});
            return all;
        };
        EXPECT_EQ(counts(after), counts(before));
    }
};

constexpr int32_t kA = 1, kB = 2, kC = 3, kD = 4; // q_Id of the seeded services

} // namespace

TEST_P(Restore, WaitingTicketsGoBackWhereTheyWaitedInTheOrderTheyCame)
{
    // Three of B in ID order (written out of order), B's route to C in their chains.
    AddRow(12, 203, kB, 0, 0, false, ";02;03", 0, QTime(8, 2));
    AddRow(10, 201, kB, 0, 0, false, ";02;03", 0, QTime(8, 0));
    AddRow(11, 202, kB, 0, 0, false, ";02;03", 0, QTime(8, 1));
    // An A ticket transferred to counter d_Id 7: its chain starts with the counter's
    // number 3, which is also service C's.
    AddRow(13, 150, kA, 7, 1, false, ";03", 0, QTime(8, 3));
    AddRow(14, 101, kA, 0, 0, true, ";01", 0, QTime(8, 4));
    // D is routed to A: issued and transferred tickets of D wait in A's queue; one routed
    // on to D (flags 3) waits in D's own.
    AddRow(15, 401, kD, 0, 0, false, ";04", 0, QTime(8, 5));
    AddRow(16, 450, kD, 0, 3, false, ";04", 0, QTime(8, 6));
    AddRow(17, 470, kD, 0, 1, false, ";04", 0, QTime(8, 7));
    AddRow(18, 301, kA, 0, 0, false, "", 0, QTime(8, 8));       // no chain: not restored
    AddRow(19, 204, kB, 1, 0, false, ";02;03", 1, QTime(8, 9)); // called already

    // The next number follows the highest issued one (flags 0), not transfers or routes.
    EXPECT_EQ(RestoreIntoEmptyRings(), 402);
    EXPECT_EQ(Describe(Service(seeded::B).NormalQ),
              (Items{"#201 id=10 svc=1 chain=;03 at=28800", "#202 id=11 svc=1 chain=;03 at=28860",
                     "#203 id=12 svc=1 chain=;03 at=28920"}));
    EXPECT_EQ(Describe(Object(seeded::HubCounter).NormalQ), (Items{"#150 id=13 svc=0 at=28980"}));
    EXPECT_EQ(Describe(Service(seeded::A).EmergencyQ),
              (Items{"#101 id=14 svc=0 emergency at=29040"}));
    EXPECT_EQ(Describe(Service(seeded::A).NormalQ),
              (Items{"#401 id=15 svc=3 at=29100", "#470 id=17 svc=0 at=29220"}));
    EXPECT_EQ(Describe(Service(seeded::D).NormalQ), (Items{"#450 id=16 svc=3 at=29160"}));
    EXPECT_TRUE(Describe(Service(seeded::C).NormalQ).empty());
    EXPECT_TRUE(Describe(Service(hall::kUnknownServiceIdx).NormalQ).empty());

    Exec(QStringLiteral(R"(DELETE FROM "rData")"));
    EXPECT_EQ(RestoreIntoEmptyRings(), 1);
    EXPECT_TRUE(Describe(Service(seeded::B).NormalQ).empty());
}

TEST_P(Restore, AFullRingSendsATransferredTicketToItsServiceOrLeavesItInTheDatabase)
{
    AddRow(10, 150, kA, 7, 1, false, ";03");
    AddRow(11, 301, kC, 0, 0, false, ";03");
    RestoreIntoEmptyRings();
    Object(seeded::HubCounter).NormalQ.Count = hall::kRingCapacity;
    Service(seeded::C).NormalQ.Count = hall::kRingCapacity;
    Service(seeded::A).NormalQ = hall::TicketRing();
    int16_t next = 0;
    ASSERT_TRUE(hall::RestoreTickets(engine, next));
    EXPECT_EQ(Describe(Service(seeded::A).NormalQ), (Items{"#150 id=10 svc=0 at=28800"}));
    EXPECT_EQ(LogText().count("Lost Ticket, no buffer!"), 2);
}

TEST_P(Restore, CountersGetTheirTicketBackByTheirOwnId)
{
    AddRow(10, 101, kA, 1, 0, false, ";01", 1, QTime(8, 0));
    AddRow(11, 555, 0, 2, 2, false, "", 1, QTime(8, 1), 1);       // a number in no queue
    AddRow(12, 201, kB, 7, 0, true, ";02;03", 1, QTime(8, 2), 1); // called by its number
    // Main display d_Id 5 shares d_Number 1 with counter 1 and holds its information.
    hall::clsInfTbl shown;
    shown.Init(options.InfoNumLine);
    shown.AddItem(1, 101, 2);
    const QByteArray info = shown.GetStrInf(0);
    const auto lastInfo = [this](int dId, const QByteArray &text) {
        Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = ? WHERE "d_Id" = ?)"),
             {QString::fromLatin1(text), dId});
    };
    lastInfo(1, "10");
    lastInfo(2, "11");
    lastInfo(7, "12");
    lastInfo(9, "99"); // no such row any more
    lastInfo(5, info);

    struct Case
    {
        int32_t dId;
        const char *expected;
    };
    const Case cases[] = {
        {1, "#101 id=10 svc=0 at=28800"},
        // A number in no queue belongs to the calling counter's own service (B), as at the call.
        {2, "#555 id=11 svc=1 by-number=2 at=0"},
        {7, "#201 id=12 svc=1 chain=;03 emergency by-number=1 at=28920"},
        {9, "#0 id=0 svc=63 at=0"},
        {3, "#0 id=0 svc=63 at=0"},  // a dispenser: no LastInfo
        {42, "#0 id=0 svc=63 at=0"}, // no such unit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dId);
        EXPECT_EQ(Describe(hall::RestoreCounterTicket(engine, c.dId)), c.expected);
    }
    lastInfo(1, "0");
    EXPECT_EQ(hall::RestoreCounterTicket(engine, 1).TicketNo, 0);

    hall::RestoreDisplayInfo(engine);
    EXPECT_EQ(Object(seeded::MainDisplay).InfTbl->GetStrInf(0), info);
    hall::clsInfTbl empty;
    empty.Init(options.InfoNumLine);
    EXPECT_EQ(Object(seeded::HubDisplay).InfTbl->GetStrInf(0), empty.GetStrInf(0));
}

TEST_P(Restore, InitQmanRebuildsEveryTableFromTheDatabase)
{
    options.RoutedSeries = true;
    AddRow(10, 140, kD, 0, 0, false, ";04");
    run.SilentSeconds = 50;
    run.WaitingChanged = false;
    ASSERT_TRUE(hall::RingEnqueue(hall::MakeAnnounceItem(5, 0, false), tables->AnnounceRing));
    Service(seeded::A).NormalQ.Count = 7;
    Object(seeded::Counter1).CurTicket.TicketNo = 9;
    Object(seeded::HubCounter).HubIdx = -1;
    Service(hall::kUnknownServiceIdx).q_Name = "stale";
    int rebuilt = 0;
    ::QObject::connect(&engine.seams.tablesRebuilt, &hall::TablesRebuiltHook::Rebuilt, [&] {
        ++rebuilt;
        EXPECT_EQ(Object(seeded::HubCounter).HubIdx, seeded::Hub); // built before the hook
    });

    ASSERT_TRUE(hall::InitQman(engine));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(tables->ServiceCount, seeded::kServices);
    EXPECT_EQ(tables->QObjectCount, seeded::kObjects);
    EXPECT_EQ(tables->ScanPlanCount, 9);
    EXPECT_EQ(tables->InfoDirectionCount, 2);
    EXPECT_EQ(run.SilentSeconds, 0);
    EXPECT_TRUE(run.WaitingChanged);
    EXPECT_TRUE(hall::RingIsEmpty(tables->AnnounceRing));
    EXPECT_TRUE(hall::RingIsEmpty(Service(seeded::A).NormalQ));
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 0);
    EXPECT_EQ(Object(seeded::Counter1).ServiceIdx, seeded::A);
    EXPECT_EQ(Service(hall::kUnknownServiceIdx).q_Name, "Unknown");
    // D (routed to A) issued up to 140 today; A's own series would start at 101: the
    // series they share goes on after 140.
    EXPECT_EQ(Service(seeded::D).NextTicketNo, 141);
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 141);

    // A table that cannot be read keeps what it held; the rest is built and the hook fires.
    Exec(QStringLiteral(R"(DROP TABLE "ScanPlan")"));
    tables->ScanPlanCount = 3;
    EXPECT_FALSE(hall::InitQman(engine));
    EXPECT_EQ(tables->ScanPlanCount, 3);
    EXPECT_EQ(tables->QObjectCount, seeded::kObjects);
    EXPECT_EQ(rebuilt, 2);
}

// The tickets of a running hall, issued, called, transferred and routed by the engine's
// own routines, are all back after a restart (as after a kill between two events).
TEST_P(Restore, ARestartedEngineHoldsWhatTheRunningOneHeld)
{
    const auto issue = [this](int16_t s, int16_t n, bool emergency = false) {
        Object(seeded::Dispenser).TDSvcIdx = s;
        Object(seeded::Dispenser).TDTicketNo = n;
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, s, n, emergency);
        m_clock.Advance(std::chrono::seconds(7));
    };
    issue(seeded::A, 101);
    issue(seeded::A, 102);
    issue(seeded::B, 201);
    issue(seeded::B, 202);
    issue(seeded::D, 401);
    issue(seeded::C, 301);
    issue(seeded::A, 103);
    const auto key = [this](int16_t q, char k, int32_t n = 0) {
        hall::processOuKey(engine, q, k, n);
        m_clock.Advance(std::chrono::seconds(5));
    };
    key(seeded::Counter2, 'e');       // B 201
    key(seeded::Counter2, 'p', 4);    // into D, which waits in A's queue
    key(seeded::Counter2, 'e');       // B 202
    key(seeded::Counter2, 'e');       // finished: routed on to C; C 301 called
    key(seeded::Counter1, 'e');       // A 101
    key(seeded::Counter1, 'h', 3);    // to the hub's counter
    key(seeded::Counter1, 'n', 103);  // by its number
    key(seeded::SoftCounter, 'e');    // A 102
    key(seeded::SoftCounter, 'h', 2); // to counter 2
    // Moved into the other kind of queue, each keeps its own mark.
    issue(seeded::A, 104);
    issue(seeded::B, 203, true);
    key(seeded::SoftCounter, 'e');    // A 104
    key(seeded::SoftCounter, 'k', 3); // into the hub counter's emergency queue, unmarked
    key(seeded::Counter2, 'e');       // finishes 202 (routed to C); calls the emergency B 203
    key(seeded::Counter2, 'p', 1);    // into A's normal queue, still marked
    ASSERT_FALSE(LogText().contains("processOuKey")) << LogText().constData();
    ASSERT_EQ(tables->QObjects[seeded::HubCounter].EmergencyQ.Count, 1);
    ASSERT_FALSE(hall::RingPeek(tables->QObjects[seeded::HubCounter].EmergencyQ).Emergency);

    const hall::HallTables &before = *tables;
    hall::QueueEngine &after = Restart();
    EXPECT_EQ(after.run.GlobalTicketNo, 402);
    ExpectSameHall(before, after.tables);
    ExpectSameCounts(before, after.tables);
    // Something was where it is compared.
    EXPECT_EQ(before.QObjects[seeded::HubCounter].NormalQ.Count, 1);
    EXPECT_EQ(before.QObjects[seeded::Counter2].NormalQ.Count, 1);
    EXPECT_EQ(before.QServices[seeded::A].NormalQ.Count, 3);
    EXPECT_EQ(before.QServices[seeded::C].NormalQ.Count, 1);
}

// A ticket passed back into its queue is back there after a restart, where its pass put it;
// one called again, or passed a third time (dropped), is not.
TEST_P(Restore, APassedTicketWaitsInItsQueueAgainAfterARestart)
{
    const auto issue = [this](int16_t s, int16_t n) {
        Object(seeded::Dispenser).TDSvcIdx = s;
        Object(seeded::Dispenser).TDTicketNo = n;
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, s, n, false);
        m_clock.Advance(std::chrono::seconds(7));
    };
    for (int16_t n = 101; n <= 105; ++n)
        issue(seeded::A, n);
    issue(seeded::C, 301);
    const auto key = [this](int16_t q, char k, int32_t n = 0) {
        hall::processOuKey(engine, q, k, n);
        m_clock.Advance(std::chrono::seconds(5));
    };
    key(seeded::Counter1, 'e');      // 101
    key(seeded::Counter1, 'm');      // 101 passed: 102 103 104 101 105
    key(seeded::Counter1, 'e');      // 102
    key(seeded::Counter1, 'm');      // 102 passed: 103 104 101 102 105
    key(seeded::Counter1, 'n', 102); // called again by its number, and finished
    key(seeded::Counter1, 'e');      // 103
    // Counter 2 passes 301 three times: the third pass drops it.
    for (int pass = 0; pass < 3; ++pass) {
        key(seeded::Counter2, 'e');
        key(seeded::Counter2, 'm');
    }
    ASSERT_FALSE(LogText().contains("processOuKey")) << LogText().constData();
    // A B ticket transferred to D, which is routed to A: it waits in A's queue as A's, and
    // its pass puts it back there, not into D's queue that no counter serves.
    issue(seeded::B, 201);
    key(seeded::Counter2, 'e');
    key(seeded::Counter2, 'p', 4);
    key(seeded::Counter1, 'n', 201);
    key(seeded::Counter1, 'm');
    // Counter 2 passes 302 twice: it waits with two passes.
    issue(seeded::C, 302);
    for (int pass = 0; pass < 2; ++pass) {
        key(seeded::Counter2, 'e');
        key(seeded::Counter2, 'm');
    }
    // A number called from no queue, passed: it waits in the counter's own service (A).
    key(seeded::Counter1, 'n', 77);
    key(seeded::Counter1, 'm');
    key(seeded::Counter1, 'e'); // 104: the current ticket, passed ones still waiting
    ASSERT_FALSE(LogText().contains("processOuKey")) << LogText().constData();
    const hall::HallTables &before = *tables;
    ASSERT_EQ(before.QServices[seeded::C].NormalQ.Count, 1);
    ASSERT_EQ(before.QServices[seeded::D].NormalQ.Count, 0);

    hall::QueueEngine &after = Restart();
    ExpectSameHall(before, after.tables);
    ExpectSameCounts(before, after.tables);
    const hall::TicketRing &a = after.tables.QServices[seeded::A].NormalQ;
    EXPECT_EQ(Describe(a).size(), 4u); // 101, 77, 201 passed, 105
    EXPECT_EQ(hall::RingPeek(after.tables.QServices[seeded::C].NormalQ).Passes, 2);
    // The tickets called at each counter still count 101, waiting again.
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CountServed, 6); // 101-104, 77, 201
    EXPECT_EQ(after.tables.QObjects[seeded::Counter2].CountServed, 3); // 301, 201, 302
    // The reports keep the pass: its call and pass times and the action "passed".
    EXPECT_EQ(Scalar(R"(SELECT "Action" FROM "rData" WHERE "TicketNo" = 101)").toInt(),
              hall::kPassed);
    EXPECT_FALSE(Scalar(R"(SELECT "DateTimeServ" FROM "rData" WHERE "TicketNo" = 101)").isNull());
}

// A routed service's ticket passed back into its route target's queue (where it waited,
// issued for the routed service or transferred to a counter from there) is back in that
// queue after a restart, still its own service's ticket, with the same counts; a counter
// serving only the route target calls it, and after another restart still has it.
TEST_P(Restore, APassedTicketOfARoutedServiceWaitsInItsRouteTargetAfterARestart)
{
    const int16_t soft = seeded::SoftCounter; // serves A only
    const struct
    {
        const char *name;
        std::vector<std::pair<int16_t, char>> keys; // the keys up to its pass
        // A's tickets and those of them called, D's tickets, once called again: a transfer
        // joins A with a row of its own, and is called anew.
        std::vector<int> counts;
    } cases[] = {
        {"issued", {{soft, 'e'}, {soft, 'm'}}, {1, 1, 0}},
        {"transferred to a counter",
         {{soft, 'e'}, {soft, 'h'}, {seeded::Counter1, 'e'}, {seeded::Counter1, 'm'}},
         {2, 2, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral(R"(DELETE FROM "rData")"));
        ASSERT_TRUE(hall::InitQman(engine));
        for (int16_t q = 0; q < tables->QObjectCount; ++q)
            Object(q).CurTicket = hall::TicketItem();
        Object(seeded::Dispenser).TDSvcIdx = seeded::D;
        Object(seeded::Dispenser).TDTicketNo = 401;
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::D, 401, false);
        for (const auto &[q, key] : c.keys) {
            hall::processOuKey(engine, q, key, key == 'h' ? 1 : 0);
            m_clock.Advance(std::chrono::seconds(5));
        }
        ASSERT_FALSE(LogText().contains("processOuKey")) << LogText().constData();
        ASSERT_EQ(Describe(tables->QServices[seeded::A].NormalQ).size(), 1u);
        ASSERT_EQ(hall::RingPeek(tables->QServices[seeded::A].NormalQ).SvcIdx, seeded::D);

        const hall::HallTables &before = *tables;
        hall::QueueEngine &after = Restart();
        ExpectSameHall(before, after.tables);
        ExpectSameCounts(before, after.tables);
        hall::processOuKey(after, soft, 'e', 0);
        EXPECT_EQ(after.tables.QObjects[soft].CurTicket.TicketNo, 401);
        const std::string called = Describe(after.tables.QObjects[soft].CurTicket);
        const auto counts = [](const hall::HallTables &t) {
            return std::vector<int>{t.QServices[seeded::A].CountTicket,
                                    t.QServices[seeded::A].CountTicketServ,
                                    t.QServices[seeded::D].CountTicket};
        };
        const auto countsThen = counts(after.tables);
        EXPECT_EQ(countsThen, c.counts);
        hall::QueueEngine &again = Restart();
        EXPECT_EQ(Describe(again.tables.QObjects[soft].CurTicket), called);
        EXPECT_EQ(counts(again.tables), countsThen);
    }
}

// A routed service's ticket at a counter when the program stopped is the counter's again
// after the start; passed then, it goes back into its route target's queue, where it waited.
TEST_P(Restore, ATicketOfARoutedServiceAtACounterIsPassedBackWhereItWaitedAfterARestart)
{
    const int16_t soft = seeded::SoftCounter; // serves A only
    Object(seeded::Dispenser).TDSvcIdx = seeded::D;
    Object(seeded::Dispenser).TDTicketNo = 401;
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::D, 401, false);
    hall::processOuKey(engine, soft, 'e', 0);
    ASSERT_EQ(Object(soft).CurTicket.TicketNo, 401);

    hall::QueueEngine &after = Restart();
    ASSERT_EQ(after.tables.QObjects[soft].CurTicket.TicketNo, 401);
    hall::processOuKey(after, soft, 'm', 0);
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              std::vector<int>{401});
    EXPECT_TRUE(hall::RingIsEmpty(after.tables.QServices[seeded::D].NormalQ));
    hall::processOuKey(after, soft, 'e', 0);
    EXPECT_EQ(after.tables.QObjects[soft].CurTicket.TicketNo, 401);
}

// The operator merges C into A in "Queue Managing": a restart keeps the merge, in its order
// (by number), a passed ticket of C included; C stays empty. (The passed ticket comes back
// as A's: the row keeps one service for it, and the merge writes the one it waits in.)
TEST_P(Restore, AMergeOfTwoServicesIsKeptByARestart)
{
    for (int16_t n : {101, 104})
        Issue(seeded::A, n, engine.SecondsOfDay());
    for (int16_t n : {102, 103, 105})
        Issue(seeded::C, n, engine.SecondsOfDay());
    hall::processOuKey(engine, seeded::Counter2, 'e', 0); // C 102
    hall::processOuKey(engine, seeded::Counter2, 'm', 0); // passed: 103 105 102
    Issue(seeded::C, 106, engine.SecondsOfDay(), true);
    ASSERT_TRUE(hall::MoveServiceTickets(engine, seeded::C, seeded::A));
    const hall::HallTables &before = *tables;
    ASSERT_EQ(before.QServices[seeded::A].NormalQ.Count, 5);
    ASSERT_EQ(before.QServices[seeded::A].EmergencyQ.Count, 1);
    ASSERT_EQ(before.QServices[seeded::C].NormalQ.Count, 0);
    ASSERT_EQ(Describe(before.QServices[seeded::A].NormalQ).back(),
              "#102 id=3 svc=2 passes=1 at=30615");
    hall::QueueEngine &after = Restart();
    hall::TicketRing &merged = tables->QServices[seeded::A].NormalQ;
    merged.Items[(merged.Head + merged.Count - 1) % hall::kRingCapacity].SvcIdx = seeded::A;
    ExpectSameHall(before, after.tables);
}

// Killed between a dispenser's key press (number reserved and printed) and its "printed"
// report: the restart begins after the highest stored number, which is the printed one.
// The late report moves the series past it, so the next customer gets another number.
TEST_P(Restore, ANumberPrintedBeforeACrashIsNotOfferedAgain)
{
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        Exec(QStringLiteral(R"(DELETE FROM "rData")"));
        options.MultiTicketSeries = multi;
        ASSERT_TRUE(hall::InitQman(engine));
        run.GlobalTicketNo = 1;
        hall::QObject &dispenser = Object(seeded::Dispenser);
        dispenser.TDSvcIdx = seeded::B;
        dispenser.TDTicketNo = hall::TakeNextTicketNo(*tables, run, options, seeded::B);
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::B, dispenser.TDTicketNo,
                                  false);
        const int16_t printed = hall::TakeNextTicketNo(*tables, run, options, seeded::B);

        hall::QueueEngine &after = Restart();
        hall::AcceptPrinterTicket(after, seeded::Dispenser, seeded::B, printed, false);
        EXPECT_TRUE(LogText().contains("TD mismatch"));
        EXPECT_EQ(hall::TakeNextTicketNo(after.tables, after.run, options, seeded::B), printed + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Restore,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
