// The daily renew on the fake clock: when it is due, what it archives and rebuilds, keys
// that arrive meanwhile, and a renew that fails or cannot record its date.
#include "engine/qman/renew.h"

#include "engine/db/queueplaces.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "tests/engine/qman/enginefixture.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace seeded = hall::test::seeded;

namespace {

const QDate kToday(2026, 4, 5);

class Renew : public hall::test::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        options.ResetAt = "063000";
    }
    void At(QTime time, QDate date = kToday) { m_clock.SetNow(QDateTime(date, time)); }
    int Count(const char *table)
    {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "%1")").arg(QLatin1String(table)))
            .toInt();
    }
    QByteArray StoredDate(const hall::IniFile &ini)
    {
        QByteArray value;
        ini.ReadIni("System", "Renew", value);
        return value;
    }
    // These cases are about Corsys.ini alone: the database keeps no date.
    void ForgetStoredDate() { Exec(QStringLiteral(R"(DELETE FROM "SystemRenew")")); }
    // The run's memory of the renew gone, as at a new start.
    void Restarted()
    {
        run.RenewedOn = QDate();
        run.RenewDateKept = QDate();
        run.RenewDateKnown = false;
    }
    bool Check(const hall::IniFile &ini, bool atStart)
    {
        return hall::CheckRenew(engine, ini, atStart, [this] { ++initQObjects; });
    }

    hall::IniFile corsys{m_dir.File(QStringLiteral("Corsys.ini"))};
    int initQObjects = 0;
};

} // namespace

TEST_P(Renew, IsDueOnceADayAtTheFirstCheckAfterResetAt)
{
    struct Case
    {
        const char *name;
        const char *stored; // [System] Renew; nullptr: no key
        QTime time;
        bool renews;
        const char *renewed = "2026-04-05"; // the day it ends, at its ResetAt
    };
    const Case cases[] = {
        // With no date anywhere the day that ended last: yesterday's, before ResetAt.
        {"first start, before ResetAt", nullptr, QTime(6, 0), true, "2026-04-04"},
        {"first start, after ResetAt", nullptr, QTime(6, 31), true},
        {"yesterday, before", "2026-04-04", QTime(6, 29, 59), false},
        {"yesterday, at ResetAt", "2026-04-04", QTime(6, 30, 0), false},
        {"yesterday, after", "2026-04-04", QTime(6, 30, 1), true},
        {"today", "2026-04-05", QTime(23, 0), false},
        {"today, day first", "05-04-2026", QTime(23, 0), false},
        {"today, with slashes", "05/04/2026", QTime(23, 0), false},
        {"yesterday, day first", "04-04-2026", QTime(6, 31), true},
        {"not a date", "soon", QTime(6, 31), true},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const hall::IniFile ini(m_dir.File(QStringLiteral("Corsys%1.ini").arg(++file)));
        if (c.stored) {
            ASSERT_TRUE(ini.WriteIni("System", "Renew", c.stored));
        }
        Restarted();
        ForgetStoredDate();
        // Issued yesterday: every renew archives it.
        AddRow(100 + file, 5, 1, 0, 0, false, ";01", 0, QTime(0, 30));
        Exec(QStringLiteral(R"(UPDATE "rData" SET "DateTime" = ?)"),
             {QDateTime(kToday.addDays(-1), QTime(0, 30))});
        At(c.time);
        const QByteArray logged =
            "Try to renew on 2026-04-05 " + c.time.toString(QStringLiteral("HH:mm:ss")).toLatin1();

        EXPECT_EQ(Check(ini, true), c.renews);
        EXPECT_EQ(LogText().contains(logged), c.renews);
        EXPECT_EQ(Count("rData"), c.renews ? 0 : 1);
        EXPECT_EQ(StoredDate(ini), c.renews ? QByteArray(c.renewed) : QByteArray(c.stored));
        Exec(QStringLiteral(R"(DELETE FROM "rData")"));
    }
    // At start the renew only archives: the start routine builds the rest next.
    EXPECT_EQ(initQObjects, 0);
}

TEST_P(Renew, TheLaterBuildKeepsTheDateDayFirstAndReadsTheOtherForm)
{
    engine.profile.renewDateDayFirst = true;
    struct Case
    {
        const char *name;
        const char *stored; // [System] Renew; nullptr: no key
        QTime time;
        bool renews;
        const char *renewed = "05-04-2026";
    };
    const Case cases[] = {
        {"no key: at once, yesterday's", nullptr, QTime(1, 0), true, "04-04-2026"},
        {"yesterday, at ResetAt", "04-04-2026", QTime(6, 30, 0), false},
        {"yesterday, a second later", "04-04-2026", QTime(6, 30, 1), true},
        {"today in the main program's form", "2026-04-05", QTime(23, 0), false},
        {"yesterday in the main program's form", "2026-04-04", QTime(6, 31), true},
        {"today", "05-04-2026", QTime(23, 0), false},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const hall::IniFile ini(m_dir.File(QStringLiteral("Later%1.ini").arg(++file)));
        if (c.stored) {
            ASSERT_TRUE(ini.WriteIni("System", "Renew", c.stored));
        }
        Restarted();
        ForgetStoredDate();
        At(c.time);
        EXPECT_EQ(Check(ini, true), c.renews);
        EXPECT_EQ(StoredDate(ini), c.renews ? QByteArray(c.renewed) : QByteArray(c.stored));
    }
    EXPECT_TRUE(LogText().contains("Try to renew on 2026-04-05 01:00:00"));
    EXPECT_EQ(hall::RenewDateText(engine.profile, QDate(2026, 12, 1)), "01-12-2026");
    EXPECT_EQ(hall::RenewDateText(hall::ProgramProfile{}, QDate(2026, 12, 1)), "2026-12-01");
}

TEST_P(Renew, DuringTheRunArchivesTheDayRebuildsAndHoldsKeysUntilItEnds)
{
    hall::Bus &theBus = bus;
    At(QTime(6, 0));
    Issue(seeded::A, 105, 100);
    Issue(seeded::B, 203, 200);
    hall::processOuKey(engine, seeded::Counter1, 'e', 0); // A 105 at the counter
    ASSERT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 105);
    run.GlobalTicketNo = 57;
    theBus.SetSequenceTable(1, 5);
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
    At(QTime(6, 30, 1));

    // A software counter's key arrives while the renew runs (here: once the tables are
    // rebuilt) and is posted, as every client handler posts its keys.
    bool posted = false;
    bool keyRan = false;
    int rebuilt = 0;
    ::QObject::connect(&engine.seams.tablesRebuilt, &hall::TablesRebuiltHook::Rebuilt, [&] {
        ++rebuilt;
        posted = theBus.RunWhenFree([&] {
            keyRan = true;
            hall::processOuKey(engine, seeded::Counter1, 'e', 0);
        });
    });
    const auto initUnits = [&] {
        ++initQObjects;
        EXPECT_FALSE(keyRan);
        // The new day's first ticket, issued before the held key runs.
        Object(seeded::Dispenser).TDSvcIdx = seeded::A;
        Object(seeded::Dispenser).TDTicketNo = 1;
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 1, false);
    };

    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, initUnits));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_FALSE(posted);
    EXPECT_FALSE(keyRan);
    EXPECT_EQ(initQObjects, 1);
    EXPECT_EQ(StoredDate(corsys), "2026-04-05");
    EXPECT_EQ(Count("qData"), 2);
    EXPECT_EQ(Count("rData"), 1);
    EXPECT_EQ(run.GlobalTicketNo, 2); // the new day's first ticket took 1
    EXPECT_EQ(theBus.SequenceTable(1), 0);
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 0);
    EXPECT_EQ(Service(seeded::B).NormalQ.Count, 0);
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 1);
    EXPECT_EQ(Scalar(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = 1)").toByteArray(), "");

    ASSERT_TRUE(QTest::qWaitFor([&] { return keyRan; }, 5000));
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 1);
    // Renewed: later checks of the day do nothing.
    At(QTime(6, 30, 17));
    EXPECT_FALSE(Check(corsys, false));
    EXPECT_EQ(initQObjects, 1);
}

// The database refuses the archive: the hall starts the new day at once all the same, and
// the archive with its date is stored, in its order, once the database takes it.
TEST_P(Renew, ARefusedArchiveDelaysOnlyItsStoring)
{
    At(QTime(6, 0));
    Issue(seeded::A, 105, 100);
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
    Exec(QStringLiteral(R"(CREATE TRIGGER refuse_archive BEFORE INSERT ON "qData"
                           BEGIN SELECT RAISE(ABORT, 'archive refused by the test'); END)"));
    At(QTime(6, 30, 1));
    int rebuilt = 0;
    ::QObject::connect(&engine.seams.tablesRebuilt, &hall::TablesRebuiltHook::Rebuilt,
                       [&] { ++rebuilt; });

    EXPECT_TRUE(Check(corsys, false));
    EXPECT_EQ(StoredDate(corsys), "2026-04-05");
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 0);
    EXPECT_EQ(initQObjects, 1);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(Count("rData"), 1);
    EXPECT_EQ(Count("qData"), 0);
    QDate stored;
    ASSERT_TRUE(hall::ReadRenewDate(m_db, stored));
    EXPECT_NE(stored, kToday);

    Exec(QStringLiteral("DROP TRIGGER refuse_archive"));
    EXPECT_TRUE(hall::FlushTicketRecords(engine));
    EXPECT_EQ(Count("qData"), 1);
    EXPECT_EQ(Count("rData"), 0);
    ASSERT_TRUE(hall::ReadRenewDate(m_db, stored));
    EXPECT_EQ(stored, kToday);
    At(QTime(6, 30, 17));
    EXPECT_FALSE(Check(corsys, false));
    EXPECT_EQ(initQObjects, 1);
    EXPECT_EQ(rebuilt, 1);
}

// Ticket work still waiting for the database belongs to the day being archived: the archive
// is stored after it, in its order.
TEST_P(Renew, TicketWorkWaitingForTheDatabaseIsStoredBeforeTheDayIsArchived)
{
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
    At(QTime(6, 0));
    FailCommitsWritingTickets();
    Object(seeded::Dispenser).TDSvcIdx = seeded::A;
    Object(seeded::Dispenser).TDTicketNo = 7;
    hall::AcceptPrinterTicket(engine, seeded::Dispenser, seeded::A, 7, false);
    At(QTime(6, 30, 1));
    EXPECT_TRUE(Check(corsys, false));
    EXPECT_EQ(Service(seeded::A).NormalQ.Count, 0);
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), 0);
    EXPECT_EQ(StoredDate(corsys), "2026-04-05");

    LetCommitsThrough();
    EXPECT_TRUE(hall::FlushTicketRecords(engine));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), 1);
}

// A Corsys.ini that cannot be written (here a folder stands in its place) or holds garbage:
// the database keeps the renew date too, so neither a later check nor a restart that day
// archives the waiting tickets again; the next day renews once, after ResetAt.
TEST_P(Renew, ADateThatCannotBeWrittenStillRenewsOnlyOnceADay)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.File(QStringLiteral("Locked.ini"))));
    const hall::IniFile locked(m_dir.File(QStringLiteral("Locked.ini")));
    At(QTime(6, 31));
    EXPECT_TRUE(Check(locked, false));
    EXPECT_EQ(LogText().count("the date of the renew could not be written"), 1);
    Issue(seeded::A, 1, 100);
    At(QTime(9, 0));
    EXPECT_FALSE(Check(locked, false));
    EXPECT_EQ(Count("rData"), 1);
    // Restarts later that day: the run's memory is gone.
    QFile garbage(m_dir.File(QStringLiteral("Garbage.ini")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("\x00\xff[System\nRenew\x01=\n", 16));
    garbage.close();
    const hall::IniFile unreadable(m_dir.File(QStringLiteral("Garbage.ini")));
    for (const hall::IniFile *ini : {&locked, &unreadable}) {
        Restarted();
        EXPECT_FALSE(Check(*ini, true));
        EXPECT_EQ(Count("rData"), 1);
    }
    EXPECT_EQ(LogText().count("Try to renew on"), 1);
    // The next day: not before ResetAt, although no Corsys.ini names a date.
    Restarted();
    At(QTime(6, 29), kToday.addDays(1));
    EXPECT_FALSE(Check(locked, true));
    At(QTime(6, 31), kToday.addDays(1));
    EXPECT_TRUE(Check(locked, false));
    EXPECT_EQ(Count("rData"), 0);
}

// While the hall runs, the date the database keeps is the one the start read (or the renew
// wrote): a check with no date of today in Corsys.ini never reads it on the hall's
// connection, so a database that does not answer neither holds the bus up nor has the day,
// renewed already, renewed again.
TEST_P(Renew, ARunningCheckTakesTheDatabasesDateFromTheStart)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.File(QStringLiteral("Locked.ini"))));
    const hall::IniFile locked(m_dir.File(QStringLiteral("Locked.ini")));
    ASSERT_TRUE(hall::WriteRenewDate(m_db, kToday));
    Issue(seeded::A, 1, 100);
    At(QTime(9, 0));
    EXPECT_FALSE(Check(locked, true));
    const quint64 works = m_db.WorksBegun();
    for (const QTime time : {QTime(9, 0, 16), QTime(12, 0), QTime(23, 59, 59)}) {
        At(time);
        EXPECT_FALSE(Check(locked, false));
    }
    // The next day: due after ResetAt, from the date in memory alone.
    At(QTime(6, 29), kToday.addDays(1));
    EXPECT_FALSE(Check(locked, false));
    EXPECT_EQ(m_db.WorksBegun(), works);
    EXPECT_EQ(LogText().count("Try to renew on"), 0);
    m_db.CloseDatabase();
    At(QTime(6, 29, 30), kToday.addDays(1));
    EXPECT_FALSE(Check(locked, false));
    EXPECT_EQ(m_db.WorksBegun(), works);
    EXPECT_EQ(LogText().count("Try to renew on"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Renew, ::testing::Values(hall::test::Engine::Sqlite),
                         hall::test::EngineName);
