// The ticket-event routines on both engines, with times from a fake clock.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/schema.h"
#include "engine/db/ticketprocs.h"
#include "tests/support/printers.h"

#include <QSqlQuery>

using hall::test::DbFixture;
using hall::test::Engine;

// The fixture adds a helper that reads one column of an rData row by its ID.
class TicketProcs : public DbFixture
{
protected:
    QVariant Column(int32_t id, const char *column)
    {
        // The column name is put into the SQL in quotes, since names cannot be bound; the ID is
        // bound as a value.
        return Scalar(
            QStringLiteral(R"(SELECT "%1" FROM "rData" WHERE "ID" = ?)").arg(QLatin1String(column)),
            {id});
    }
};

TEST_P(TicketProcs, AddTicketStoresTheRowAndReturnsItsId)
{
    // The second call's display id 12, flag 1 and true come back as DisplayId, Flags and
    // ticketFlag, while the first call's zeros stay 0.
    const int32_t first = hall::AddTicket(m_db, 101, 4, 0, 0, ";02;05", 0, false);
    const int32_t second = hall::AddTicket(m_db, 7, 5, 12, 3, ";05", 1, true);
    // IDs are positive and grow with each ticket; 0 is what AddTicket returns when it stores
    // nothing, as the closed-database case shows.
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);

    EXPECT_EQ(Column(first, "TicketNo").toInt(), 101);
    EXPECT_EQ(Column(first, "ServiceId").toInt(), 4);
    EXPECT_EQ(Column(first, "DisplayId").toInt(), 0);
    // The issue time is the fake clock's; the serve and finish times stay null until later
    // routines set them.
    EXPECT_EQ(Column(first, "DateTime").toDateTime(), m_clock.Now());
    EXPECT_TRUE(Column(first, "DateTimeServ").isNull());
    EXPECT_TRUE(Column(first, "DateTimeFinish").isNull());
    EXPECT_EQ(Column(first, "Announced").toInt(), 0);
    EXPECT_EQ(Column(first, "Action").toInt(), 0);
    EXPECT_EQ(Column(first, "Flags").toInt(), 0);
    EXPECT_EQ(Column(first, "ticketFlag").toInt(), 0);
    EXPECT_EQ(Column(first, "ticketChain").toString(), QStringLiteral(";02;05"));

    EXPECT_EQ(Column(second, "DisplayId").toInt(), 12);
    EXPECT_EQ(Column(second, "Flags").toInt(), 1);
    EXPECT_EQ(Column(second, "ticketFlag").toInt(), 1);
}

TEST_P(TicketProcs, TicketSetAnnouncedMarksTheCall)
{
    const int32_t id = hall::AddTicket(m_db, 101, 4, 0, 0, ";02", 0, false);
    m_clock.Advance(std::chrono::minutes(3));
    // Three minutes after the issue: Announced becomes 1, DisplayId changes from 0 to 9,
    // DateTimeServ takes the clock's time and Call the last argument, while the finish time stays
    // null.
    ASSERT_TRUE(hall::TicketSetAnnounced(m_db, id, 9, -1, 4, 1));
    EXPECT_EQ(Column(id, "Announced").toInt(), 1);
    EXPECT_EQ(Column(id, "DisplayId").toInt(), 9);
    EXPECT_EQ(Column(id, "DateTimeServ").toDateTime(), m_clock.Now());
    EXPECT_EQ(Column(id, "Call").toInt(), 1);
    EXPECT_TRUE(Column(id, "DateTimeFinish").isNull());
}

TEST_P(TicketProcs, TicketSetFinishStoresTimeAndAction)
{
    const int32_t id = hall::AddTicket(m_db, 101, 4, 0, 0, ";02", 0, false);
    m_clock.Advance(std::chrono::minutes(10));
    // Ten minutes on, the finish time and action 6 are stored on the same row.
    ASSERT_TRUE(hall::TicketSetFinish(m_db, id, 6));
    EXPECT_EQ(Column(id, "DateTimeFinish").toDateTime(), m_clock.Now());
    EXPECT_EQ(Column(id, "Action").toInt(), 6);
}

TEST_P(TicketProcs, AnUnknownTicketIsLoggedAndChangesNothing)
{
    const int32_t id = hall::AddTicket(m_db, 101, 4, 0, 0, ";02", 0, false);
    // No row has an ID 100 past the only ticket: both routines return false and log the routine's
    // name, the finish line with the ID, while the real row keeps Action and Announced at 0.
    EXPECT_FALSE(hall::TicketSetFinish(m_db, id + 100, 1));
    EXPECT_FALSE(hall::TicketSetAnnounced(m_db, id + 100, 9, 0, 4, 0));
    EXPECT_EQ(Column(id, "Action").toInt(), 0);
    EXPECT_EQ(Column(id, "Announced").toInt(), 0);
    const QByteArray log = LogText();
    EXPECT_TRUE(log.contains("TicketSetFinish: no ticket row " + QByteArray::number(id + 100)));
    EXPECT_TRUE(log.contains("TicketSetAnnounced: no ticket row"));
}

TEST_P(TicketProcs, DisplaySetInfoKeepsTheLastStatusPerUnit)
{
    ASSERT_TRUE(hall::DisplaySetInfo(m_db, 3, 0, 0, 0));
    m_clock.Advance(std::chrono::seconds(5));
    // A second call for unit 3 replaces that unit's values instead of adding a row: calls for
    // units 3, 3 and 4 leave two rows, with unit 3 holding 65 and the time of its later call, five
    // seconds after the first.
    ASSERT_TRUE(hall::DisplaySetInfo(m_db, 3, 1, 0, 65));
    ASSERT_TRUE(hall::DisplaySetInfo(m_db, 4, 0, 0, 0));
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "DisplayStatus")")).toInt(), 2);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "Value2" FROM "DisplayStatus" WHERE "dID" = 3)")).toInt(),
        65);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "Value4" FROM "DisplayStatus" WHERE "dID" = 3)"))
                  .toDateTime(),
              m_clock.Now());
}

TEST_P(TicketProcs, TimesStayLocalWhateverTheServersZone)
{
    // The zone is set on the database and the hall reconnects, since ALTER DATABASE settings reach
    // only new sessions; the time read back, and a WHERE on that same local time, must both match
    // the clock with no shift.
    if (GetParam() == Engine::Postgresql) {
        // A server whose zone differs from the program's (UTC+14 is nobody's local zone
        // here); SQLite has no zone.
        const QString name = Scalar(QStringLiteral("SELECT current_database()")).toString();
        Exec(QStringLiteral(R"(ALTER DATABASE "%1" SET timezone TO 'Pacific/Kiritimati')")
                 .arg(name));
        m_db.CloseDatabase();
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(m_db.OpenDatabase(login, nullptr)) << LogText().toStdString();
    }
    const int32_t id = hall::AddTicket(m_db, 101, 4, 0, 0, ";02", 0, false);
    EXPECT_EQ(Column(id, "DateTime").toDateTime(), m_clock.Now());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "DateTime" = ?)"),
                     {m_clock.Now()})
                  .toInt(),
              1);
}

// rData keeps 128 bytes of a chain; a longer route loses its end, never the ticket.
TEST_P(TicketProcs, ALongChainIsStoredCutAfterItsLastWholeItem)
{
    // Items of 3 bytes: 42 make 126 and fit, 43 make 129 and lose the last. Items of 8 bytes: 17
    // make 136, 16 make exactly 128. One ";" with 127 nines fills 128, so ";01" is dropped whole.
    struct Case
    {
        const char *name;
        QByteArray chain;
        QByteArray stored;
    } cases[] = {
        {"42 items fit", QByteArray(";07").repeated(42), QByteArray(";07").repeated(42)},
        {"43 items keep 42", QByteArray(";07").repeated(43), QByteArray(";07").repeated(42)},
        {"cut on an item's start", QByteArray(";1234567").repeated(17),
         QByteArray(";1234567").repeated(16)},
        {"cut at an item's end", ";" + QByteArray(127, '9') + ";01", ";" + QByteArray(127, '9')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = hall::AddTicket(m_db, 101, 4, 0, 0, c.chain, 0, false);
        ASSERT_GT(id, 0);
        // ValueBytes compares the stored bytes as they are, so any cut, even one inside an item,
        // would show.
        EXPECT_EQ(hall::ValueBytes(Column(id, "ticketChain")), c.stored);
    }
    // The log has a line for the chains that were cut.
    EXPECT_TRUE(LogText().contains("AddTicket: the ticket chain is longer than 128 bytes"));
}

// After rows written with IDs of their own, the next row without one gets a free ID.
TEST_P(TicketProcs, SyncIdentityMovesTheNumberingPastExplicitIds)
{
    // Rows with their own IDs 100 and 250; after SyncIdentity the next ticket gets 251, one past
    // the highest.
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("ID", "TicketNo") VALUES (100, 1), (250, 2))"));
    ASSERT_TRUE(hall::SyncIdentity(m_db, "rData"));
    EXPECT_EQ(hall::AddTicket(m_db, 3, 4, 0, 0, ";02", 0, false), 251);
    Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Id", "q_Number") VALUES (40, 1))"));
    // SyncIdentity also works while an outer DbWork is open: after the explicit q_Id 40, the
    // work's own insert gets 41 before it commits.
    hall::DbWork outer(m_db, "Import"); // inside a routine's work, as a restore runs it
    EXPECT_TRUE(hall::SyncIdentity(m_db, "Queue"));
    EXPECT_TRUE(outer.Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Number") VALUES (2)
                                             RETURNING "q_Id")")));
    ASSERT_TRUE(outer.Query().next());
    EXPECT_EQ(outer.Query().value(0).toInt(), 41);
    EXPECT_TRUE(outer.Commit());
    // SyncIdentity returns false for qData, whose rows carry their own ID, and for "rdata", a name
    // that differs from the table's only in case.
    EXPECT_FALSE(hall::SyncIdentity(m_db, "qData")); // rows bring their own ID
    EXPECT_FALSE(hall::SyncIdentity(m_db, "rdata"));
}

// A numbering ahead of the rows (rows archived or deleted, inserts rolled back) stays ahead:
// an ID given once is never given again, whatever the table holds now.
TEST_P(TicketProcs, SyncIdentityNeverMovesTheNumberingBack)
{
    int32_t last = 0;
    // With IDs 1, 2 and 3, the delete removes 2 and 3 and the next ticket still gets 4; after
    // every row is deleted the next gets 5, never a number already given.
    for (int16_t n = 1; n <= 3; ++n)
        last = hall::AddTicket(m_db, n, 4, 0, 0, ";02", 0, false);
    ASSERT_GT(last, 0);
    Exec(QStringLiteral(R"(DELETE FROM "rData" WHERE "ID" > ?)"), {last - 2});
    ASSERT_TRUE(hall::SyncIdentity(m_db, "rData"));
    EXPECT_EQ(hall::AddTicket(m_db, 4, 4, 0, 0, ";02", 0, false), last + 1);
    Exec(QStringLiteral(R"(DELETE FROM "rData")"));
    ASSERT_TRUE(hall::SyncIdentity(m_db, "rData"));
    EXPECT_EQ(hall::AddTicket(m_db, 5, 4, 0, 0, ";02", 0, false), last + 2);
}

TEST_P(TicketProcs, ClosedDatabaseGivesNoIdAndALogLine)
{
    // On a closed database AddTicket gives 0, TicketSetFinish gives false, and the log names the
    // routine.
    m_db.CloseDatabase();
    EXPECT_EQ(hall::AddTicket(m_db, 1, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_FALSE(hall::TicketSetFinish(m_db, 1, 0));
    EXPECT_TRUE(LogText().contains("AddTicket: the database is not open"));
}

// Each case runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, TicketProcs,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
