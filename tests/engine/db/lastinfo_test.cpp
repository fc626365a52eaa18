// Display.LastInfo by d_Id on both engines: units that share a d_Number keep their own,
// bytes come back as written, a read failure is told from an empty value.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/lastinfo.h"
#include "tests/support/printers.h"

using hall::test::DbFixture;
using hall::test::Engine;

class LastInfo : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A counter and a main display with the same d_Number.
        Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_Type", "d_Address")
                               VALUES (1, 7, 0, 1), (2, 7, 2, 2))"));
    }
};

TEST_P(LastInfo, EachRowKeepsItsOwnText)
{
    const QByteArray table = ";<<<;<;"
                             "0012072"
                             "\x16\x16\x16\x16\x16\x16\x1b";
    EXPECT_TRUE(hall::SetDisplayLastInfo(m_db, 1, "42"));
    EXPECT_TRUE(hall::SetDisplayLastInfo(m_db, 2, table));
    QByteArray text;
    EXPECT_TRUE(hall::GetDisplayLastInfo(m_db, 1, text));
    EXPECT_EQ(text, "42");
    EXPECT_TRUE(hall::GetDisplayLastInfo(m_db, 2, text));
    EXPECT_EQ(text, table);

    // No such row: nothing written, nothing read, and no failure.
    EXPECT_FALSE(hall::SetDisplayLastInfo(m_db, 9, "1"));
    EXPECT_TRUE(hall::GetDisplayLastInfo(m_db, 9, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_P(LastInfo, AReadThatFailsSaysSo)
{
    m_db.CloseDatabase();
    QByteArray text = "stale";
    EXPECT_FALSE(hall::GetDisplayLastInfo(m_db, 1, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(hall::SetDisplayLastInfo(m_db, 1, "42"));
}

INSTANTIATE_TEST_SUITE_P(Engines, LastInfo, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
