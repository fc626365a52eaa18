// Tickets whose new row the database refused for good stay part of the day: a start reads
// the refused work's file, the day's such tickets wait in their queues (not stored) until
// they are called, their numbers are not issued again, and their later events are set
// aside with them, never stored on another ticket's row. On both engines, which refuse the
// row alike.
#include "engine/db/database.h"
#include "engine/journal/pendingview.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/refusedwork.h"
#include "engine/journal/workjournal.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/queue/ticketring.h"
#include "tests/engine/qman/enginefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace seeded = hall::test::seeded;

namespace {

using Numbers = std::vector<int>;
using Kind = hall::TicketEvent::Kind;

constexpr int32_t kC = 3; // q_Id of the seeded service C

class SetAside : public hall::test::EngineFixture
{
protected:
    // Number 7 was called today from no queue (a row of Flags 2, which numbers nothing), and
    // a rule someone added to the tables allows one row of that number: the database refuses
    // the row of the next ticket 7 for good, on either engine.
    void RefuseASecondSeven()
    {
        AddRow(1000, 7, kC, 0, 2, false, "", 1, QTime(8, 0));
        Exec(QStringLiteral(
            R"(CREATE UNIQUE INDEX "OneSeven" ON "rData" ("TicketNo") WHERE "TicketNo" = 7)"));
    }
    // A rule refuses a second No. 7: one set aside today, one 2 s after `dayEnd`, which the
    // clock then shows; no renew yet.
    void SetAsideASevenEachSideOf(const QDateTime &dayEnd)
    {
        RefuseASecondSeven();
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        IssueIn(engine, seeded::A, 7);
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        m_clock.SetNow(dayEnd.addSecs(2));
        IssueIn(engine, seeded::A, 7);
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        ASSERT_EQ(SetAsideFile().size(), 2U);
    }
    // No. 5, 7 and 6 issued in A while a rule refuses a second No. 7: No. 7 is set aside, and
    // the set-aside file holds it twice (set aside again by a start whose journal still held
    // it). The run's writer is stopped.
    void SetAsideASevenTwice()
    {
        RefuseASecondSeven();
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        for (const int16_t n : {5, 7, 6})
            IssueIn(engine, seeded::A, n);
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        m_db.Pending().StopWriter();
        QByteArray error;
        ASSERT_TRUE(hall::WorkJournal(SetAsidePath()).Append(SetAsideFile(), error))
            << error.constData();
        ASSERT_EQ(SetAsideFile().size(), 2U);
    }
    void IssueIn(hall::QueueEngine &e, int16_t s, int16_t n)
    {
        hall::QObject &dispenser = e.tables.QObjects[seeded::Dispenser];
        dispenser.TDSvcIdx = s;
        dispenser.TDTicketNo = n;
        hall::AcceptPrinterTicket(e, seeded::Dispenser, s, n, false);
        m_clock.Advance(std::chrono::seconds(7));
    }
    int16_t Call(hall::QueueEngine &e)
    {
        const int16_t shown = hall::processOuKey(e, seeded::Counter1, 'e', 0).TicketNo;
        m_clock.Advance(std::chrono::seconds(5));
        return shown;
    }
    std::vector<hall::TicketEvent> SetAsideFile() const
    {
        return hall::WorkJournal(JournalPath() + QLatin1String(hall::kRefusedSuffix)).Load();
    }
    // The program started again on this database: `again` opened and its journal read, the
    // hall restored.
    hall::QueueEngine &StartAgain(hall::Database &again)
    {
        hall::SqlLogin login = GoodLogin();
        EXPECT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
        EXPECT_TRUE(again.Pending().UseJournal(JournalPath()));
        return Restart(again);
    }
    // After a System Reset: No. 1 issued, then a start waits it alone, counted alone, and
    // numbers on from 2.
    void ExpectTheResetsTicketAloneAfterAStart()
    {
        m_clock.Advance(std::chrono::seconds(3));
        IssueIn(engine, seeded::A, 1);
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        m_db.Pending().StopWriter();
        hall::Database again(m_dir.Path(), m_clock);
        hall::QueueEngine &after = StartAgain(again);
        EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ), (Numbers{1}));
        EXPECT_EQ(after.tables.QServices[seeded::A].IssuedCount, 1);
        EXPECT_EQ(restartedRun.GlobalTicketNo, 2);
        restarted.reset();
        again.CloseDatabase();
    }
    // A rule someone added allows one row of No. 1: a row of the day's No. 1 called from no
    // queue (Flags 2) is there, so the database refuses the row of the next ticket 1.
    void RefuseASecondOne()
    {
        Exec(QStringLiteral(
            R"(CREATE UNIQUE INDEX "OneOne" ON "rData" ("TicketNo") WHERE "TicketNo" = 1)"));
        AddRow(1000, 1, kC, 0, 2, false, "", 1, m_clock.Now().time());
    }
    // The day ended by `endTheDay` (recorded and stored), the clock then stepped back two
    // minutes: the new day's No. 1, set aside, waits in the running hall's queue, stamped
    // before the day's end (with `startBetween`, in the run of a start after the day's end).
    // A start gives it back where it waited and numbers on from 2.
    void ExpectTheSteppedBackTicketAfterAStart(const std::function<void()> &endTheDay,
                                               bool startBetween = false)
    {
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        const QDateTime ended = m_clock.Now();
        endTheDay();
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        std::optional<hall::Database> between;
        hall::Database *db = &m_db;
        hall::QueueEngine *running = &engine;
        if (startBetween) {
            m_db.Pending().StopWriter();
            db = &between.emplace(m_dir.Path(), m_clock);
            running = &StartAgain(*db);
        }
        RefuseASecondOne();
        m_clock.SetNow(ended.addSecs(-120));
        IssueIn(*running, seeded::A, 1);
        ASSERT_TRUE(AllStored(*db)) << LogText().constData();
        const std::vector<hall::TicketEvent> aside = SetAsideFile();
        ASSERT_EQ(aside.size(), 1U) << LogText().constData();
        ASSERT_LT(aside[0].when, ended);
        ASSERT_EQ(hall::test::RingNumbers(running->tables.QServices[seeded::A].NormalQ),
                  (Numbers{1}));
        db->Pending().StopWriter();

        hall::Database again(m_dir.Path(), m_clock);
        hall::QueueEngine &after = StartAgain(again);
        EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ), (Numbers{1}));
        EXPECT_EQ(after.tables.QServices[seeded::A].IssuedCount, 1);
        EXPECT_EQ(restartedRun.GlobalTicketNo, 2);
        restarted.reset();
        again.CloseDatabase();
        if (between)
            between->CloseDatabase();
    }
    bool MoveEnded(hall::Database &db)
    {
        return QTest::qWaitFor([&db] { return !db.Pending().MovingSetAside(); }, 20000);
    }
    QString SetAsidePath() const { return JournalPath() + QLatin1String(hall::kRefusedSuffix); }
    QString DayFile(const QDate &day) const
    {
        return SetAsidePath() + QLatin1Char('.') + day.toString(QStringLiteral("yyyy-MM-dd"));
    }
    // A new ticket of `when` (its placeholder `ticket`) and its call, as the set-aside file
    // holds them, under work key `key` from number `seq` on.
    static std::vector<hall::TicketEvent> SetAsideTicket(const QDateTime &when, int32_t ticket,
                                                         int16_t number, int64_t key, int32_t seq)
    {
        hall::TicketEvent add;
        add.kind = Kind::AddTicket;
        add.when = when;
        add.ticket = ticket;
        add.ticketNo = number;
        add.serviceId = 1;
        add.text = ";01";
        add.workKey = key;
        add.workSeq = seq;
        hall::TicketEvent call = add;
        call.kind = Kind::Announced;
        call.when = when.addSecs(30);
        call.counterId = 5;
        call.workSeq = seq + 1;
        return {add, call};
    }
    static void Write(const QString &path, const std::vector<hall::TicketEvent> &events)
    {
        QByteArray error;
        ASSERT_TRUE(hall::WorkJournal(path).Rewrite(events, error)) << error.constData();
    }
    int CalledRows()
    {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "Announced" <> 0)"))
            .toInt();
    }
};

} // namespace

// No. 7 of service A, issued between 5 and 6, is set aside while the hall runs; after a start
// it waits in A's queue where it waited, between 5 and 6 (not behind every stored ticket),
// marked as not stored, counted as the running hall counted it, and the next number is 8,
// not 7 again. Called after the start, its call is set aside with it and
// changes no row; a ticket issued after the start is stored and waits; and the next start

// A set-aside file that holds a ticket twice (set aside again by a start whose journal still
// held it): the ticket waits once, counted once.
TEST_P(SetAside, ATicketTheFileHoldsTwiceWaitsOnce)
{
    ASSERT_NO_FATAL_FAILURE(SetAsideASevenTwice());
    const hall::QService running = Service(seeded::A);

    hall::Database again(m_dir.Path(), m_clock);
    hall::QueueEngine &after = StartAgain(again);
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (Numbers{5, 7, 6}));
    EXPECT_EQ(after.tables.QServices[seeded::A].IssuedCount, running.IssuedCount);
    EXPECT_EQ(after.tables.QServices[seeded::A].CountTicket, running.CountTicket);
}

// brings back that ticket alone.
TEST_P(SetAside, ASetAsideTicketWaitsAfterAStartAndItsNumberIsNotIssuedAgain)
{
    RefuseASecondSeven();
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    for (const int16_t n : {5, 7, 6})
        IssueIn(engine, seeded::A, n);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    ASSERT_EQ(LogLines("the database refuses AddTicket of ticket 7 of service 1"), 1)
        << LogText().constData();
    const hall::QService running = Service(seeded::A);
    ASSERT_EQ(hall::test::RingNumbers(running.NormalQ), (Numbers{5, 7, 6}));
    m_db.Pending().StopWriter();

    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    ASSERT_TRUE(again.Pending().UseJournal(JournalPath()));
    hall::QueueEngine &after = Restart(again);
    EXPECT_EQ(restartedRun.GlobalTicketNo, 8);
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "a series a service" : "one series");
        options.MultiTicketSeries = multi;
        EXPECT_EQ(hall::PeekNextTicketNo(after.tables, restartedRun, options, seeded::A), 8);
    }
    options.MultiTicketSeries = false;
    const hall::TicketRing &queue = after.tables.QServices[seeded::A].NormalQ;
    EXPECT_EQ(hall::test::RingNumbers(queue), (Numbers{5, 7, 6}));
    ASSERT_EQ(queue.Count, 3);
    EXPECT_LT(queue.Items[(queue.Head + 1) % hall::kRingCapacity].TicketDBID, 0)
        << "not marked as not stored";
    EXPECT_EQ(after.tables.QServices[seeded::A].IssuedCount, running.IssuedCount);
    EXPECT_EQ(after.tables.QServices[seeded::A].CountTicket, running.CountTicket);
    EXPECT_EQ(again.Pending().SetAsideUnacknowledged(), 1);

    EXPECT_EQ(Call(after), 5);
    EXPECT_EQ(Call(after), 7);
    EXPECT_EQ(Call(after), 6);
    IssueIn(after, seeded::A, restartedRun.GlobalTicketNo);
    ASSERT_TRUE(AllStored(again)) << LogText().constData();
    EXPECT_EQ(CalledRows(), 3) << "1000, 5 and 6; no other row called";
    EXPECT_EQ(TicketRows(), 4);
    const std::vector<hall::TicketEvent> aside = SetAsideFile();
    ASSERT_GE(aside.size(), 2U);
    EXPECT_EQ(aside[0].kind, Kind::AddTicket);
    EXPECT_EQ(aside[1].kind, Kind::Announced);
    EXPECT_EQ(aside[1].ticket, aside[0].ticket);
    again.Pending().StopWriter();

    hall::Database third(m_dir.Path(), m_clock);
    ASSERT_TRUE(third.OpenDatabase(login, nullptr)) << LogText().constData();
    ASSERT_TRUE(third.Pending().UseJournal(JournalPath()));
    hall::QueueEngine &last = Restart(third);
    EXPECT_EQ(hall::test::RingNumbers(last.tables.QServices[seeded::A].NormalQ), (Numbers{8}));
    EXPECT_EQ(restartedRun.GlobalTicketNo, 9);
    restarted.reset();
    third.CloseDatabase();
    again.CloseDatabase();
}

// No. 7 set aside twice in the file (a start set it aside again) and called: a start finds its
// counter holding none, as for any ticket without a row. Once the rule goes, the writer's try
// stores it with its call; a start after that gives it back nowhere, neither at its counter
// nor waiting in its queue.
TEST_P(SetAside, ACalledTicketStoredAfterItsCounterLetItGoDoesNotComeBack)
{
    ASSERT_NO_FATAL_FAILURE(SetAsideASevenTwice());

    hall::Database again(m_dir.Path(), m_clock);
    hall::QueueEngine &after = StartAgain(again);
    EXPECT_EQ(Call(after), 5);
    EXPECT_EQ(Call(after), 7);
    ASSERT_TRUE(AllStored(again)) << LogText().constData();
    again.Pending().StopWriter();

    hall::Database third(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(third.OpenDatabase(login, nullptr)) << LogText().constData();
    third.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later);
    hall::QueueEngine &dropped = Restart(third);
    EXPECT_EQ(dropped.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);
    EXPECT_EQ(hall::test::RingNumbers(dropped.tables.QServices[seeded::A].NormalQ), (Numbers{6}));
    const size_t aside = SetAsideFile().size();
    ASSERT_EQ(aside, 3U) << "No. 7 twice and its call";
    Exec(QStringLiteral(R"(DROP INDEX "OneSeven")"));
    // The writer starts with a try of the day's set-aside work.
    third.Pending().ResumeWriter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideFile().size() < aside; }, 20000))
        << LogText().constData();
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "TicketNo" = 7)")).toInt(), 2)
        << "1000 and the stored No. 7";
    third.Pending().StopWriter();

    hall::Database fourth(m_dir.Path(), m_clock);
    hall::QueueEngine &last = StartAgain(fourth);
    EXPECT_EQ(last.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);
    EXPECT_EQ(hall::test::RingNumbers(last.tables.QServices[seeded::A].NormalQ), (Numbers{6}));
    restarted.reset();
    fourth.CloseDatabase();
    third.CloseDatabase();
    again.CloseDatabase();
}

// A System Reset after a ticket was set aside takes it with the day's other tickets: a start
// gives back only what was issued after the reset, and numbers after that alone.
TEST_P(SetAside, ASystemResetEndsTheSetAsideTicketsOfItsDayToo)
{
    RefuseASecondSeven();
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    IssueIn(engine, seeded::A, 5);
    IssueIn(engine, seeded::A, 7);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    ASSERT_EQ(SetAsideFile().size(), 1U);
    ASSERT_TRUE(hall::RecordClearTickets(engine));
    ExpectTheResetsTicketAloneAfterAStart();
}

// A ticket issued before a System Reset whose refusal the hall hears of only after the reset
// was recorded (the writer's report came while the reset's batch was open): set aside after
// the reset, it is gone with its day all the same, and a start numbers after the reset's
// tickets alone.
TEST_P(SetAside, ATicketSetAsideAfterTheSystemResetThatFollowedItIsGoneWithItsDay)
{
    RefuseASecondSeven();
    hall::PendingWork &pending = m_db.Pending();
    ASSERT_TRUE(pending.UseJournal(JournalPath()));
    IssueIn(engine, seeded::A, 5);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    IssueIn(engine, seeded::A, 7);
    pending.Begin();
    ASSERT_TRUE(QTest::qWaitFor([&pending] { return pending.HeldReports() > 0; }, 20000));
    EXPECT_TRUE(SetAsideFile().empty());
    ASSERT_TRUE(hall::RecordClearTickets(engine));
    std::vector<std::pair<int32_t, int32_t>> written;
    pending.End(written);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    ASSERT_EQ(SetAsideFile().size(), 1U);
    ExpectTheResetsTicketAloneAfterAStart();
}

// A folder where the set-aside file goes: the refused ticket's work stays in the journal
// (the status bar says why), its ticket waits in its queue after a start and its number is
// not given again; once the file can be written, the work goes there and leaves the journal.
TEST_P(SetAside, WorkTheSetAsideFileCannotTakeStaysInTheJournalAndItsTicketWaits)
{
    RefuseASecondSeven();
    const QString file = JournalPath() + QLatin1String(hall::kRefusedSuffix);
    ASSERT_TRUE(QDir().mkpath(file));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    for (const int16_t n : {5, 7, 6})
        IssueIn(engine, seeded::A, n);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(m_db.Pending().SetAsideHeld(), 1);
    EXPECT_EQ(LogLines("the journal keeps it"), 1) << LogText().constData();
    const auto journalSeven = [this] {
        int sevens = 0;
        for (const hall::TicketEvent &e : hall::WorkJournal(JournalPath()).Load())
            sevens += e.kind == Kind::AddTicket && e.ticketNo == 7 ? 1 : 0;
        return sevens;
    };
    EXPECT_EQ(journalSeven(), 1);
    m_db.Pending().StopWriter();

    hall::Database again(m_dir.Path(), m_clock);
    hall::QueueEngine &after = StartAgain(again);
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (Numbers{5, 7, 6}));
    EXPECT_EQ(restartedRun.GlobalTicketNo, 8);
    EXPECT_EQ(again.Pending().SetAsideHeld(), 1);
    EXPECT_EQ(journalSeven(), 1);

    ASSERT_TRUE(QDir(file).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([&again] { return again.Pending().SetAsideHeld() == 0; }, 20000));
    const std::vector<hall::TicketEvent> aside = SetAsideFile();
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(aside[0].ticketNo, 7);
    EXPECT_EQ(journalSeven(), 0);
    EXPECT_EQ(again.Pending().SetAsideUnacknowledged(), 1);
    restarted.reset();
    again.CloseDatabase();
}

// The renew moves the work set aside for the tickets of the day it ends to a file of that
// day, named in the log; the set-aside file a start reads keeps the tickets issued since the
// day's end, still unacknowledged.
TEST_P(SetAside, TheRenewMovesTheEndedDaysSetAsideWorkToAFileOfItsDay)
{
    const QDate day = m_clock.Today();
    const QDateTime dayEnd(day.addDays(1), QTime(6, 30));
    ASSERT_NO_FATAL_FAILURE(SetAsideASevenEachSideOf(dayEnd));
    ASSERT_EQ(m_db.Pending().SetAsideUnacknowledged(), 2);

    ASSERT_TRUE(hall::RecordRenew(engine, dayEnd));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    ASSERT_TRUE(MoveEnded(m_db));
    EXPECT_FALSE(QFileInfo::exists(SetAsidePath() + QLatin1String(hall::kSetAsideMovingSuffix)));
    const std::vector<hall::TicketEvent> today = SetAsideFile();
    ASSERT_EQ(today.size(), 1U);
    EXPECT_EQ(today[0].when, dayEnd.addSecs(2));
    const QString dayFile = JournalPath() + QLatin1String(hall::kRefusedSuffix) + QLatin1Char('.') +
                            day.toString(QStringLiteral("yyyy-MM-dd"));
    const std::vector<hall::TicketEvent> ended = hall::WorkJournal(dayFile).Load();
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_EQ(ended[0].kind, Kind::AddTicket);
    EXPECT_EQ(ended[0].ticketNo, 7);
    EXPECT_LT(ended[0].when, dayEnd);
    EXPECT_EQ(LogLines(QFile::encodeName(dayFile).constData()), 1) << LogText().constData();
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 1);
}

// The clock stepped back two minutes after the renew (the day ended at 06:30, No. 1 stamped
// 06:28): the set-aside ticket was kept after the renew, so it is the new day's.
TEST_P(SetAside, ATicketSetAsideAfterTheRenewUnderAClockSteppedBackWaitsAfterAStart)
{
    const QDateTime dayEnd(m_clock.Today().addDays(1), QTime(6, 30));
    m_clock.SetNow(dayEnd.addSecs(10));
    ExpectTheSteppedBackTicketAfterAStart([&] { ASSERT_TRUE(hall::RecordRenew(engine, dayEnd)); });
}

// The same in the run of a start after the renew: that run's work is after the renew too.
TEST_P(SetAside, ATicketSetAsideInARunAfterTheRenewUnderAClockSteppedBackWaitsAfterAStart)
{
    const QDateTime dayEnd(m_clock.Today().addDays(1), QTime(6, 30));
    m_clock.SetNow(dayEnd.addSecs(10));
    ExpectTheSteppedBackTicketAfterAStart([&] { ASSERT_TRUE(hall::RecordRenew(engine, dayEnd)); },
                                          true);
}

// The same after a System Reset: the ticket set aside after the reset's clear stays, whatever
// its time says.
TEST_P(SetAside, ATicketSetAsideAfterTheSystemResetUnderAClockSteppedBackWaitsAfterAStart)
{
    m_clock.SetNow(QDateTime(m_clock.Today(), QTime(11, 0)));
    ExpectTheSteppedBackTicketAfterAStart([&] { ASSERT_TRUE(hall::RecordClearTickets(engine)); });
}

// A move of the renew that cannot write its day's file (a folder of that name) leaves the
// work where it was: a start reads all of it (the day's ticket waits), and the next renew's
// move, once the file can be written, moves the earlier day's work there once.
TEST_P(SetAside, AFailedMoveOfTheRenewLosesNothing)
{
    const QDate day = m_clock.Today();
    const QDateTime dayEnd(day.addDays(1), QTime(6, 30));
    ASSERT_NO_FATAL_FAILURE(SetAsideASevenEachSideOf(dayEnd));
    ASSERT_TRUE(QDir().mkpath(DayFile(day)));

    ASSERT_TRUE(hall::RecordRenew(engine, dayEnd));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    ASSERT_TRUE(MoveEnded(m_db));
    EXPECT_EQ(LogLines("cannot be moved to"), 1) << LogText().constData();
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 2);
    m_db.Pending().StopWriter();
    {
        hall::Database again(m_dir.Path(), m_clock);
        hall::QueueEngine &after = StartAgain(again);
        EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ), (Numbers{7}));
        EXPECT_EQ(again.Pending().SetAsideEvents().size(), 2U);
        ASSERT_TRUE(MoveEnded(again));
        ASSERT_TRUE(QDir(DayFile(day)).removeRecursively());
        m_clock.SetNow(dayEnd.addDays(1));
        ASSERT_TRUE(hall::RecordRenew(*restarted, dayEnd.addDays(1)));
        ASSERT_TRUE(AllStored(again)) << LogText().constData();
        ASSERT_TRUE(MoveEnded(again));
        EXPECT_EQ(again.Pending().SetAsideEvents().size(), 0U);
        restarted.reset();
        again.CloseDatabase();
    }
    const std::vector<hall::TicketEvent> ended = hall::WorkJournal(DayFile(day)).Load();
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_LT(ended[0].when, dayEnd);
    const std::vector<hall::TicketEvent> next = hall::WorkJournal(DayFile(day.addDays(1))).Load();
    ASSERT_EQ(next.size(), 1U);
    EXPECT_EQ(next[0].when, dayEnd.addSecs(2));
    EXPECT_TRUE(SetAsideFile().empty());
    EXPECT_FALSE(QFileInfo::exists(SetAsidePath() + QLatin1String(hall::kSetAsideMovingSuffix)));
}

// What a kill leaves at each step of the renew's move: a start reads every event once (the
// day's ticket waits), and the move it ends writes each earlier one to its day's file once,
// and none set aside after the renew, whatever its time.
TEST_P(SetAside, AStartAfterAMoveCutOffLosesAndDoublesNothing)
{
    const QDate day = m_clock.Today();
    const QDateTime dayEnd(day, QTime(6, 30));
    m_clock.SetNow(dayEnd.addSecs(3600));
    const std::vector<hall::TicketEvent> earlier =
        SetAsideTicket(dayEnd.addSecs(-7200), -5, 5, 77, 1);
    // Not called: it waits.
    const std::vector<hall::TicketEvent> today = {
        SetAsideTicket(dayEnd.addSecs(600), -6, 6, 77, 3)[0]};
    // Set aside after the renew under a clock stepped back: the new day's all the same.
    const std::vector<hall::TicketEvent> since = SetAsideTicket(dayEnd.addSecs(-60), -7, 7, 77, 5);
    std::vector<hall::TicketEvent> all = earlier;
    all.insert(all.end(), today.begin(), today.end());
    std::vector<hall::TicketEvent> after = today;
    after.insert(after.end(), since.begin(), since.end());
    const QString aside = SetAsidePath() + QLatin1String(hall::kSetAsideMovingSuffix);
    // A rule allows one row of each of these numbers, and the day has one (called from no
    // queue): the writer's start tries the set-aside tickets again and leaves them aside.
    for (const int16_t n : {5, 6, 7})
        AddRow(1000 + n, n, kC, 0, 2, false, "", 1, QTime(7, 0));
    Exec(QStringLiteral(R"(CREATE UNIQUE INDEX "OneEach" ON "rData" ("TicketNo") )"
                        R"(WHERE "TicketNo" IN (5, 6, 7))"));
    struct Cut
    {
        const char *step;
        std::vector<hall::TicketEvent> aside, file, dayFile;
    };
    const std::vector<hall::TicketEvent> none;
    // The day's file torn in the middle of its append is written whole by the next move.
    const Cut cuts[] = {
        {"renamed aside", all, since, none},
        {"the day's file written", all, since, earlier},
        {"the day's file half written", all, since, {earlier[0]}},
        {"the file aside written anew", today, since, earlier},
        {"put back in front of the file", today, after, earlier},
    };
    for (const Cut &cut : cuts) {
        SCOPED_TRACE(cut.step);
        QFile::remove(aside);
        QFile::remove(SetAsidePath());
        QFile::remove(DayFile(day));
        QFile::remove(SetAsidePath() + QLatin1String(hall::kSetAsideStateSuffix));
        Write(aside, cut.aside);
        Write(SetAsidePath(), cut.file);
        if (!cut.dayFile.empty())
            Write(DayFile(day), cut.dayFile);
        QByteArray state = "0\n\n" + dayEnd.toString(Qt::ISODateWithMs).toLatin1() + " 77:3\n\n";
        QFile stateFile(SetAsidePath() + QLatin1String(hall::kSetAsideStateSuffix));
        ASSERT_TRUE(stateFile.open(QIODevice::WriteOnly));
        stateFile.write(state);
        stateFile.close();

        hall::Database again(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
        ASSERT_TRUE(again.Pending().UseJournal(JournalPath()));
        ASSERT_TRUE(MoveEnded(again));
        hall::QueueEngine &started = Restart(again);
        EXPECT_EQ(hall::test::RingNumbers(started.tables.QServices[seeded::A].NormalQ),
                  (Numbers{6}));
        EXPECT_EQ(restartedRun.GlobalTicketNo, 8);
        EXPECT_EQ(again.Pending().SetAsideEvents(), after);
        EXPECT_EQ(again.Pending().SetAsideUnacknowledged(), 3);
        EXPECT_EQ(SetAsideFile(), after);
        EXPECT_FALSE(QFileInfo::exists(aside));
        EXPECT_EQ(hall::WorkJournal(DayFile(day)).Load(), earlier);
        restarted.reset();
        again.CloseDatabase();
    }
}

// A renew waits for the database (it refuses the day's archive) and two tickets of the new
// day were set aside: the writer's verdict took their new rows to the set-aside file, and the
// journal holds the call and finish of the first (what a kill leaves when the verdict came
// after them). A start builds the new day with both: the first counted as issued, called and
// served at its counter, the second waiting in its queue, and neither number issued again.
TEST_P(SetAside, ASetAsideTicketOfTheDayAWaitingRenewBeganStaysWithItsCountsAfterAStart)
{
    const QDateTime dayEnd(m_clock.Today(), QTime(6, 30));
    m_clock.SetNow(dayEnd.addSecs(-600));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    IssueIn(engine, seeded::A, 1);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    const int32_t service = Service(seeded::A).q_Id;
    Exec(QStringLiteral(R"(INSERT INTO "qData" ("ID", "TicketNo", "ServiceId", "DateTime")
                           VALUES (9000, 1, ?, ?))"),
         {service, dayEnd.addDays(-2)});
    Exec(QStringLiteral(
        R"(CREATE UNIQUE INDEX "OneArchivedANumber" ON "qData" ("ServiceId", "TicketNo"))"));
    m_clock.SetNow(dayEnd.addSecs(5));
    ASSERT_TRUE(hall::RecordRenew(engine, dayEnd));
    EXPECT_TRUE(Stalled(m_db));
    ASSERT_TRUE(m_db.Pending().StopWriter());

    std::vector<hall::TicketEvent> served = SetAsideTicket(dayEnd.addSecs(600), -5, 5, 0, 0);
    std::vector<hall::TicketEvent> waits = SetAsideTicket(dayEnd.addSecs(700), -6, 6, 0, 0);
    const int32_t counter = engine.tables.QObjects[seeded::Counter1].d_id;
    for (hall::TicketEvent *e : {&served[0], &served[1], &waits[0]}) {
        e->serviceId = service;
        e->counterId = e->kind == Kind::Announced ? counter : 0;
        e->workKey = 0;
        e->workSeq = 0;
    }
    served[1].value = 1;
    hall::TicketEvent finish = served[1];
    finish.kind = Kind::Finish;
    finish.when = served[1].when.addSecs(60);
    finish.value = 1;
    Write(SetAsidePath(), {served[0], waits[0]});
    QByteArray error;
    ASSERT_TRUE(hall::WorkJournal(JournalPath()).Append({served[1], finish}, error))
        << error.constData();
    m_clock.SetNow(dayEnd.addSecs(3600));

    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    again.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later);
    ASSERT_TRUE(hall::WaitingRenew(again.Pending()).isValid());
    hall::QueueEngine &after = StartProgram(again);
    const hall::QService &a = after.tables.QServices[seeded::A];
    EXPECT_EQ(hall::test::RingNumbers(a.NormalQ), (Numbers{6}));
    EXPECT_EQ(a.IssuedCount, 2);
    EXPECT_EQ(a.CountTicket, 2);
    EXPECT_EQ(a.CountTicketServ, 1);
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CountServed, 1);
    EXPECT_EQ(restartedRun.GlobalTicketNo, 7);
    restarted.reset();
    again.CloseDatabase();
}

INSTANTIATE_TEST_SUITE_P(Engines, SetAside,
                         ::testing::Values(hall::test::Engine::Sqlite,
                                           hall::test::Engine::Postgresql),
                         hall::test::EngineName);
