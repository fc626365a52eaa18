// The operators of table Users on both engines: the list with its password mask, the
// duplicate check, and adding, changing and deleting one.
#include "engine/db/users.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/shared/password.h"
#include "tests/engine/db/dbfixture.h"

#include <gtest/gtest.h>

using hall::OperatorWrite;
using hall::test::DbFixture;
using hall::test::Engine;

namespace {

// Operators are looked up two ways: by DbId, the row key used for change and delete, and by
// UserId, the number an operator types.
class Operators : public DbFixture
{
protected:
    // This returns the raw bytes of the stored password, so tests can check they are not the typed
    // text.
    QByteArray StoredPassword(int32_t dbId)
    {
        return hall::ValueBytes(
            Scalar(QStringLiteral(R"(SELECT "Psw" FROM "Users" WHERE "DbId" = ?)"), {dbId}));
    }
    int Count() { return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "Users")")).toInt(); }
    // The list as "UserId name password" lines.
    QStringList List()
    {
        // EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT needs a void function. The password
        // column of each record holds what the list shows, not the stored hash.
        std::vector<QSqlRecord> rows;
        EXPECT_TRUE(hall::ReadOperators(m_db, rows));
        QStringList lines;
        for (const QSqlRecord &row : rows)
            lines << QStringLiteral("%1 %2 %3")
                         .arg(row.value(QString::fromLatin1(hall::col::UserId)).toString(),
                              row.value(QString::fromLatin1(hall::col::UserName)).toString(),
                              row.value(QString::fromLatin1(hall::kOperatorPasswordField))
                                  .toString());
        return lines;
    }
    int32_t DbIdOf(int userId)
    {
        return Scalar(QStringLiteral(R"(SELECT "DbId" FROM "Users" WHERE "UserId" = ?)"), {userId})
            .toInt();
    }
};

} // namespace

TEST_P(Operators, AddedOperatorsKeepAHashAndAreListedWithAMask)
{
    EXPECT_EQ(hall::AddOperator(m_db, 7, "An", "1234"), OperatorWrite::Written);
    EXPECT_EQ(hall::AddOperator(m_db, 8, "Ch\xF4", ""), OperatorWrite::Written);
    // A set password is listed as four stars and an empty one as an empty field.
    EXPECT_EQ(List(), (QStringList{QStringLiteral("7 An ****"), QStringLiteral("8 Ch\u00F4 ")}));
    const QByteArray stored = StoredPassword(DbIdOf(7));
    // The stored value differs from what was typed, yet CheckPassword accepts the typed text
    // against it. An empty password is stored empty.
    EXPECT_NE(stored, "1234");
    EXPECT_TRUE(hall::CheckPassword("1234", stored));
    EXPECT_TRUE(StoredPassword(DbIdOf(8)).isEmpty());

    // A taken number writes nothing.
    EXPECT_EQ(hall::AddOperator(m_db, 7, "Binh", "9"), OperatorWrite::DuplicateId);
    EXPECT_EQ(Count(), 2);
    // The typed password never reaches the log.
    EXPECT_FALSE(LogText().contains("1234"));
}

TEST_P(Operators, TheDuplicateCheckLeavesOutTheOperatorBeingChanged)
{
    ASSERT_EQ(hall::AddOperator(m_db, 7, "An", ""), OperatorWrite::Written);
    ASSERT_EQ(hall::AddOperator(m_db, 8, "Binh", ""), OperatorWrite::Written);
    const int32_t an = DbIdOf(7);
    const struct
    {
        const char *name;
        int16_t userId;
        int32_t dbId;
        bool editing;
        bool exists;
    } cases[] = {
        {"a new operator with a taken number", 7, 0, false, true},
        {"a new operator with a free number", 9, 0, false, false},
        {"an operator keeping its own number", 7, an, true, false},
        {"an operator taking another's number", 8, an, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts as the opposite of the expected value, so a call that leaves it unset
        // fails the check.
        bool exists = !c.exists;
        // When editing, the row with dbId is left out of the search. So An keeping 7 finds no
        // duplicate, while An taking 8 does.
        ASSERT_TRUE(hall::CheckUserIdExists(m_db, c.userId, c.dbId, c.editing, exists));
        EXPECT_EQ(exists, c.exists);
    }
}

TEST_P(Operators, AChangeKeepsTheStoredPasswordWhenNoneIsTyped)
{
    ASSERT_EQ(hall::AddOperator(m_db, 7, "An", "1234"), OperatorWrite::Written);
    ASSERT_EQ(hall::AddOperator(m_db, 8, "Binh", ""), OperatorWrite::Written);
    const int32_t an = DbIdOf(7);
    const QByteArray before = StoredPassword(an);

    // An empty password changes the name but keeps the stored hash byte for byte.
    EXPECT_EQ(hall::ChangeOperator(m_db, an, 7, "An Nguyen", ""), OperatorWrite::Written);
    EXPECT_EQ(StoredPassword(an), before);
    // A clash writes nothing: the name stays "An Nguyen" and the hash is unchanged.
    EXPECT_EQ(hall::ChangeOperator(m_db, an, 8, "An", "5678"), OperatorWrite::DuplicateId);
    EXPECT_EQ(List().first(), QStringLiteral("7 An Nguyen ****"));
    EXPECT_EQ(StoredPassword(an), before);

    EXPECT_EQ(hall::ChangeOperator(m_db, an, 17, "An", "5678"), OperatorWrite::Written);
    EXPECT_TRUE(hall::CheckPassword("5678", StoredPassword(an)));
    EXPECT_EQ(List().first(), QStringLiteral("17 An ****"));

    ASSERT_TRUE(hall::DeleteOperator(m_db, an));
    // Changing a deleted row reports Gone rather than Written or Failed.
    EXPECT_EQ(hall::ChangeOperator(m_db, an, 20, "Gone", ""), OperatorWrite::Gone);
    EXPECT_EQ(List(), QStringList{QStringLiteral("8 Binh ")});
}

TEST_P(Operators, FailuresAreReportedAsFailures)
{
    // With the table dropped, every call reports failure instead of returning an empty or false
    // answer.
    Exec(QStringLiteral(R"(DROP TABLE "Users")"));
    std::vector<QSqlRecord> rows;
    EXPECT_FALSE(hall::ReadOperators(m_db, rows));
    bool exists = true;
    EXPECT_FALSE(hall::CheckUserIdExists(m_db, 7, 0, false, exists));
    EXPECT_EQ(hall::AddOperator(m_db, 7, "An", "1234"), OperatorWrite::Failed);
    EXPECT_EQ(hall::ChangeOperator(m_db, 1, 7, "An", "1234"), OperatorWrite::Failed);
    EXPECT_FALSE(hall::DeleteOperator(m_db, 1));
}

// Each operator test is instantiated for SQLite and PostgreSQL and named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, Operators, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
