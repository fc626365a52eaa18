// How routines run on both engines: work nested in other work (savepoints), the check of
// every name a statement spells, and the values a statement carries.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "tests/support/printers.h"

#include <QDateTime>
#include <QSqlQuery>

#include <limits>

using hall::DbWork;
using hall::test::DbFixture;
using hall::test::Engine;

class NestedWork : public DbFixture
{
protected:
    // A message row written by a work of its own (nested when another is open).
    bool AddMessage(int id, const char *routine = "AddMessage")
    {
        DbWork work(m_db, routine);
        work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, 'm'))"),
                  {id});
        return work.Commit();
    }

    // Writes message `id`, then fails on a second statement: a routine that fails halfway.
    bool AddMessageThenFail(int id)
    {
        DbWork work(m_db, "HalfWay");
        work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, 'x'))"),
                  {id});
        work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, 'x'))"),
                  {id}); // the same key again
        return work.Commit();
    }

    QString Messages()
    {
        QString ids;
        QSqlQuery query(m_db.Connection());
        EXPECT_TRUE(query.exec(QStringLiteral(R"(SELECT "ID" FROM "Message" ORDER BY "ID")")));
        while (query.next())
            ids += query.value(0).toString() + QLatin1Char(' ');
        return ids.trimmed();
    }
};

TEST_P(NestedWork, InnerFailureUndoesItsOwnPartAndTheOuterGoesOn)
{
    DbWork outer(m_db, "Outer");
    ASSERT_TRUE(outer.Exec(
        QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'outer'))")));
    EXPECT_TRUE(AddMessage(2));
    EXPECT_FALSE(AddMessageThenFail(3));
    EXPECT_TRUE(outer.Ok()); // the outer work decides what an inner failure means
    EXPECT_TRUE(AddMessage(4));
    EXPECT_TRUE(
        outer.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (5, 'o'))")));
    ASSERT_TRUE(outer.Commit());
    EXPECT_EQ(Messages(), QStringLiteral("1 2 4 5"));
    EXPECT_TRUE(LogText().contains("HalfWay: ")) << LogText().constData();
}

TEST_P(NestedWork, OuterRollbackUndoesTheInnerWorkToo)
{
    AddMessage(9);
    {
        DbWork outer(m_db, "Outer");
        EXPECT_TRUE(AddMessage(1));
        EXPECT_GT(hall::AddTicket(m_db, 101, 1, 0, 0, ";01", 0, false), 0);
        EXPECT_TRUE(hall::ClearTickets(m_db));
        EXPECT_GT(hall::AddTicket(m_db, 102, 1, 0, 0, ";01", 0, false), 0);
        // No commit: the outer work ends rolled back.
    }
    EXPECT_EQ(Messages(), QStringLiteral("9"));
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")).toInt(), 0);

    // A failure of the outer's own undoes what inner work stored before it.
    {
        DbWork outer(m_db, "Outer");
        EXPECT_TRUE(AddMessage(2));
        outer.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (9, 'dup'))"));
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(Messages(), QStringLiteral("9"));
}

TEST_P(NestedWork, WorkInsideAFailedWorkFailsAtOnce)
{
    AddMessage(1);
    DbWork outer(m_db, "Outer");
    outer.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'dup'))"));
    ASSERT_FALSE(outer.Ok());
    // PostgreSQL refuses every statement of a failed transaction, SQLite would not: both
    // refuse the inner work before it runs.
    EXPECT_FALSE(AddMessage(2, "Inner"));
    EXPECT_TRUE(LogText().contains("Inner: the enclosing work has already failed"));
    EXPECT_FALSE(outer.Commit());
    EXPECT_EQ(Messages(), QStringLiteral("1"));
}

TEST_P(NestedWork, WorkAfterACommitIsNotNested)
{
    DbWork first(m_db, "First");
    first.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'a'))"));
    ASSERT_TRUE(first.Commit());
    // `first` still lives, but its transaction is over: this is a transaction of its own,
    // which a savepoint (PostgreSQL allows none outside a transaction) would not be.
    EXPECT_TRUE(AddMessage(2));
    EXPECT_EQ(Messages(), QStringLiteral("1 2"));
}

INSTANTIATE_TEST_SUITE_P(Engines, NestedWork, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

class NameCheck : public DbFixture
{
};

// Spellings later parts of the system's description use for the same columns, and names
// written bare: SQLite would take them, PostgreSQL would not; the check refuses them on
// both before the statement runs.
TEST_P(NameCheck, OtherSpellingsFailOnEveryEngine)
{
    struct Case
    {
        const char *sql;
        const char *problem;
    } cases[] = {
        {R"(SELECT "Datetime" FROM "rData")", R"(unknown name "Datetime")"},
        {R"(SELECT "DbID" FROM "Users")", R"(unknown name "DbID")"},
        {R"(SELECT "d_VoicerID", "d_Name" FROM "Display")", R"(unknown name "d_VoicerID")"},
        {R"(SELECT "dir_Id" FROM "Info-Direction")", R"(unknown name "dir_Id")"},
        {R"(SELECT COUNT("Ticketno") FROM "rData")", R"(unknown name "Ticketno")"},
        {R"(SELECT "TicketNo" FROM "RData")", R"(unknown name "RData")"},
        {R"(SELECT Ticketno FROM "rData")", "the name Ticketno is not quoted"},
        {R"(SELECT "ID" FROM rData)", "the name rData is not quoted"},
        {R"(SELECT "ID" FROM "rData)", "an identifier is not closed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        DbWork work(m_db, "Probe");
        EXPECT_FALSE(work.Exec(QString::fromLatin1(c.sql)));
        EXPECT_FALSE(work.Commit());
        EXPECT_TRUE(LogText().contains(QByteArray("Probe: ") + c.problem)) << LogText().constData();
    }
}

TEST_P(NameCheck, LiteralsCommentsAndSqlWordsAreNotNames)
{
    const char *good[] = {
        R"(SELECT 'Datetime rData "x"', "ID" FROM "rData" ORDER BY "ID" -- "Datetime")",
        R"(SELECT "Order", "Action", "Call", "Type" FROM "ScanPlan", "rData", "Printer" /* rData */)",
        R"(SELECT 'it''s "Datetime"' FROM "Hub")",
    };
    for (const char *sql : good) {
        SCOPED_TRACE(sql);
        DbWork work(m_db, "Probe");
        EXPECT_TRUE(work.Exec(QString::fromLatin1(sql))) << LogText().constData();
        EXPECT_TRUE(work.Commit());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NameCheck, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

// A statement's values written and read back as they were, whatever they hold: quotes,
// backslashes, question marks, a NULL string, numbers at the ends of their ranges, a time,
// a text that compares as a number; a question mark in the statement's own quoted text is
// no placeholder. On PostgreSQL the values are in the statement's text, which the server
// runs without preparing it.
using StatementValues = DbFixture;

TEST_P(StatementValues, WrittenAndReadBackAsTheyWere)
{
    const QDateTime when(QDate(2026, 12, 7), QTime(9, 30, 15, 250));
    const QStringList texts = {
        QStringLiteral("O'Brien"),     QStringLiteral("a \\ b \\' c"),
        QStringLiteral("why? ?"),      QStringLiteral("\"quoted\""),
        QStringLiteral("$1 $$ x"),     QStringLiteral("Ölçü €"),
        QStringLiteral("'); DROP --"), QStringLiteral(""),
    };
    int id = 1;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        DbWork work(m_db, "Values");
        ASSERT_TRUE(
            work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))"),
                      {id, text}));
        ASSERT_TRUE(work.Exec(QStringLiteral(R"(SELECT "MsgText", COUNT(*) FROM "Message"
                                                WHERE "ID" = ? AND "MsgText" = ? AND 'is it?' <> ?
                                                GROUP BY "MsgText")"),
                              {QString::number(id), text, QStringLiteral("?")}));
        ASSERT_TRUE(work.Query().next());
        EXPECT_EQ(work.Query().value(0).toString(), text);
        EXPECT_EQ(work.Query().value(1).toInt(), 1);
        ASSERT_TRUE(work.Commit());
        ++id;
    }

    DbWork work(m_db, "Values");
    ASSERT_TRUE(
        work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))"),
                  {std::numeric_limits<int>::max(), QVariant(QString())}));
    ASSERT_TRUE(work.Exec(QStringLiteral(R"(SELECT COUNT(*) FROM "Message"
                                            WHERE "ID" = ? AND "MsgText" IS NULL)"),
                          {qint64(std::numeric_limits<int>::max())}));
    ASSERT_TRUE(work.Query().next());
    EXPECT_EQ(work.Query().value(0).toInt(), 1);
    ASSERT_TRUE(work.Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId",
                                            "DisplayId", "DateTime", "Action", "ticketChain")
                                            VALUES (?, ?, ?, ?, ?, ?))"),
                          {int16_t(-32768), 1, 0, when, 0, QStringLiteral(";01")}));
    ASSERT_TRUE(work.Exec(
        QStringLiteral(R"(SELECT "TicketNo", "DateTime" FROM "rData" WHERE "DateTime" = ?)"),
        {when}));
    ASSERT_TRUE(work.Query().next());
    EXPECT_EQ(work.Query().value(0).toInt(), -32768);
    EXPECT_EQ(work.Query().value(1).toDateTime(), when);
    if (GetParam() == Engine::Postgresql) {
        // Nothing prepared on the server for the statements with values.
        QSqlQuery prepared(m_db.Connection());
        ASSERT_TRUE(prepared.exec(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")));
        ASSERT_TRUE(prepared.next());
        EXPECT_EQ(prepared.value(0).toInt(), 0);
    }
    ASSERT_TRUE(work.Commit());
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementValues,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
