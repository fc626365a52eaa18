// How routines run on both engines: work nested in other work (savepoints), the check of
// every name a statement spells, and the values a statement carries.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/statementtext.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "tests/support/printers.h"

#include <QDateTime>
#include <QSqlDriver>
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

// A work that joins a JoinWhole one (a start's reads joining its load) has no savepoint:
// its failure is the outer work's too, even when its caller goes on (a read whose failure it
// tolerates), and the outer work commits nothing. PostgreSQL's COMMIT of such a transaction
// would end in a rollback that reports no error, and the load would say it was read.
TEST_P(NestedWork, AJoinedWorksFailureFailsTheWorkItJoined)
{
    DbWork outer(m_db, "Load");
    outer.JoinWhole();
    ASSERT_TRUE(outer.Exec(
        QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'outer'))")));
    EXPECT_TRUE(AddMessage(2));
    EXPECT_FALSE(AddMessageThenFail(3));
    EXPECT_FALSE(outer.Ok());
    EXPECT_FALSE(outer.Commit());
    EXPECT_EQ(Messages(), QString());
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

// A work of one read sends no transaction of its own: the server runs its statement as
// one (PostgreSQL's transaction then began with that statement). A second statement fails
// it. Begun inside another work, it is part of that work's transaction and sees its rows.
TEST_P(NestedWork, AOneReadWorkIsItsOwnTransactionOrPartOfTheOneOpen)
{
    const bool postgresql = GetParam() == Engine::Postgresql;
    const QString sameStart = postgresql ? QStringLiteral("SELECT now() = statement_timestamp()")
                                         : QStringLiteral("SELECT 1");
    const QString count = QStringLiteral(R"(SELECT COUNT("ID") FROM "Message")");
    {
        DbWork read(m_db, "OneRead", hall::WorkLength::Short, hall::WorkScope::OneRead);
        ASSERT_TRUE(read.Exec(sameStart)) << LogText().constData();
        ASSERT_TRUE(read.Query().next());
        EXPECT_TRUE(read.Query().value(0).toBool());
        EXPECT_FALSE(read.Exec(count));
        EXPECT_FALSE(read.Commit());
    }
    EXPECT_TRUE(LogText().contains("OneRead: a second statement in a work of one read"))
        << LogText().constData();

    DbWork outer(m_db, "Outer");
    outer.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'a'))"));
    {
        DbWork read(m_db, "Inside", hall::WorkLength::Short, hall::WorkScope::OneRead);
        ASSERT_TRUE(read.Exec(count));
        ASSERT_TRUE(read.Query().next());
        EXPECT_EQ(read.Query().value(0).toInt(), 1);
        EXPECT_TRUE(read.Exec(sameStart)) << "inside a work it is an ordinary part of it";
        ASSERT_TRUE(read.Query().next());
        EXPECT_EQ(read.Query().value(0).toBool(), !postgresql);
        EXPECT_TRUE(read.Commit());
    }
    EXPECT_TRUE(outer.Commit());
    EXPECT_EQ(Messages(), QStringLiteral("1"));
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

// Which statements get their values written into their text, and what the server makes of
// them: the scan follows quoted texts and names only, so a statement with a comment, a
// dollar sign or a text with backslash escapes goes to the driver's prepared path, where a
// value that would end that part of the statement (a newline after --, */, $$, \') is a
// value or the statement fails, and nothing else runs. A number is a quoted literal: after
// a minus it is no comment, and compared with text it takes text's type.
using StatementSyntax = DbFixture;

TEST_P(StatementSyntax, ValuesGoIntoTheTextOnlyWhereTheScanFollowsIt)
{
    const QString insert = QStringLiteral(R"(INSERT INTO "Message" ("ID") VALUES (9); --)");
    struct Case
    {
        QString sql;
        QVariantList values;
        QString text;   // the statement with its values; empty: sent prepared
        QString result; // the first column, or "fails"
    };
    const Case cases[] = {
        {QStringLiteral("SELECT 10-?"),
         {-5},
         QStringLiteral("SELECT 10-'-5'"),
         QStringLiteral("15")},
        {QStringLiteral(R"(SELECT COUNT(*) FROM "Message" WHERE "MsgText" = ?)"),
         {5},
         QStringLiteral(R"(SELECT COUNT(*) FROM "Message" WHERE "MsgText" = '5')"),
         QStringLiteral("0")},
        {QStringLiteral("SELECT 'it''s?' || ?"),
         {QStringLiteral("x")},
         QStringLiteral("SELECT 'it''s?' || 'x'"),
         QStringLiteral("it's?x")},
        {QStringLiteral("SELECT ? IS NULL"),
         {QVariant()},
         QStringLiteral("SELECT NULL IS NULL"),
         QStringLiteral("true")},
        {QStringLiteral("SELECT CAST(? AS text) -- which one?"),
         {QStringLiteral("a"), QLatin1Char('\n') + insert},
         {},
         QStringLiteral("fails")},
        {QStringLiteral("SELECT CAST(? AS text) -- which one"),
         {QStringLiteral("a")},
         {},
         QStringLiteral("a")},
        {QStringLiteral("SELECT CAST(? AS text) /* which one? */"),
         {QStringLiteral("a"), QStringLiteral("*/; ") + insert},
         {},
         QStringLiteral("fails")},
        {QStringLiteral("SELECT CAST(? AS text) || $$?$$"),
         {QStringLiteral("a"), QStringLiteral("$$; ") + insert},
         {},
         QStringLiteral("fails")},
        {QStringLiteral(R"(SELECT E'\'?' || CAST(? AS text))"),
         {QStringLiteral("'; ") + insert, QStringLiteral("b")},
         {},
         QStringLiteral("fails")},
        {QStringLiteral("SELECT CAST(? AS text)"),
         {QStringLiteral("a"), QStringLiteral("b")},
         {},
         QStringLiteral("fails")},
    };
    const QSqlDriver &driver = *m_db.Connection().driver();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        QString text;
        EXPECT_EQ(hall::WithValues(driver, c.sql, c.values, text), !c.text.isEmpty());
        EXPECT_EQ(text, c.text);
        DbWork work(m_db, "Syntax");
        work.Quiet();
        QString result = QStringLiteral("fails");
        if (work.Exec(c.sql, c.values) && work.Query().next())
            result = work.Query().value(0).toString();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(work.Commit(), c.result != QLatin1String("fails"));
    }
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementSyntax, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);

// The server's words about a statement it refuses name the values it was given (the input,
// the failing row, the statement's line); none of them reaches the log or the work's
// failure, while the names the statement spells do.
using FailureWords = DbFixture;

TEST_P(FailureWords, NoValueOfAStatementIsLogged)
{
    const QString insert =
        QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))");
    {
        DbWork work(m_db, "NotANumber");
        EXPECT_FALSE(work.Exec(insert, {QStringLiteral("Secret \"one\" two"), 1}));
        EXPECT_FALSE(work.FailureText().contains("Secret"));
        EXPECT_FALSE(work.FailureText().contains("two"));
    }
    {
        DbWork work(m_db, "NoKey");
        EXPECT_FALSE(work.Exec(insert, {QVariant(), QStringLiteral("Secret three")}));
    }
    EXPECT_EQ(LogLines("NotANumber: ERROR:  invalid input syntax for type integer: \"...\""), 1)
        << LogText().constData();
    EXPECT_EQ(LogLines(R"(NoKey: ERROR:  null value in column "ID" of relation "Message" )"
                       R"(violates not-null constraint)"),
              1)
        << LogText().constData();
    EXPECT_EQ(LogLines("Secret"), 0) << LogText().constData();
    EXPECT_EQ(LogLines("two"), 0) << LogText().constData();
}

// The name of the constraint that refused a row says which rule refused, whoever made it: it
// stays in the line, while the values around it still do not.
TEST_P(FailureWords, TheRefusingConstraintsNameIsLogged)
{
    Exec(QStringLiteral(R"(ALTER TABLE "Message" ADD CONSTRAINT "Message_Rule"
                           CHECK ("MsgText" NOT LIKE 'Secret%'))"));
    const QString insert =
        QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))");
    ASSERT_TRUE(hall::RunStatement(m_db, "First", insert, {1, QStringLiteral("one")}));
    EXPECT_FALSE(hall::RunStatement(m_db, "Twice", insert, {1, QStringLiteral("Other \"two\"")}));
    EXPECT_FALSE(hall::RunStatement(m_db, "Checked", insert, {2, QStringLiteral("Secret three")}));
    EXPECT_EQ(LogLines(R"(Twice: ERROR:  duplicate key value violates unique constraint )"
                       R"("Message_pkey")"),
              1)
        << LogText().constData();
    EXPECT_EQ(LogLines(R"(Checked: ERROR:  new row for relation "Message" violates check )"
                       R"(constraint "Message_Rule")"),
              1)
        << LogText().constData();
    EXPECT_EQ(LogLines("Secret"), 0) << LogText().constData();
    EXPECT_EQ(LogLines("two"), 0) << LogText().constData();
}

INSTANTIATE_TEST_SUITE_P(Engines, FailureWords, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);

// What the database refuses is told from what it refuses for the moment, on either engine
// alike: a rule of the table (a CHECK, a NOT NULL, a key given twice) and a value no column
// can hold are refusals, each with its rule or words; whose they are, the data's or a rule's
// that refuses every row, is told by other work (refusedwork.h).
using Refusals = DbFixture;

TEST_P(Refusals, EachEngineSaysWhatRefusedTheData)
{
    Exec(QStringLiteral(R"(DROP TABLE "Message")"));
    Exec(QStringLiteral(R"(CREATE TABLE "Message" ("ID" INTEGER PRIMARY KEY,
                           "MsgText" VARCHAR(64) NOT NULL CHECK ("MsgText" <> 'refused')))"));
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'one'))"));
    struct Case
    {
        const char *name;
        QVariant id;
        QVariant text;
    };
    const Case cases[] = {
        {"check", 2, QStringLiteral("refused")},
        {"not null", 3, QVariant()},
        {"key given twice", 1, QStringLiteral("again")},
        {"no number", QStringLiteral("abc"), QStringLiteral("four")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DbWork work(m_db, "Refusal");
        work.Quiet();
        EXPECT_FALSE(
            work.Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))"),
                      {c.id, c.text}));
        EXPECT_TRUE(work.Refused()) << work.FailureText().constData();
        // Whose the refusal is, the server does not say.
        EXPECT_FALSE(work.RefusedForCertain()) << work.FailureCode().constData();
        EXPECT_FALSE(work.FailureRule().isEmpty());
        EXPECT_FALSE(work.FailureCode().isEmpty());
    }
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Refusals, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
