// The later build's schema upgrade on both engines, from databases in the shared shape
// (no UserDesc, MsgText at 64) and in shapes that differ from it.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/laterschema.h"

#include <QSqlQuery>

using hall::test::DbFixture;
using hall::test::Engine;

namespace {

constexpr char kAddLine[] = "Add [UserDesc] field to [Users]";
constexpr char kWidenLine[] = "Change length field of [MsgText] to 128";

} // namespace

class LaterSchema : public DbFixture
{
protected:
    // Opens the database again, as the later build (with the upgrade) or as the main
    // program (without).
    void Reopen(bool later = true)
    {
        m_db.CloseDatabase();
        m_db.SetSchemaUpgrade(later ? &hall::UpgradeSchema : nullptr);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(m_db.OpenDatabase(login, nullptr)) << LogText().toStdString();
    }

    int LogCount(const char *line) const { return int(LogText().count(line)); }

    // The declared size of `column` of `table`; -1 when the table has no such column.
    int SizeOf(const char *table, const char *column)
    {
        for (const auto &[name, size] : ColumnsOf(QString::fromLatin1(table))) {
            if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return size;
        }
        return -1;
    }

    // Message with MsgText at `size` (0: an undeclared text), keeping any rows.
    void ResizeMsgText(int size)
    {
        const QString type =
            size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("TEXT");
        if (GetParam() == Engine::Postgresql) {
            Exec(QStringLiteral(R"(ALTER TABLE "Message" ALTER COLUMN "MsgText" TYPE %1)")
                     .arg(type));
            return;
        }
        Exec(QStringLiteral(R"(CREATE TABLE "Message_rebuild" ("ID" INTEGER PRIMARY KEY, )"
                            R"("MsgText" %1))")
                 .arg(type));
        Exec(QStringLiteral(R"(INSERT INTO "Message_rebuild" SELECT * FROM "Message")"));
        Exec(QStringLiteral(R"(DROP TABLE "Message")"));
        Exec(QStringLiteral(R"(ALTER TABLE "Message_rebuild" RENAME TO "Message")"));
    }
};

TEST_P(LaterSchema, TheFirstOpenUpgradesAndLaterOnesOnlyRead)
{
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (3, 'kept'))"));
    ASSERT_EQ(SizeOf("Users", "UserDesc"), -1);
    ASSERT_EQ(SizeOf("Message", "MsgText"), 64);

    Reopen();
    EXPECT_EQ(LogCount(kAddLine), 1);
    EXPECT_EQ(LogCount(kWidenLine), 1);
    EXPECT_EQ(ColumnsOf(QStringLiteral("Users")).last(),
              std::make_pair(QStringLiteral("UserDesc"), 50));
    EXPECT_EQ(SizeOf("Message", "MsgText"), 128);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "MsgText" FROM "Message" WHERE "ID" = 3)")).toString(),
        QStringLiteral("kept"));
    // The new sizes hold: 128 characters fit, 129 do not (SQLite by its check).
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (4, ?))"),
         {QString(128, QLatin1Char('m'))});
    Exec(QStringLiteral(
             R"(INSERT INTO "Users" ("UserId", "UserName", "UserDesc") VALUES (1, 'An', ?))"),
         {QString(50, QLatin1Char('d'))});
    QSqlQuery tooLong(m_db.Connection());
    tooLong.prepare(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (5, ?))"));
    tooLong.addBindValue(QString(129, QLatin1Char('m')));
    EXPECT_FALSE(tooLong.exec());

    Reopen();
    Reopen();
    EXPECT_EQ(LogCount(kAddLine), 1);
    EXPECT_EQ(LogCount(kWidenLine), 1);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Message")")).toInt(), 2);
}

TEST_P(LaterSchema, AColumnInAnotherCaseCountsAsPresent)
{
    Exec(QStringLiteral(R"(ALTER TABLE "Users" ADD "USERDESC" VARCHAR(50))"));
    Reopen();
    EXPECT_EQ(LogCount(kAddLine), 0);
    EXPECT_EQ(LogCount(kWidenLine), 1);
    EXPECT_EQ(ColumnsOf(QStringLiteral("Users")).size(), 5);
}

// Any size but 128, no size included, is set to 128, rows kept.
TEST_P(LaterSchema, MsgTextOfAnyOtherSizeBecomes128)
{
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'one'))"));
    int widened = 0;
    for (int size : {200, 0, 127}) {
        SCOPED_TRACE(size);
        ResizeMsgText(size);
        Reopen();
        EXPECT_EQ(LogCount(kWidenLine), ++widened);
        EXPECT_EQ(SizeOf("Message", "MsgText"), 128);
        EXPECT_EQ(
            Scalar(QStringLiteral(R"(SELECT "MsgText" FROM "Message" WHERE "ID" = 1)")).toString(),
            QStringLiteral("one"));
    }
}

TEST_P(LaterSchema, AMessageTableWithoutMsgTextIsLeftAlone)
{
    Exec(QStringLiteral(R"(DROP TABLE "Message")"));
    Exec(QStringLiteral(
        R"(CREATE TABLE "Message" ("ID" INTEGER PRIMARY KEY, "Other" VARCHAR(64)))"));
    Reopen();
    EXPECT_EQ(LogCount(kWidenLine), 0);
    EXPECT_EQ(LogCount(kAddLine), 1);
    EXPECT_EQ(SizeOf("Message", "Other"), 64);
    EXPECT_EQ(SizeOf("Message", "MsgText"), -1);
}

TEST_P(LaterSchema, TheMainProgramsOpenChangesNothing)
{
    Reopen(false);
    EXPECT_EQ(SizeOf("Users", "UserDesc"), -1);
    EXPECT_EQ(SizeOf("Message", "MsgText"), 64);
    EXPECT_EQ(LogCount(kAddLine) + LogCount(kWidenLine), 0);
}

// A stored text longer than the new size: the change is refused, the reason logged
// instead of its line, the rows and the old size kept, and the open goes on.
TEST_P(LaterSchema, ARefusedChangeIsLoggedAndTheOpenGoesOn)
{
    ResizeMsgText(200);
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, ?))"),
         {QString(150, QLatin1Char('x'))});
    Reopen();
    EXPECT_EQ(LogCount(kWidenLine), 0);
    EXPECT_EQ(LogCount("UpgradeSchema"), 1) << LogText().toStdString();
    EXPECT_EQ(LogCount(kAddLine), 1);
    EXPECT_TRUE(m_db.IsOpen());
    EXPECT_EQ(SizeOf("Message", "MsgText"), 200);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT LENGTH("MsgText") FROM "Message")")).toInt(), 150);

    Exec(QStringLiteral(R"(UPDATE "Message" SET "MsgText" = 'short')"));
    Reopen(); // tried again at the next open
    EXPECT_EQ(LogCount(kWidenLine), 1);
    EXPECT_EQ(SizeOf("Message", "MsgText"), 128);
}

INSTANTIATE_TEST_SUITE_P(Engines, LaterSchema,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
