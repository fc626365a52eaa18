// The daily renew with the journal and its writer, on both engines: the day ends at ResetAt
// whenever a check notices it, the hall's thread never waits on the database for it, a renew
// run again (a kill, a start) drops nothing of the new day, and a renew date that cannot be
// read decides nothing.
#include "engine/db/queueplaces.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/renew.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "tests/engine/db/lockholder.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

namespace seeded = hall::test::seeded;
using hall::test::Engine;
using hall::test::LockHolder;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

class RenewDay : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        options.ResetAt = "063000";
        ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
        ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today().addDays(-1)));
    }
    void At(QTime time) { m_clock.SetNow(QDateTime(m_clock.Today(), time)); }
    // A ticket printed by the dispenser as it reserved it.
    void Print(int16_t s, int16_t n)
    {
        Object(seeded::Dispenser).TDSvcIdx = s;
        Object(seeded::Dispenser).TDTicketNo = n;
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, s, n, false);
    }
    int Count(const char *table, const char *where = "1 = 1")
    {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "%1" WHERE %2)")
                          .arg(QLatin1String(table), QLatin1String(where)))
            .toInt();
    }
    QDate StoredRenewDate()
    {
        QDate date;
        EXPECT_TRUE(hall::ReadRenewDate(m_db, date));
        return date;
    }
    // The numbers waiting in service `s`'s normal queue of `t`, oldest first.
    static std::vector<int> Waiting(const hall::HallTables &t, int16_t s)
    {
        return hall::test::RingNumbers(t.QServices[s].NormalQ);
    }
    // The start's steps on a fresh engine over `db`: the renew check, then the hall's load.
    hall::QueueEngine &Start(hall::Database &db)
    {
        hall::QueueEngine &after = Restart(db);
        EXPECT_FALSE(restartedRun.RenewDateKnown);
        hall::CheckRenew(after, corsys, true, {});
        int16_t next = 0;
        QByteArray why;
        EXPECT_EQ(hall::LoadHall(after, next, why), hall::HallLoad::Loaded) << why.constData();
        restartedRun.GlobalTicketNo = next;
        return after;
    }

    hall::IniFile corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
};

} // namespace

// Another session holds the ticket and setup tables at the renew (a configuration save, a
// schema change): the renew runs at once on the hall's thread without a statement there, the
// units are polled throughout (the bus emulator answers every frame), and the archive is
// stored once the lock is gone, with the ticket issued between ResetAt and the check left
// in its queue.
TEST_P(RenewDay, ALockOnTheTablesHoldsNeitherTheRenewNorTheBus)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    KeepOnly({seeded::Dispenser});
    AddUnit(32, UnitKind::TicketDispenser);
    // The numbers printed below are the series' own.
    Service(seeded::A).NextTicketNo = 1;
    At(QTime(6, 0));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    ASSERT_TRUE(AllStored(m_db));
    {
        LockHolder lock(m_db.Settings(), 20s, QStringLiteral(R"("rData", "ScanPlan", "Queue")"));
        ASSERT_TRUE(lock.Taken()) << lock.Error().toStdString();
        At(QTime(6, 30, 2));
        Print(seeded::A, 3);
        At(QTime(6, 30, 5));
        const quint64 works = m_db.WorksBegun();
        int polled = 0;
        EXPECT_TRUE(hall::CheckRenew(engine, corsys, false, [&] {
            polled += hall::PollPrinter(engine, seeded::Dispenser) ? 1 : 0;
        }));
        EXPECT_EQ(m_db.WorksBegun(), works);
        EXPECT_EQ(polled, 1);
        EXPECT_EQ(Waiting(*tables, seeded::A), (std::vector<int>{3}));
        EXPECT_EQ(Service(seeded::A).NextTicketNo, 4);
        EXPECT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
        EXPECT_EQ(m_db.WorksBegun(), works);
    }
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("qData"), 2);
    EXPECT_EQ(Count("rData"), 1);
    EXPECT_EQ(StoredRenewDate(), m_clock.Today());
}

// A ticket every few seconds through ResetAt, a counter calling between them and last before
// the check (16 s after ResetAt, as the main loop's): the new day holds every ticket issued
// since ResetAt, in its queue or at its counter, with its counts and the series past it; once
// stored, its queues are rData's waiting rows, and a restart reads the same hall back.
TEST_P(RenewDay, TheNewDayKeepsEveryTicketIssuedBetweenResetAtAndTheCheck)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    // The numbers printed below are the series' own.
    Service(seeded::A).NextTicketNo = 1;
    Service(seeded::B).NextTicketNo = 1;
    At(QTime(6, 0));
    Print(seeded::B, 1);
    const struct
    {
        int second;
        int16_t service; // -1: the soft counter (service A only) calls its next ticket
        int16_t number;
    } steps[] = {{1, seeded::A, 1}, {4, seeded::A, 2},  {6, -1, 0},
                 {9, seeded::B, 2}, {12, seeded::A, 3}, {13, -1, 0}};
    for (const auto &step : steps) {
        At(QTime(6, 30, step.second));
        if (step.service >= 0)
            Print(step.service, step.number);
        else
            hall::processOuKey(engine, seeded::SoftCounter, 'e', 0);
    }
    ASSERT_EQ(Object(seeded::SoftCounter).CurTicket.TicketNo, 2);
    At(QTime(6, 30, 16));
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));

    const auto expectNewDay = [](const hall::HallTables &t, int16_t globalNext) {
        EXPECT_EQ(Waiting(t, seeded::A), (std::vector<int>{3}));
        EXPECT_EQ(Waiting(t, seeded::B), (std::vector<int>{2}));
        EXPECT_EQ(t.QObjects[seeded::SoftCounter].CurTicket.TicketNo, 2);
        EXPECT_EQ(t.QObjects[seeded::SoftCounter].CountServed, 2);
        const hall::QService &a = t.QServices[seeded::A];
        const hall::QService &b = t.QServices[seeded::B];
        EXPECT_EQ((std::vector<int>{a.IssuedCount, a.CountTicket, a.CountTicketServ}),
                  (std::vector<int>{3, 3, 2}));
        EXPECT_EQ((std::vector<int>{b.IssuedCount, b.CountTicket, b.CountTicketServ}),
                  (std::vector<int>{1, 1, 0}));
        EXPECT_EQ(a.NextTicketNo, 4);
        EXPECT_EQ(b.NextTicketNo, 3);
        EXPECT_EQ(globalNext, 4);
    };
    {
        SCOPED_TRACE("the running hall");
        expectNewDay(*tables, run.GlobalTicketNo);
    }
    ASSERT_TRUE(AllStored(m_db));
    for (const int16_t s : {seeded::A, seeded::B}) {
        std::vector<int> rows;
        QSqlQuery query(m_db.Connection());
        ASSERT_TRUE(query.exec(QStringLiteral(R"(SELECT "TicketNo" FROM "rData" WHERE
                                  "Announced" = 0 AND "ServiceId" = %1 ORDER BY "ID")")
                                   .arg(Service(s).q_Id)));
        while (query.next())
            rows.push_back(query.value(0).toInt());
        EXPECT_EQ(Waiting(*tables, s), rows) << "service " << s;
    }
    EXPECT_EQ(Count("qData"), 1);
    EXPECT_EQ(Count("rData"), 4);
    SCOPED_TRACE("restarted");
    hall::QueueEngine &after = Restart(m_db);
    expectNewDay(after.tables, restartedRun.GlobalTicketNo);
}

// The program is killed after ResetAt, before its check ran the renew: the next start renews
// the day that ended at ResetAt, so what was issued since stays in its queue and its series
// goes on. Started again with the renew's date lost (its row gone and Corsys.ini with it),
// the renew runs again and drops nothing more.
TEST_P(RenewDay, AKillBeforeTheRenewRanKeepsWhatWasIssuedSinceResetAt)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(6, 0));
    Print(seeded::A, 1);
    At(QTime(6, 30, 3));
    Print(seeded::A, 2);
    Print(seeded::B, 1);
    ASSERT_TRUE(AllStored(m_db));
    At(QTime(6, 31));
    {
        hall::QueueEngine &after = Start(m_db);
        ASSERT_TRUE(AllStored(m_db));
        EXPECT_EQ(Waiting(after.tables, seeded::A), (std::vector<int>{2}));
        EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, 3);
        EXPECT_EQ(Count("qData"), 1);
        EXPECT_EQ(Count("rData"), 2);
    }
    Exec(QStringLiteral(R"(DELETE FROM "SystemRenew")"));
    ASSERT_TRUE(QFile::remove(m_dir.File(QStringLiteral("Corsys.ini"))));
    At(QTime(9, 0));
    hall::QueueEngine &again = Start(m_db);
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(LogText().count("Try to renew on"), 2);
    EXPECT_EQ(Waiting(again.tables, seeded::A), (std::vector<int>{2}));
    EXPECT_EQ(Waiting(again.tables, seeded::B), (std::vector<int>{1}));
    EXPECT_EQ(again.tables.QServices[seeded::A].NextTicketNo, 3);
    EXPECT_EQ(again.tables.QServices[seeded::B].NextTicketNo, 2);
    EXPECT_EQ(Count("qData"), 1);
    EXPECT_EQ(Count("rData"), 2);
    EXPECT_EQ(StoredRenewDate(), m_clock.Today());
}

// The program stops during the units' set-up that follows the renew, after the new day's
// first ticket: the renew's date came with its archive, so the next start renews nothing
// again and the ticket keeps its number.
TEST_P(RenewDay, AKillDuringTheSetUpAfterARenewRenewsNothingAgain)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(6, 0));
    Print(seeded::A, 1);
    ASSERT_TRUE(AllStored(m_db));
    At(QTime(6, 30, 5));
    struct Killed
    {
    };
    QByteArray iniAtTheSetUp;
    EXPECT_THROW(hall::CheckRenew(engine, corsys, false,
                                  [&] {
                                      corsys.ReadIni("System", "Renew", iniAtTheSetUp);
                                      Print(seeded::A,
                                            static_cast<int16_t>(Service(seeded::A).NextTicketNo));
                                      throw Killed();
                                  }),
                 Killed);
    // Corsys.ini names the renew before the units' set-up begins.
    EXPECT_EQ(iniAtTheSetUp, "2026-04-05");
    ASSERT_TRUE(AllStored(m_db));
    // Corsys.ini as an older program's kill left it: the day before.
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
    At(QTime(6, 31));
    hall::QueueEngine &after = Start(m_db);
    const int first = Service(seeded::A).q_Series + 1;
    EXPECT_EQ(LogText().count("Try to renew on"), 1);
    EXPECT_EQ(Waiting(after.tables, seeded::A), (std::vector<int>{first}));
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, first + 1);
    EXPECT_EQ(Count("rData"), 1);
    EXPECT_EQ(Count("qData"), 1);
}

// The events the engine keeps to build the new day are the day's: only those of the tickets'
// rows (no unit's status, no counter's LastInfo), and after the renew only those of the new
// day's tickets (none of the ended day's, nor a call of its ticket after ResetAt).
TEST_P(RenewDay, AfterTheRenewOnlyTheNewDaysEventsAreKept)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    At(QTime(6, 0));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    Print(seeded::A, 3);
    hall::processOuKey(engine, seeded::Counter1, 'e', 0);
    for (int i = 0; i < 50; ++i)
        hall::RecordUnitStatus(engine, Object(seeded::Dispenser).d_id, 1, i, 0);
    // Three tickets, one of them called.
    EXPECT_EQ(engine.dayEvents.size(), 4u);
    At(QTime(6, 30, 2));
    Print(seeded::A, 4);
    Print(seeded::A, 5);
    hall::processOuKey(engine, seeded::Counter2, 'e', 0); // the ended day's 2
    At(QTime(6, 30, 5));
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    ASSERT_EQ(engine.dayEvents.size(), 2u);
    for (const hall::TicketEvent &e : engine.dayEvents) {
        EXPECT_EQ(e.kind, hall::TicketEvent::Kind::AddTicket);
        EXPECT_GE(e.ticketNo, 4);
    }
    At(QTime(6, 31));
    hall::processOuKey(engine, seeded::Counter1, 'e', 0);
    EXPECT_EQ(engine.dayEvents.size(), 3u);
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Waiting(*tables, seeded::A), (std::vector<int>{5}));
}

// A start whose wait for the database outlasts ResetAt, the database still refusing writes
// when it reads the tables: the renew is decided by that moment and waits in the journal,
// and the hall serves the new day (none of the old day's queue, its series started again)
// until the database takes the archive.
TEST_P(RenewDay, AStartThatWaitsPastResetAtServesTheNewDay)
{
    // As a start: the writer begins once the hall is read.
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later));
    At(QTime(6, 0));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    ASSERT_FALSE(m_db.Pending().Waiting());
    // The start began before ResetAt; it reads the tables after.
    hall::QueueEngine &after = Restart(m_db);
    EXPECT_FALSE(hall::CheckRenew(after, corsys, true, {}));
    RefuseWrites("qData", "INSERT");
    At(QTime(6, 45));
    EXPECT_TRUE(hall::CheckRenew(after, corsys, true, {}));
    ASSERT_TRUE(m_db.Pending().Waiting());
    int16_t next = 0;
    QByteArray why;
    ASSERT_EQ(hall::LoadHall(after, next, why), hall::HallLoad::Loaded) << why.constData();
    restartedRun.GlobalTicketNo = next;
    EXPECT_EQ(Waiting(after.tables, seeded::A), std::vector<int>{});
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo,
              after.tables.QServices[seeded::A].q_Series + 1);
    EXPECT_EQ(after.tables.QServices[seeded::A].IssuedCount, 0);
    EXPECT_LE(hall::processOuKey(after, seeded::Counter1, 'e', 0).TicketNo, 0);
    EXPECT_EQ(Count("rData"), 2);

    LetWritesThrough("qData", "INSERT");
    m_db.Pending().ResumeWriter();
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), 2);
    EXPECT_EQ(StoredRenewDate(), m_clock.Today());
}

// The renew date cannot be read at a start (its table away for the moment) and Corsys.ini
// does not name today: nothing is decided, the waiting tickets stay, and the next try reads
// the date (today: no renew). While the hall runs, the date the start read stands and the
// database is not asked, whatever it says by then.
TEST_P(RenewDay, ARenewDateThatCannotBeReadDecidesNothing)
{
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today()));
    At(QTime(6, 0));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    At(QTime(9, 0));
    Exec(QStringLiteral(R"(ALTER TABLE "SystemRenew" RENAME TO "SystemRenewAway")"));
    hall::QueueEngine &after = Restart(m_db);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(hall::CheckRenew(after, corsys, true, {}));
        EXPECT_TRUE(restartedRun.RenewDateUnread);
    }
    EXPECT_EQ(LogText().count("the date of the last renew cannot be read"), 1);
    EXPECT_EQ(Count("rData"), 2);
    Exec(QStringLiteral(R"(ALTER TABLE "SystemRenewAway" RENAME TO "SystemRenew")"));
    EXPECT_FALSE(hall::CheckRenew(after, corsys, true, {}));
    EXPECT_FALSE(restartedRun.RenewDateUnread);
    EXPECT_EQ(Count("rData"), 2);
    EXPECT_EQ(LogText().count("Try to renew on"), 0);

    // Kept from the start: the database saying yesterday now changes nothing today, and the
    // next day renews after ResetAt from memory alone.
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today().addDays(-1)));
    const quint64 works = m_db.WorksBegun();
    EXPECT_FALSE(hall::CheckRenew(after, corsys, false, {}));
    EXPECT_EQ(m_db.WorksBegun(), works);
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today().addDays(1)));
    m_clock.SetNow(QDateTime(m_clock.Today().addDays(1), QTime(6, 30, 1)));
    EXPECT_TRUE(hall::CheckRenew(after, corsys, false, {}));
    EXPECT_EQ(LogText().count("Try to renew on"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, RenewDay, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
