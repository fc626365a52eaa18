// Service counters, the archive clean-up and the operator lookup on both engines.
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/lockholder.h"

#include "engine/db/dbwork.h"
#include "engine/db/halllookups.h"
#include "engine/db/lookups.h"
#include "engine/db/users.h"
#include "engine/shared/password.h"
#include "tests/support/printers.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QTest>

#include <chrono>
#include <functional>

using hall::test::DbFixture;
using hall::test::Engine;

class Lookups : public DbFixture
{
protected:
    // ID and TicketNo both take `id`, so a test can tell rows apart by ID alone.
    void ArchiveRow(int id, const QDateTime &when)
    {
        Exec(QStringLiteral(
                 R"(INSERT INTO "qData" ("ID", "TicketNo", "DateTime") VALUES (?, ?, ?))"),
             {id, id, when});
    }
    int Archived() { return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "qData")")).toInt(); }
};

// Service 5 links counters 3 and 12 and the main display 40; the expected "3, 12" leaves the main
// display out. Service 7 has no links and gives an empty string.
TEST_P(Lookups, ServiceDisplaysListsCountersInLinkOrder)
{
    // d_Id 1: counter 12, 2: main display 40, 3: counter 3, 4: software counter 21
    // (linked to another service).
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_Type", "d_Address")
                           VALUES (1, 12, 0, 1), (2, 40, 2, 2), (3, 3, 0, 3), (4, 21, 6, 4))"));
    // q_priority 1 for the link to number 3 and 2 for the link to number 12, matching the order in
    // the expected list.
    Exec(QStringLiteral(R"(INSERT INTO "Queue-Display" ("q_Id", "d_Id", "q_priority")
                           VALUES (5, 3, 1), (5, 2, 1), (5, 1, 2), (6, 4, 1))"));
    EXPECT_EQ(hall::GetServiceDisplays(m_db, 5), "3, 12");
    EXPECT_EQ(hall::GetServiceDisplays(m_db, 6), "21");
    EXPECT_EQ(hall::GetServiceDisplays(m_db, 7), "");
}

TEST_P(Lookups, DeleteOldArchiveKeepsTheRecentYears)
{
    // The fake clock stands in 2026: "2" deletes 2024 and before.
    ArchiveRow(1, QDateTime(QDate(2023, 6, 1), QTime(10, 0)));
    // The last second of 2024 is deleted, while the first instant of 2025 in the next row is kept:
    // the bound falls exactly at the start of the year.
    ArchiveRow(2, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    ArchiveRow(3, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    ArchiveRow(4, QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    ASSERT_TRUE(hall::DeleteOldArchive(m_db, "2"));
    EXPECT_EQ(Archived(), 2);
    // Rows 1 and 2 are gone; 3 and 4 are left.
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT MIN("ID") FROM "qData")")).toInt(), 3);
}

TEST_P(Lookups, DeleteOldArchiveRefusesValuesThatAreNotWholeYears)
{
    ArchiveRow(1, QDateTime(QDate(2020, 6, 1), QTime(10, 0)));
    ArchiveRow(2, m_clock.Now());
    // Zero, a negative, text, an empty string, a fraction and trailing letters are each refused
    // without deleting anything.
    for (const char *bad : {"0", "-1", "abc", "", "1.5", "2x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(hall::DeleteOldArchive(m_db, bad));
        // Both the 2020 row and the current row survive every refused value.
        EXPECT_EQ(Archived(), 2);
    }
    // The refused value is written to the log in quotes.
    EXPECT_TRUE(LogText().contains("Auto delete data: [AutoDelete] FromYear \"0\""));
}

TEST_P(Lookups, ManualDeletesTakeTheYearOrTheDaysWithTheirLastInstant)
{
    const QDateTime now = m_clock.Now();
    const QDateTime march1(QDate(2012, 3, 1), QTime(0, 0));
    const QDateTime march16(QDate(2012, 3, 16), QTime(0, 0)); // the bound of 15/03/2012
    const struct
    {
        const char *name;
        std::function<bool()> remove;
        QList<int> kept;
    } cases[] = {
        {"year 2010",
         [&] { return hall::DeleteArchiveUpToYear(m_db, 2010); },
         {3, 4, 5, 6, 7, 8, 9}},
        {"year 2008",
         [&] { return hall::DeleteArchiveUpToYear(m_db, 2008); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"year 9999", [&] { return hall::DeleteArchiveUpToYear(m_db, 9999); }, {9}},
        {"up to 15/03/2012",
         [&] { return hall::DeleteArchiveRange(m_db, std::nullopt, march16); },
         {6, 7, 8, 9}},
        {"01/03/2012 to now",
         [&] { return hall::DeleteArchiveRange(m_db, march1, now); },
         {1, 2, 3, 8, 9}},
        {"01/03/2012 to 15/03/2012",
         [&] { return hall::DeleteArchiveRange(m_db, march1, march16); },
         {1, 2, 3, 6, 7, 8, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled before each case, so every case starts from the same sample and not from what
        // the previous case left.
        FillArchiveSample();
        EXPECT_TRUE(c.remove());
        EXPECT_EQ(ArchiveIds(), c.kept);
    }
}

TEST_P(Lookups, AFailedManualDeleteIsLoggedWithTheDriversText)
{
    // Renamed rather than dropped: the statistics' views depend on it.
    Exec(QStringLiteral(R"(ALTER TABLE "qData" RENAME TO "qDataAway")"));
    EXPECT_FALSE(hall::DeleteArchiveUpToYear(m_db, 2010));
    EXPECT_FALSE(hall::DeleteArchiveRange(m_db, std::nullopt, m_clock.Now()));
    const QByteArray log = LogText();
    // Both calls log under the DeleteArchiveRange prefix, so the delete by year runs through the
    // same statement path.
    EXPECT_EQ(log.count("DeleteArchiveRange: "), 2);
    EXPECT_TRUE(log.contains("qData")) << log.toStdString();
    // The bound times are never logged.
    EXPECT_FALSE(log.contains("2010-12-31")) << log.toStdString();
    // Year 0 also returns false.
    EXPECT_FALSE(hall::DeleteArchiveUpToYear(m_db, 0));
}

TEST_P(Lookups, UserDbIdByOperatorNumber)
{
    Exec(QStringLiteral(R"(INSERT INTO "Users" ("DbId", "UserId", "UserName")
                           VALUES (31, 7, 'An'), (32, 8, 'Binh'))"));
    // The lookup goes from UserId to DbId; an unknown operator number gives 0.
    EXPECT_EQ(hall::GetUserDbId(m_db, 8), 32);
    EXPECT_EQ(hall::GetUserDbId(m_db, 9), 0);
}

// The end while a read of the lookups waits for another session's lock (taken for good, and
// waited for a minute): Stop cancels the read and joins its thread by the end's deadline;
// nothing it read is applied and no read follows.
TEST_P(Lookups, TheEndCancelsAReadThatWaitsAndJoinsItsThread)
{
    using namespace std::chrono_literals;
    if (GetParam() == Engine::Sqlite)
        GTEST_SKIP() << "a SQLite read waits for no lock longer than its busy time-out";
    // Limits of a minute or more make the read wait on the lock instead of timing out before Stop
    // is called.
    m_db.SetStatementLimits({60s, 60s, 90s}, {60s, 60s, 90s});
    // ACCESS EXCLUSIVE blocks even plain reads of "Message", so the lookups read must wait; the
    // holder keeps the lock for up to 60 s.
    hall::test::LockHolder holder(m_db.Settings(), 60s, QStringLiteral(R"("Message")"),
                                  QStringLiteral("ACCESS EXCLUSIVE"));
    ASSERT_TRUE(holder.Taken()) << holder.Error().toStdString();
    int applied = 0;
    {
        hall::LookupsReader reader(m_db, [&applied](hall::HallLookups) { ++applied; });
        ASSERT_TRUE(reader.Start());
        ASSERT_TRUE(reader.Start()) << "a second ask follows the read under way";
        // Stop is only tested once the server shows a session actually waiting for the lock.
        ASSERT_TRUE(ASessionWaitsForALock());
        reader.Stop(QDeadlineTimer(hall::kWorkerStopWait));
        EXPECT_FALSE(reader.Busy());
    }
    // Runs any queued events, so a late apply would still reach the counter.
    QTest::qWait(0);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(LogLines("still waits on the database at the end"), 0) << LogText().constData();
    // True only if the holder still held the lock, that is, the whole case finished within the
    // holder's 60 s deadline.
    EXPECT_TRUE(holder.Release());
}

INSTANTIATE_TEST_SUITE_P(Engines, Lookups, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

class Users : public DbFixture
{
};

TEST_P(Users, OperatorPasswordsAreStoredAsHashes)
{
    // Row 32 holds a plain value written directly and must come out unchanged, which shows that
    // SetUserPassword rewrites only the row it is given.
    Exec(QStringLiteral(R"(INSERT INTO "Users" ("DbId", "UserId", "UserName", "Psw")
                           VALUES (31, 7, 'An', NULL), (32, 8, 'Binh', 'plain-typed'))"));
    ASSERT_TRUE(hall::SetUserPassword(m_db, 31, "an-secret"));
    const QByteArray stored =
        hall::ValueBytes(Scalar(QStringLiteral(R"(SELECT "Psw" FROM "Users" WHERE "DbId" = 31)")));
    EXPECT_FALSE(stored.contains("an-secret"));
    EXPECT_TRUE(stored.startsWith(hall::kPasswordHashPrefix));
    EXPECT_TRUE(hall::CheckPassword("an-secret", stored));
    EXPECT_FALSE(hall::CheckPassword("wrong", stored));
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "Psw" FROM "Users" WHERE "DbId" = 32)")).toString(),
              QStringLiteral("plain-typed"));
    // An unknown DbId changes no row and returns false.
    EXPECT_FALSE(hall::SetUserPassword(m_db, 99, "x"));
    // The plain password never appears in the log, not even on failure.
    EXPECT_FALSE(LogText().contains("an-secret"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Users, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
