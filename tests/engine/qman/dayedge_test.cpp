// The day's edge at a start, on both engines: what a renew recorded (the moment its day ended
// and the rows stored before it) decides what belongs to the day, never the clock or the
// configuration of the start; the start's own changes to the ticket tables go in the order of
// the ticket work; a hall off since before yesterday's ResetAt starts the day that ended there.
#include "engine/db/loaders.h"
#include "engine/db/queueplaces.h"
#include "engine/journal/pendingview.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/ticketstore.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/renew.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/runstate.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/inifile.h"
#include "tests/engine/qman/enginefixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace seeded = hall::test::seeded;
using hall::test::Engine;

namespace {

class DayEdge : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_today = m_clock.Today();
        options.ResetAt = "063000";
        ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
        ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today().addDays(-1)));
    }
    void TearDown() override
    {
        ReleaseTheStore();
        EngineFixture::TearDown();
    }

    // The clock at `time` of today (the fixture's day) or `days` from it.
    void At(QTime time, int days = 0) { m_clock.SetNow(QDateTime(m_today.addDays(days), time)); }
    // The next number of service `s` printed by the dispenser that reserved it; the number.
    int Print(hall::QueueEngine &e, int16_t s)
    {
        const int16_t n = hall::TakeNextTicketNo(e.tables, e.run, e.options, s);
        e.tables.QObjects[seeded::Dispenser].TDSvcIdx = s;
        e.tables.QObjects[seeded::Dispenser].TDTicketNo = n;
        hall::AcceptPrinterTicket(e, seeded::Dispenser, s, n, false);
        return n;
    }
    int Count(const char *table, const char *where = "1 = 1")
    {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "%1" WHERE %2)")
                          .arg(QLatin1String(table), QLatin1String(where)))
            .toInt();
    }
    // Every (service, number) that stands more than once in rData.
    int Twice()
    {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM (SELECT "ServiceId", "TicketNo"
                                        FROM "rData" GROUP BY "ServiceId", "TicketNo"
                                        HAVING COUNT(*) > 1) AS twice)"))
            .toInt();
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        QSqlQuery q(m_db.Connection());
        q.exec(QStringLiteral(
            R"(SELECT "ID", "ServiceId", "TicketNo", "DateTime" FROM "rData" ORDER BY "ID")"));
        while (q.next())
            rows.push_back(q.value(0).toString().toStdString() + " " +
                           q.value(1).toString().toStdString() + " " +
                           q.value(2).toString().toStdString() + " " +
                           q.value(3).toString().toStdString());
        return rows;
    }
    // The start routine's steps on a fresh engine over the test's database: the renew check,
    // the move of earlier days' rows, the hall's load and each counter's current ticket.
    hall::QueueEngine &Start()
    {
        hall::QueueEngine &after = Restart(m_db);
        hall::CheckRenew(after, corsys, true, {});
        EXPECT_TRUE(hall::ArchiveEarlierDays(after)) << LogText().constData();
        int16_t next = 0;
        QByteArray why;
        EXPECT_EQ(hall::LoadHall(after, next, why), hall::HallLoad::Loaded) << why.constData();
        restartedRun.GlobalTicketNo = next;
        for (int16_t q = 0; q < after.tables.QObjectCount; ++q) {
            hall::QObject &o = after.tables.QObjects[q];
            if (o.d_Type == hall::DeviceType::BusCounter ||
                o.d_Type == hall::DeviceType::NetCounter)
                o.CurTicket = hall::RestoreCounterTicket(after, o.d_id);
        }
        return after;
    }

    // From now on the ticket store's work waits (PostgreSQL: another session holds the
    // store's lock; SQLite: rData refuses writes for the moment), until ReleaseTheStore.
    void HoldTheStore()
    {
        m_held = true;
        if (GetParam() == Engine::Sqlite) {
            RefuseTicketWrites();
            return;
        }
        QSqlDatabase holder = hall::AddConnection(m_db.Settings(), Holder());
        ASSERT_TRUE(holder.open()) << holder.lastError().text().toStdString();
        QSqlQuery query(holder);
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN")));
        query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        query.addBindValue(qlonglong(hall::kTicketStoreLock));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    void ReleaseTheStore()
    {
        if (!m_held)
            return;
        m_held = false;
        if (GetParam() == Engine::Sqlite) {
            LetTicketWritesThrough();
            return;
        }
        {
            QSqlDatabase holder = QSqlDatabase::database(Holder());
            QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(Holder());
    }
    static QString Holder() { return QStringLiteral("hall-test-day-edge-holder"); }

    // How the day's renew met the clock and the configuration, and when the start came.
    struct Moved
    {
        QTime oldDay;       // a ticket of the day the renew ends
        QTime renewAt;      // the clock at the renew's check
        QTime first;        // the new day's two tickets and the call of the first, after it
        QTime second;       // (the clock as it says then)
        QByteArray resetAt; // ResetAt from then on
        QTime startAt;
    };
    void RenewThenStart(const Moved &m);
    void SteppedBackUnderAWaitingRenew(QTime back);
    // From where the store refuses the ticket work (it waits, journalled, and what follows
    // waits behind it), around a day begun under a clock a day fast: from that clock's tickets
    // on, from the call of one (the verdict of the wrong clock waits behind it), from the
    // day's last ticket on (issued before ResetAt, the hall then switched off), or from the
    // renew that ends the day on.
    enum class WaitsFrom { Nothing, TheFastTickets, TheCall, TheDaysLastTicket, TheRenew };
    // How and when that day ends.
    struct FastDay
    {
        bool startBefore = false; // a start between the clock put right and the renew
        QTime renewAt{6, 30, 5};  // the clock at the renew's check, the next day
        bool atAStart = false;    // the hall off across ResetAt: the next start renews
        WaitsFrom waits = WaitsFrom::Nothing;
    };
    void FastTicketsThenTheRenew(const FastDay &c);
    void KilledAfterAWrongClockWasNoticed(QTime startAt, bool stored);
    // How far ahead the clock ran when the renew ran (its moment today at 06:40, ten minutes
    // past ResetAt), and whether the hall was off when it was put right.
    struct Ahead
    {
        std::chrono::minutes ahead;
        bool atAStart = false;
    };
    void RenewedAheadThenPutRight(const Ahead &c);

    hall::IniFile corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    QDate m_today;
    bool m_held = false;
};

void DayEdge::RenewThenStart(const Moved &m)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(m.oldDay);
    Print(engine, seeded::A);
    ASSERT_TRUE(AllStored(m_db));
    At(m.renewAt);
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    ASSERT_TRUE(AllStored(m_db));
    At(m.first);
    const int first = Print(engine, seeded::A);
    At(m.second);
    const int second = Print(engine, seeded::A);
    EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, first);
    ASSERT_TRUE(AllStored(m_db));
    options.ResetAt = m.resetAt;
    At(m.startAt);

    hall::QueueEngine &after = Start();
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("qData"), 1);
    EXPECT_EQ(Count("rData"), 2);
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{second}));
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, first);
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, second + 1);
    Print(after, seeded::A);
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Twice(), 0);
    EXPECT_EQ(LogText().count("Try to renew on"), 1);
    EXPECT_EQ(LogText().count("tickets of earlier days"), 0) << LogText().constData();
}

// The store refuses the ticket work across ResetAt (the writer's commits fail: it retries, as
// behind another session's lock), so the renew's archive waits; the clock stepped back to
// `back` after the renew; tickets issued and one called; the program killed and started
// while the store still refuses. What the journal holds after the renew is the new day's,
// whatever its time: in its queues, at its counter, in its counts and its series.
void DayEdge::SteppedBackUnderAWaitingRenew(QTime back)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(6, 0));
    Print(engine, seeded::A);
    Print(engine, seeded::A);
    ASSERT_TRUE(AllStored(m_db));
    RefuseTicketWrites();
    // A ticket the store refuses before ResetAt: the renew waits behind it.
    At(QTime(6, 29));
    Print(engine, seeded::A);
    At(QTime(6, 30, 5));
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    At(back);
    std::vector<int> given;
    for (int i = 0; i < 4; ++i)
        given.push_back(Print(engine, seeded::A));
    EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, given[0]);
    ASSERT_TRUE(hall::WaitingRenew(m_db.Pending()).isValid());
    ASSERT_TRUE(m_db.Pending().StopWriter());
    At(back.addSecs(60));

    hall::QueueEngine &after = Start();
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>(given.begin() + 1, given.end())));
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, given[0]);
    EXPECT_EQ(after.tables.QServices[seeded::A].IssuedCount, 4);
    EXPECT_EQ(after.tables.QServices[seeded::A].CountTicket, 4);
    EXPECT_EQ(after.tables.QServices[seeded::A].CountTicketServ, 1);
    const int next = Print(after, seeded::A);
    EXPECT_EQ(std::count(given.begin(), given.end(), next), 0) << next << " given again";
    EXPECT_EQ(LogText().count("Try to renew on"), 1);

    LetTicketWritesThrough();
    m_db.Pending().ResumeWriter();
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("qData"), 3);
    EXPECT_EQ(Count("rData"), 5);
    EXPECT_EQ(Twice(), 0);
    // The restore from the tables alone is the hall the start built.
    const std::vector<std::string> waiting =
        hall::test::Describe(after.tables.QServices[seeded::A].NormalQ);
    hall::QueueEngine &again = Start();
    EXPECT_EQ(hall::test::Describe(again.tables.QServices[seeded::A].NormalQ), waiting);
    EXPECT_EQ(again.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, given[0]);
    EXPECT_EQ(again.tables.QServices[seeded::A].IssuedCount, 5);
    EXPECT_EQ(Print(again, seeded::A), next + 1);
}

} // namespace

// The clock stepped back an hour under a waiting renew (a time server's correction).
TEST_P(DayEdge, TicketsAfterAWaitingRenewAreTheNewDaysWhenTheClockSteppedBackAnHour)
{
    SteppedBackUnderAWaitingRenew(QTime(5, 30, 5));
}

// The same by two minutes, across ResetAt.
TEST_P(DayEdge, TicketsAfterAWaitingRenewAreTheNewDaysWhenTheClockSteppedBackTwoMinutes)
{
    SteppedBackUnderAWaitingRenew(QTime(6, 28, 5));
}

// ResetAt moved an hour later after the day's renew (as the configuration writes it), then a
// start before the new ResetAt: the day the renew began stays whole.
TEST_P(DayEdge, ResetAtMovedLaterAfterTheRenewArchivesNothingOfTheDayAtAStart)
{
    RenewThenStart(
        {QTime(6, 0), QTime(6, 30, 5), QTime(6, 40), QTime(6, 45), "073000", QTime(7, 0)});
}

// The clock stepped back an hour after the renew (a time server's correction): the tickets
// it stamps before the renew's end were stored after the renew, and stay the day's.
TEST_P(DayEdge, TheClockSteppedBackAfterTheRenewArchivesNothingOfTheDayAtAStart)
{
    RenewThenStart(
        {QTime(6, 0), QTime(6, 30, 5), QTime(5, 40), QTime(5, 45), "063000", QTime(5, 50)});
}

// The clock an hour fast across ResetAt (the renew ran early), then put right.
TEST_P(DayEdge, AClockFastAcrossResetAtThenPutRightArchivesNothingOfTheDayAtAStart)
{
    RenewThenStart(
        {QTime(6, 20), QTime(6, 30, 1), QTime(5, 31), QTime(5, 35), "063000", QTime(5, 36)});
}

// A renew made under a clock a day fast, then the clock put right: the renew is taken as made
// under a wrong clock (said once a run), what was issued since stays the day's through a
// start, and the day renews at the next ResetAt the clock passes: its queue, its counter's
// ticket and its series do not carry over into that day.
TEST_P(DayEdge, ARenewUnderAClockADayFastPutRightRenewsAtTheNextResetAt)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(7, 0));
    Print(engine, seeded::A);
    At(QTime(7, 10), 1);
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("qData"), 1);
    At(QTime(7, 15));
    EXPECT_FALSE(hall::CheckRenew(engine, corsys, false, {}));
    EXPECT_EQ(LogText().count("made under a wrong clock"), 1) << LogText().constData();
    const int first = Print(engine, seeded::A);
    const int second = Print(engine, seeded::A);
    EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, first);
    ASSERT_TRUE(AllStored(m_db));
    At(QTime(9, 0));
    EXPECT_FALSE(hall::CheckRenew(engine, corsys, false, {}));
    EXPECT_EQ(LogText().count("made under a wrong clock"), 1);

    // A start that day keeps the day as it is.
    At(QTime(10, 0));
    hall::QueueEngine &after = Start();
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{second}));
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, first);
    EXPECT_EQ(Count("rData"), 2);
    const int third = Print(after, seeded::A);
    EXPECT_EQ(third, second + 1);
    At(QTime(6, 29, 59), 1);
    EXPECT_FALSE(hall::CheckRenew(after, corsys, false, {}));

    At(QTime(6, 30, 5), 1);
    ASSERT_TRUE(hall::CheckRenew(after, corsys, false, {}));
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), 4);
    EXPECT_EQ(after.tables.QServices[seeded::A].NormalQ.Count, 0);
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo,
              hall::FirstTicketNo(after.tables.QServices[seeded::A], options, after.profile));
    At(QTime(6, 31), 1);
    EXPECT_FALSE(hall::CheckRenew(after, corsys, false, {}));
    EXPECT_EQ(LogText().count("Try to renew on"), 2);
}

// Tickets issued under a clock a day fast carry tomorrow's time; the clock put right, the
// day's tickets; then the real next ResetAt passes and the day's renew runs, at once or later
// (the check late, or the hall off across ResetAt and started the next morning, later than the
// fast clock's stamps). Everything stored or recorded before the verdict of the wrong clock,
// and everything of the day before that renew, is of the day it ends, whatever its time: in
// the archive and in memory, with or without a start between, and at a start while that
// renew (and the work before it) waits for the database.
void DayEdge::FastTicketsThenTheRenew(const FastDay &c)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    const auto refuseFrom = [this, &c](WaitsFrom from) {
        if (c.waits == from)
            RefuseTicketWrites();
    };
    At(QTime(7, 0));
    Print(engine, seeded::A);
    // A day fast: the renew runs under it.
    At(QTime(7, 10), 1);
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    ASSERT_TRUE(AllStored(m_db));
    refuseFrom(WaitsFrom::TheFastTickets);
    At(QTime(7, 20), 1);
    const int fast = Print(engine, seeded::A);
    Print(engine, seeded::A);
    if (c.waits != WaitsFrom::TheFastTickets) {
        ASSERT_TRUE(AllStored(m_db));
    }
    refuseFrom(WaitsFrom::TheCall);
    EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, fast);
    // Put right.
    At(QTime(7, 30));
    EXPECT_FALSE(hall::CheckRenew(engine, corsys, false, {}));
    EXPECT_EQ(LogText().count("made under a wrong clock"), 1);
    Print(engine, seeded::A);
    if (c.waits == WaitsFrom::Nothing || c.waits >= WaitsFrom::TheDaysLastTicket) {
        ASSERT_TRUE(AllStored(m_db));
        EXPECT_EQ(Count("rData"), 3);
    }
    hall::QueueEngine *e = &engine;
    if (c.startBefore) {
        At(QTime(10, 0));
        e = &Start();
        EXPECT_EQ(e->tables.QServices[seeded::A].NormalQ.Count, 2);
    }
    refuseFrom(WaitsFrom::TheDaysLastTicket);
    if (c.waits == WaitsFrom::TheDaysLastTicket) {
        At(QTime(6, 20), 1);
        Print(*e, seeded::A);
    }
    refuseFrom(WaitsFrom::TheRenew);
    At(c.renewAt, 1);
    if (c.atAStart) {
        // The hall off since before ResetAt: its start renews (its work on its own thread).
        ASSERT_TRUE(m_db.Pending().StopWriter());
        e = &Start();
    } else {
        ASSERT_TRUE(hall::CheckRenew(*e, corsys, false, {}));
    }
    const auto expectTheNewDay = [&](hall::QueueEngine &day) {
        EXPECT_EQ(hall::test::RingNumbers(day.tables.QServices[seeded::A].NormalQ),
                  std::vector<int>{});
        EXPECT_EQ(day.tables.QServices[seeded::A].CountTicket, 0);
        EXPECT_EQ(day.tables.QServices[seeded::A].IssuedCount, 0);
        EXPECT_EQ(day.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);
    };
    expectTheNewDay(*e);
    if (c.waits != WaitsFrom::Nothing) {
        ASSERT_TRUE(hall::WaitingRenew(m_db.Pending()).isValid());
        if (!c.atAStart) {
            ASSERT_TRUE(m_db.Pending().StopWriter());
            At(c.renewAt.addSecs(60), 1);
            e = &Start();
            expectTheNewDay(*e);
        }
        LetTicketWritesThrough();
        m_db.Pending().ResumeWriter();
    }
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), c.waits == WaitsFrom::TheDaysLastTicket ? 5 : 4);
    At(c.renewAt.addSecs(120), 1);
    hall::QueueEngine &after = Start();
    expectTheNewDay(after);
    // The series begins again (one series for the hall: at 1).
    EXPECT_EQ(Print(after, seeded::A), 1);
    EXPECT_EQ(LogText().count("Try to renew on"), 2);
}

// A renew made under a clock a day fast, the clock put right and the wrong clock noticed;
// tickets issued and one called; the program killed (the wrong clock stored, or still in the
// journal while the database refuses), and no start until after midnight: before the next
// ResetAt (then the running check renews at it) or after it (then the start renews). The
// wrong clock is read from its record, never worked out again from the clock: the day
// renews at that ResetAt all the same.
void DayEdge::KilledAfterAWrongClockWasNoticed(QTime startAt, bool stored)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(7, 0));
    Print(engine, seeded::A);
    At(QTime(7, 10), 1);
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    ASSERT_TRUE(AllStored(m_db));
    At(QTime(7, 15));
    if (!stored)
        RefuseTicketWrites();
    EXPECT_FALSE(hall::CheckRenew(engine, corsys, false, {}));
    const int first = Print(engine, seeded::A);
    const int second = Print(engine, seeded::A);
    EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, first);
    if (stored) {
        ASSERT_TRUE(AllStored(m_db));
    }
    ASSERT_TRUE(m_db.Pending().StopWriter());

    At(startAt, 1);
    hall::QueueEngine &after = Start();
    const QTime resetAt(6, 30);
    if (startAt < resetAt) {
        EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
                  (std::vector<int>{second}));
        EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, first);
        At(resetAt.addSecs(5), 1);
        EXPECT_TRUE(hall::CheckRenew(after, corsys, false, {}));
    }
    EXPECT_EQ(after.tables.QServices[seeded::A].NormalQ.Count, 0);
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);
    EXPECT_EQ(Print(after, seeded::A), 1);
    if (!stored) {
        LetTicketWritesThrough();
        m_db.Pending().ResumeWriter();
    }
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("rData"), 1);
    EXPECT_EQ(Count("qData"), 3);
    EXPECT_EQ(Twice(), 0);
    EXPECT_EQ(LogText().count("Try to renew on"), 2);
    At(startAt.addSecs(3600), 1);
    EXPECT_FALSE(hall::CheckRenew(after, corsys, false, {}));
}

TEST_P(DayEdge, AWrongClockRecordedRenewsAtTheNextResetAtAfterAKillAndAStartBeforeIt)
{
    KilledAfterAWrongClockWasNoticed(QTime(6, 0), true);
}

TEST_P(DayEdge, AWrongClockRecordedRenewsAtAStartAfterTheNextResetAt)
{
    KilledAfterAWrongClockWasNoticed(QTime(8, 0), true);
}

TEST_P(DayEdge, AWrongClockInTheJournalRenewsAtTheNextResetAtAfterAKillAndAStartBeforeIt)
{
    KilledAfterAWrongClockWasNoticed(QTime(6, 0), false);
}

TEST_P(DayEdge, AWrongClockInTheJournalRenewsAtAStartAfterTheNextResetAt)
{
    KilledAfterAWrongClockWasNoticed(QTime(8, 0), false);
}

TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastAreTheDaysTheRenewEnds)
{
    FastTicketsThenTheRenew({});
}

TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastAreTheDaysTheRenewEndsWithAStartBefore)
{
    FastTicketsThenTheRenew({.startBefore = true});
}

TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastAreTheDaysAWaitingRenewEndsAtAStart)
{
    FastTicketsThenTheRenew({.waits = WaitsFrom::TheRenew});
}

// The running hall's check comes late (the machine suspended across ResetAt), after the time
// the fast clock stamped: the new day in memory keeps none of them.
TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastAreTheDaysARenewCheckedLateEnds)
{
    FastTicketsThenTheRenew({.renewAt = QTime(8, 0)});
}

// The same with the work from the fast clock's tickets on waiting for the database, and a
// start while it waits.
TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastWaitingAreTheDaysARenewCheckedLateEnds)
{
    FastTicketsThenTheRenew({.renewAt = QTime(8, 0), .waits = WaitsFrom::TheFastTickets});
}

// The hall switched off at ResetAt and started the next morning with the clock right: the
// start's renew archives the fast clock's tickets, none of them first in the new day's queue.
TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastAreTheDaysTheNextMorningsStartEnds)
{
    FastTicketsThenTheRenew({.renewAt = QTime(8, 0), .atAStart = true});
}

// The same while the start's renew waits for the database (the verdict stored before it), or
// the verdict waits too, or the fast clock's tickets too.
TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastAreTheDaysTheNextMorningsWaitingRenewEnds)
{
    FastTicketsThenTheRenew(
        {.renewAt = QTime(8, 0), .atAStart = true, .waits = WaitsFrom::TheDaysLastTicket});
}

TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastAreTheDaysWhenTheVerdictWaitsAtTheNextMorning)
{
    FastTicketsThenTheRenew(
        {.renewAt = QTime(8, 0), .atAStart = true, .waits = WaitsFrom::TheCall});
}

TEST_P(DayEdge, TicketsIssuedUnderAClockADayFastWaitingAreTheDaysTheNextMorningsStartEnds)
{
    FastTicketsThenTheRenew(
        {.renewAt = QTime(8, 0), .atAStart = true, .waits = WaitsFrom::TheFastTickets});
}

// The clock ran ahead past ResetAt by less than half a day (or by a few hours, then set back
// across midnight), the renew ran early under it, and a ticket was issued and called; then the
// clock was put right, in the running hall or while the hall was off (its start reads the renew
// back). The renew was made by a clock ahead: said once, and the day renews at the real
// ResetAt, its queue, its counter's ticket and its series not carried into the next day. A
// daylight-saving step back an hour after that renew renews no second time, in the running
// hall nor at a start.
void DayEdge::RenewedAheadThenPutRight(const Ahead &c)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    const QDateTime fastRenew(m_today, QTime(6, 40));
    const QDateTime real = fastRenew.addDuration(-c.ahead);
    m_clock.SetNow(real.addSecs(-600));
    Print(engine, seeded::A);
    m_clock.SetNow(fastRenew);
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    At(QTime(6, 45));
    const int first = Print(engine, seeded::A);
    const int second = Print(engine, seeded::A);
    EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, first);
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("qData"), 1);

    m_clock.SetNow(real.addSecs(600));
    hall::QueueEngine *e = &engine;
    if (c.atAStart) {
        ASSERT_TRUE(m_db.Pending().StopWriter());
        e = &Start();
    } else {
        EXPECT_FALSE(hall::CheckRenew(engine, corsys, false, {}));
    }
    EXPECT_EQ(LogText().count("made under a wrong clock"), 1) << LogText().constData();
    // The day goes on until its ResetAt.
    EXPECT_EQ(hall::test::RingNumbers(e->tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{second}));
    EXPECT_EQ(e->tables.QObjects[seeded::Counter1].CurTicket.TicketNo, first);
    EXPECT_EQ(Print(*e, seeded::A), second + 1);
    At(QTime(6, 29, 59));
    EXPECT_FALSE(hall::CheckRenew(*e, corsys, false, {}));

    At(QTime(6, 30, 5));
    ASSERT_TRUE(hall::CheckRenew(*e, corsys, false, {}));
    EXPECT_EQ(e->tables.QServices[seeded::A].NormalQ.Count, 0);
    EXPECT_EQ(e->tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), 4);

    // A daylight-saving step back: the running hall and a start keep the day. (The log is
    // the day's: the verdict may stand in yesterday's.)
    const qsizetype verdicts = LogText().count("made under a wrong clock");
    At(QTime(5, 30, 10));
    EXPECT_FALSE(hall::CheckRenew(*e, corsys, false, {}));
    const int fresh = Print(*e, seeded::A);
    // The series began again (one series for the hall: at 1).
    EXPECT_EQ(fresh, 1);
    ASSERT_TRUE(AllStored(m_db));
    At(QTime(5, 40));
    hall::QueueEngine &after = Start();
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{fresh}));
    At(QTime(6, 31));
    EXPECT_FALSE(hall::CheckRenew(after, corsys, false, {}));
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("rData"), 1);
    EXPECT_EQ(LogText().count("Try to renew on"), 2);
    EXPECT_EQ(LogText().count("made under a wrong clock"), verdicts);
}

TEST_P(DayEdge, ARenewUnderAClockElevenHoursFastPutRightRenewsAtTheNextResetAt)
{
    RenewedAheadThenPutRight({std::chrono::hours(11)});
}

TEST_P(DayEdge, ARenewUnderAClockElevenHoursFastPutRightWhileOffRenewsAtTheNextResetAt)
{
    RenewedAheadThenPutRight({std::chrono::hours(11), true});
}

TEST_P(DayEdge, ARenewUnderAClockTwoHoursFastPutRightRenewsAtTheNextResetAt)
{
    RenewedAheadThenPutRight({std::chrono::hours(2)});
}

TEST_P(DayEdge, ARenewUnderAClockTwoHoursFastPutRightWhileOffRenewsAtTheNextResetAt)
{
    RenewedAheadThenPutRight({std::chrono::hours(2), true});
}

// Set back across midnight after the renew (to 23:10 of the day before, a step of 7.5 hours):
// that renew was made by a clock ahead, as any further ahead than a daylight-saving step.
TEST_P(DayEdge, AClockSetBackAcrossMidnightAfterTheRenewRenewsAtTheNextResetAt)
{
    RenewedAheadThenPutRight({std::chrono::minutes(7 * 60 + 30)});
}

// A renew date of today kept in the old form (no moment), and ResetAt moved hours later on the
// first day after the upgrade: the start archives only what is dated before today, and takes
// no renew made under a wrong clock from that date.
TEST_P(DayEdge, AnOldFormRenewDateOfTodayEndsOnlyWhatIsDatedBeforeToday)
{
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_today));
    const int32_t a = Service(seeded::A).q_Id;
    AddRow(601, 3, a, 0, 0, false, ";01", 0, QTime(6, 40));
    AddRow(602, 4, a, 0, 0, false, ";01", 0, QTime(6, 50));
    AddRow(603, 9, a, 0, 0, false, ";01", 0, QTime(23, 0));
    Exec(QStringLiteral(R"(UPDATE "rData" SET "DateTime" = ? WHERE "ID" = 603)"),
         {QDateTime(m_today.addDays(-1), QTime(23, 0))});
    options.ResetAt = "093000";
    At(QTime(7, 0));

    hall::QueueEngine &after = Start();
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{3, 4}));
    EXPECT_EQ(Count("rData"), 2);
    EXPECT_EQ(Count("qData", R"("ID" = 603)"), 1);
    EXPECT_EQ(LogText().count("Try to renew on"), 0);
    EXPECT_EQ(LogText().count("made under a wrong clock"), 0);
}

// A call of an earlier day's ticket waits for the database at a start (the last run's
// journal) while the start moves that day's rows to the archive: the move waits behind it,
// and the archive keeps the call. The date here is one kept without its moment: of today, it
// ends the rows dated before today.
TEST_P(DayEdge, TheStartsMoveOfAnEarlierDaysRowsWaitsForTheWorkBeforeIt)
{
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today()));
    AddRow(501, 7, Service(seeded::A).q_Id, 0, 0, false, "", 0, QTime(6, 0));
    Exec(QStringLiteral(R"(UPDATE "rData" SET "DateTime" = ? WHERE "ID" = 501)"),
         {QDateTime(m_today.addDays(-1), QTime(6, 0))});
    hall::TicketEvent call;
    call.kind = hall::TicketEvent::Kind::Announced;
    call.when = QDateTime(m_today.addDays(-1), QTime(6, 10));
    call.ticket = 501;
    call.counterId = Object(seeded::Counter1).d_id;
    call.value = 0;
    call.workKey = 77;
    call.workSeq = 1;
    QByteArray error;
    ASSERT_TRUE(hall::WorkJournal(JournalPath()).Append({call}, error)) << error.constData();
    At(QTime(8, 0));

    HoldTheStore();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(m_db.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later));
    hall::QueueEngine &after = Restart(m_db);
    EXPECT_FALSE(hall::CheckRenew(after, corsys, true, {}));
    EXPECT_TRUE(hall::ArchiveEarlierDays(after)) << LogText().constData();
    EXPECT_EQ(Count("qData"), 0);
    EXPECT_EQ(m_db.Pending().Count(), 2);
    // The start tries again while the store is held: its move waits once.
    EXPECT_TRUE(hall::ArchiveEarlierDays(after));
    EXPECT_EQ(m_db.Pending().Count(), 2);
    ReleaseTheStore();
    m_db.Pending().ResumeWriter();
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData", R"("ID" = 501 AND "Announced" = 1 AND "DateTimeServ" IS NOT NULL)"),
              1);
    EXPECT_EQ(LogText().count("1 tickets of earlier days"), 1) << LogText().constData();
}

// The archive's auto-delete at a start is ticket work too: it waits for the store and then
// deletes the old years' archive.
TEST_P(DayEdge, TheAutoDeleteOfTheArchiveIsTicketWorkInItsOrder)
{
    Exec(QStringLiteral(R"(INSERT INTO "qData" ("ID", "TicketNo", "ServiceId", "DateTime")
                           VALUES (1, 1, 1, ?), (2, 2, 1, ?))"),
         {QDateTime(QDate(2023, 6, 1), QTime(9, 0)), QDateTime(QDate(2025, 6, 1), QTime(9, 0))});
    options.AutoDeleteEnable = true;
    options.FromYear = "2";
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later));
    // SQLite: another session holds the file's write lock, so the delete waits.
    const bool sqlite = GetParam() == Engine::Sqlite;
    if (sqlite)
        RefuseTicketWrites();
    else
        HoldTheStore();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(hall::AutoDeleteArchive(engine));
    EXPECT_EQ(Count("qData"), 2);
    EXPECT_TRUE(m_db.Pending().Waiting());
    if (sqlite)
        LetTicketWritesThrough();
    else
        ReleaseTheStore();
    m_db.Pending().ResumeWriter();
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("qData"), 1);
    EXPECT_EQ(Count("qData", R"("ID" = 2)"), 1);
}

// The program off for three days, started before today's ResetAt: the day that ended at
// yesterday's ResetAt is renewed at once (nothing of it served, the ticket stored since
// yesterday's ResetAt kept with its series), and today's renew follows at today's ResetAt.
TEST_P(DayEdge, AStartAfterDaysOffRenewsTheDayThatEndedAtYesterdaysResetAt)
{
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today().addDays(-3)));
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-02"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(10, 0), -3);
    const int old = Print(engine, seeded::A);
    Print(engine, seeded::A);
    EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, old);
    At(QTime(7, 0), -1);
    const int since = Print(engine, seeded::A);
    ASSERT_TRUE(AllStored(m_db));
    ASSERT_TRUE(m_db.Pending().StopWriter());
    At(QTime(5, 0));

    hall::QueueEngine &after = Start();
    EXPECT_EQ(LogText().count("Try to renew on"), 1);
    EXPECT_EQ(Count("qData"), 2);
    EXPECT_EQ(Count("rData"), 1);
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{since}));
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, since + 1);
    QDate renewed;
    ASSERT_TRUE(hall::ReadRenewDate(m_db, renewed));
    EXPECT_EQ(renewed, m_clock.Today().addDays(-1));
    At(QTime(6, 0));
    EXPECT_FALSE(hall::CheckRenew(after, corsys, false, {}));

    At(QTime(6, 30, 5));
    EXPECT_TRUE(hall::CheckRenew(after, corsys, false, {}));
    EXPECT_TRUE(hall::FlushTicketRecords(after));
    EXPECT_EQ(Count("qData"), 3);
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(after.tables.QServices[seeded::A].NormalQ.Count, 0);
}

// The database refuses the day's archive for good (a number the archive holds already): the
// renew is not set aside but waits, saying why, so a start that day serves the new day (none
// of the old day's queue, its series begun again), and the archive is stored, in its order,
// once the table takes it.
TEST_P(DayEdge, ARenewWhoseArchiveIsRefusedWaitsAndAStartThatDayServesTheNewDay)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(6, 0));
    const int first = Print(engine, seeded::A);
    Print(engine, seeded::A);
    ASSERT_TRUE(AllStored(m_db));
    Exec(QStringLiteral(R"(INSERT INTO "qData" ("ID", "TicketNo", "ServiceId", "DateTime")
                           VALUES (9000, ?, ?, ?))"),
         {first, Service(seeded::A).q_Id, QDateTime(m_today.addDays(-2), QTime(9, 0))});
    Exec(QStringLiteral(
        R"(CREATE UNIQUE INDEX "OneArchivedANumber" ON "qData" ("ServiceId", "TicketNo"))"));
    At(QTime(6, 30, 5));
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    At(QTime(6, 40));
    const int fresh = Print(engine, seeded::A);
    EXPECT_TRUE(Stalled(m_db));
    EXPECT_TRUE(m_db.Pending().StallReason().contains("refuses the day's archive"))
        << m_db.Pending().StallReason().constData();
    ASSERT_TRUE(m_db.Pending().StopWriter());
    At(QTime(7, 0));

    hall::QueueEngine &after = Start();
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{fresh}));
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, fresh + 1);
    EXPECT_EQ(after.tables.QServices[seeded::A].IssuedCount, 1);
    EXPECT_EQ(LogText().count("Try to renew on"), 1);

    Exec(QStringLiteral(R"(DROP INDEX "OneArchivedANumber")"));
    m_db.Pending().ResumeWriter();
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("qData"), 3);
    EXPECT_EQ(Count("rData"), 1);
    QDate renewed;
    ASSERT_TRUE(hall::ReadRenewDate(m_db, renewed));
    EXPECT_EQ(renewed, m_today);
}

INSTANTIATE_TEST_SUITE_P(Engines, DayEdge, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
