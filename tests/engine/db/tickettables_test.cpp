// The ticket tables as wholes on both engines: archive, clear, counts, waiting tickets,
// messages.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "tests/support/printers.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <chrono>

using hall::test::DbFixture;
using hall::test::Engine;

// Each test runs once per engine (see the instantiation at the end), and the helpers read the
// tables through the fixture's own connection.
class TicketTables : public DbFixture
{
protected:
    // The table name is pasted into the SQL text as a quoted identifier, not bound as a value, so
    // it must be a plain table name.
    int Count(const char *table)
    {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "%1")").arg(QLatin1String(table)))
            .toInt();
    }

    // Every row of `table` in ID order, all columns (rData and qData have the same ones,
    // in the same order).
    QList<QVariantList> Rows(const char *table)
    {
        // EXPECT_TRUE is used below instead of ASSERT_TRUE because gtest's ASSERT macros only work
        // in functions returning void. On a failed query this returns an empty list.
        QList<QVariantList> rows;
        QSqlQuery query(m_db.Connection());
        EXPECT_TRUE(query.exec(
            QStringLiteral(R"(SELECT * FROM "%1" ORDER BY "ID")").arg(QLatin1String(table))));
        // Ordering by ID makes the lists of rData before and qData after comparable element by
        // element.
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        return rows;
    }

    // Three tickets (one called, one finished, one transferred and emergency), a display
    // with saved information and a service that stopped issuing. Every column of the
    // finished ticket is filled.
    void FillDay()
    {
        // The schedule here fixes the times the archive test checks. ids[0] is announced at T, the
        // clock moves 2 minutes, and then it is finished, so its DateTimeServ is Now minus 120 s
        // and its DateTimeFinish is Now.
        Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Number", "d_Address", "LastInfo")
                               VALUES (1, 10, '0027031'))"));
        Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_disablenewticket")
                               VALUES (1, 1))"));
        ids[0] = hall::AddTicket(m_db, 101, 1, 0, 0, ";01;04", 0, false);
        ids[1] = hall::AddTicket(m_db, 102, 1, 5, 3, ";01", 1, true);
        ids[2] = hall::AddTicket(m_db, 103, 2, 0, 0, ";02", 0, false);
        hall::TicketSetAnnounced(m_db, ids[0], 1, 0, 1, 1);
        m_clock.Advance(std::chrono::minutes(2));
        hall::TicketSetFinish(m_db, ids[0], 6);
        hall::TicketSetAnnounced(m_db, ids[1], 1, 0, 1, 0);
        // The rating, which only the statistics read.
        Exec(QStringLiteral(R"(UPDATE "rData" SET "vote" = 2 WHERE "ID" = ?)"), {ids[0]});
    }

    // Zero until FillDay fills them with the IDs AddTicket returned.
    int32_t ids[3] = {};
};

// The rows are read before archiving so that qData can be compared with what rData held.
TEST_P(TicketTables, ArchiveMovesEveryRowAndStartsAFreshDay)
{
    FillDay();
    const QList<QVariantList> before = Rows("rData");
    ASSERT_EQ(before.size(), 3);
    // The column count of 18 pins the indexes 1, 5, 6 and 8 that the checks below read.
    ASSERT_EQ(before[0].size(), 18);
    ASSERT_TRUE(hall::ArchiveTickets(m_db));
    EXPECT_EQ(Count("rData"), 0);
    // The whole rows are compared, IDs included, so archiving keeps each ticket's ID.
    EXPECT_EQ(Rows("qData"), before);                                  // every column of every row
    EXPECT_EQ(before[1][1].toInt(), 102);                              // TicketNo
    EXPECT_EQ(before[0][5].toDateTime(), m_clock.Now().addSecs(-120)); // DateTimeServ
    EXPECT_EQ(before[0][6].toDateTime(), m_clock.Now());               // DateTimeFinish
    EXPECT_EQ(before[0][8].toInt(), 6);                                // Action
    // Archiving also empties the display's saved information and lets the stopped service issue
    // again (0).
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "LastInfo" FROM "Display")")).toString(), QString());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "q_disablenewticket" FROM "Queue")")).toInt(), 0);
}

// The units are reset even when there is no ticket to move.
TEST_P(TicketTables, ArchiveOfAnEmptyDayStillClearsTheUnits)
{
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Number", "LastInfo") VALUES (1, '55'))"));
    Exec(QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_disablenewticket") VALUES (1, 1))"));
    ASSERT_TRUE(hall::ArchiveTickets(m_db));
    EXPECT_EQ(Count("qData"), 0);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "LastInfo" FROM "Display")")).toString(), QString());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "q_disablenewticket" FROM "Queue")")).toInt(), 0);
}

// Renaming Display makes the third step fail after the copy and the delete have run. The counts
// below show both steps undone on both engines.
TEST_P(TicketTables, ArchiveFailingHalfwayChangesNothingAndCanBeRetried)
{
    FillDay();
    // The copy and the delete succeed, the update of Display then fails.
    Exec(QStringLiteral(R"(ALTER TABLE "Display" RENAME TO "DisplayAway")"));
    EXPECT_FALSE(hall::ArchiveTickets(m_db));
    EXPECT_TRUE(LogText().contains("ArchiveTickets: "));
    EXPECT_EQ(Count("rData"), 3);
    EXPECT_EQ(Count("qData"), 0);

    // With the name restored, the same call moves all three rows, so a failed archive leaves
    // nothing that blocks a retry.
    Exec(QStringLiteral(R"(ALTER TABLE "DisplayAway" RENAME TO "Display")"));
    ASSERT_TRUE(hall::ArchiveTickets(m_db));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), 3);
}

// Unlike ArchiveTickets, this leaves q_disablenewticket at 1 while still emptying LastInfo.
TEST_P(TicketTables, ClearTicketsEmptiesWithoutArchiving)
{
    FillDay();
    ASSERT_TRUE(hall::ClearTickets(m_db));
    EXPECT_EQ(Count("rData"), 0);
    EXPECT_EQ(Count("qData"), 0);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "LastInfo" FROM "Display")")).toString(), QString());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "q_disablenewticket" FROM "Queue")")).toInt(), 1);
}

TEST_P(TicketTables, OnlyIssuedTicketsCountForHighestNumberAndCount)
{
    // Each result starts at -1, so an output the call never set shows as a failure rather than as
    // a plausible 0.
    auto max = [this](int32_t service) {
        int32_t result = -1;
        EXPECT_TRUE(hall::GetMaxTicket(m_db, service, result));
        return result;
    };
    auto count = [this](int32_t service) {
        int32_t result = -1;
        EXPECT_TRUE(hall::GetTicketCount(m_db, service, result));
        return result;
    };
    // Service 0 counts every service. The ticket numbered 9, added with 1 where the others have 0,
    // is left out. So service 2 gives max 7 and count 2, service 0 gives max 7 and count 3, and
    // service 8, which has no tickets, gives 0.
    EXPECT_EQ(max(0), 0);
    EXPECT_EQ(count(0), 0);
    hall::AddTicket(m_db, 5, 2, 0, 0, ";02", 0, false);
    hall::AddTicket(m_db, 9, 2, 0, 0, ";02", 1, false);
    hall::AddTicket(m_db, 7, 2, 0, 0, ";02", 0, false);
    hall::AddTicket(m_db, 3, 4, 0, 0, ";04", 0, false);
    EXPECT_EQ(max(2), 7);
    EXPECT_EQ(count(2), 2);
    EXPECT_EQ(max(0), 7);
    EXPECT_EQ(count(0), 3);
    EXPECT_EQ(max(4), 3);
    EXPECT_EQ(max(8), 0);
}

// c is announced and drops out, while a, b and d come back in ID order. Passing -1 lists every
// display, and passing 7 keeps only d, whose DisplayId is 7.
TEST_P(TicketTables, UnannouncedTicketsComeInIdOrder)
{
    const int32_t a = hall::AddTicket(m_db, 10, 2, 0, 0, ";02", 0, false);
    const int32_t b = hall::AddTicket(m_db, 11, 2, 0, 0, ";02", 0, true);
    const int32_t c = hall::AddTicket(m_db, 12, 2, 0, 0, ";02", 0, false);
    const int32_t d = hall::AddTicket(m_db, 13, 2, 7, 0, ";02;05", 1, false);
    hall::TicketSetAnnounced(m_db, c, 3, 0, 2, 0);

    std::vector<hall::RDataRow> rows;
    ASSERT_TRUE(hall::OpenUnannouncedTickets(m_db, -1, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ID, a);
    EXPECT_EQ(rows[1].ID, b);
    EXPECT_TRUE(rows[1].ticketFlag);
    EXPECT_EQ(rows[2].ID, d);
    EXPECT_EQ(rows[2].TicketNo, 13);
    EXPECT_EQ(rows[2].DisplayId, 7);
    EXPECT_EQ(rows[2].Flags, 1);
    EXPECT_EQ(rows[2].ticketChain, ";02;05");
    EXPECT_EQ(rows[2].DateTime, m_clock.Now());

    // rows is reused, and a size of 1 shows that the second call replaces its contents rather than
    // appending.
    ASSERT_TRUE(hall::OpenUnannouncedTickets(m_db, 7, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ID, d);
}

// The converter wraps its input in angle brackets, so a result that passed through it is
// recognisable. A NULL text and a missing ID both return an empty string without going through the
// converter.
TEST_P(TicketTables, MessageTextGoesThroughTheDeviceConversion)
{
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))"),
         {4, hall::BytesValue("Xin m\xf6\xe0i")});
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (5, NULL))"));
    const hall::VniToDevice upper = [](const QByteArray &vni) { return "<" + vni + ">"; };
    EXPECT_EQ(hall::GetMessageText(m_db, 4, upper), "<Xin m\xf6\xe0i>");
    EXPECT_EQ(hall::GetMessageText(m_db, 5, upper), "");
    EXPECT_EQ(hall::GetMessageText(m_db, 6, upper), "");
}

// Each test is instantiated for SQLite and PostgreSQL and named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, TicketTables,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
