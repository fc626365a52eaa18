// Opening, schema and closing on both engines; the login loop with a scripted prompt.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/schema.h"
#include "tests/support/printers.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

#include <deque>
#include <optional>

using hall::SqlLogin;
using hall::test::DbFixture;
using hall::test::Engine;

namespace {

// A prompt that answers from a script: each entry is a login to confirm, or none to
// close the window.
class ScriptedPrompt final : public hall::LoginPrompt
{
public:
    std::deque<std::optional<SqlLogin>> answers;
    int asked = 0;

    bool AskLogin(SqlLogin &login) override
    {
        ++asked;
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        login = *answers.front();
        answers.pop_front();
        return true;
    }
};

} // namespace

class DatabaseOpen : public DbFixture
{
protected:
    // Settings that cannot open this engine's database, with a password to look for.
    SqlLogin BadLogin() const
    {
        SqlLogin login = GoodLogin();
        login.SqlPassword = "pw-never-logged";
        if (GetParam() == Engine::Sqlite)
            login.SqlDatabase = "../outside";
        else
            login.SqlDatabase = "no_such_database";
        return login;
    }
};

TEST_P(DatabaseOpen, SchemaHoldsEveryTableAtTheLatestVersion)
{
    const QStringList tables = m_db.Connection().tables();
    for (const char *name : {"Queue", "Display", "Queue-Display", "ScanPlan", "Info-Direction",
                             "Hub", "Message", "Users", "Printer", "rData", "qData"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT MAX("Version") FROM "SchemaVersion")")).toInt(),
              hall::LatestSchemaVersion(m_db));
}

TEST_P(DatabaseOpen, ReopeningKeepsDataAndRunsNoScriptTwice)
{
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, 'kept'))"));
    m_db.CloseDatabase();
    EXPECT_FALSE(m_db.IsOpen());
    SqlLogin login = GoodLogin();
    ASSERT_TRUE(m_db.OpenDatabase(login, nullptr)) << LogText().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "MsgText" FROM "Message")")).toString(),
              QStringLiteral("kept"));
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "SchemaVersion")")).toInt(), 1);
}

TEST_P(DatabaseOpen, TextColumnsKeepEveryByte)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    Exec(QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (?, ?))"),
         {7, hall::BytesValue(all)});
    EXPECT_EQ(hall::ValueBytes(Scalar(QStringLiteral(R"(SELECT "MsgText" FROM "Message")"))), all);
}

TEST_P(DatabaseOpen, FailedOpenWithoutPromptLogsAndNeverShowsThePassword)
{
    m_db.CloseDatabase();
    SqlLogin login = BadLogin();
    EXPECT_FALSE(m_db.OpenDatabase(login, nullptr));
    EXPECT_FALSE(m_db.IsOpen());
    const QByteArray log = LogText();
    EXPECT_TRUE(log.contains("Can't open Queue database!")) << log.constData();
    EXPECT_FALSE(log.contains("pw-never-logged")) << log.constData();
}

TEST_P(DatabaseOpen, PromptCorrectsTheLoginAndTheOpenIsRetried)
{
    m_db.CloseDatabase();
    ScriptedPrompt prompt;
    prompt.answers = {BadLogin(), GoodLogin()};
    SqlLogin login = BadLogin();
    EXPECT_TRUE(m_db.OpenDatabase(login, &prompt));
    EXPECT_EQ(prompt.asked, 2);
    EXPECT_TRUE(m_db.IsOpen());
    EXPECT_FALSE(LogText().contains("Can't open Queue database!"));
}

TEST_P(DatabaseOpen, ClosingThePromptGivesUp)
{
    m_db.CloseDatabase();
    ScriptedPrompt prompt;
    prompt.answers = {std::nullopt};
    SqlLogin login = BadLogin();
    EXPECT_FALSE(m_db.OpenDatabase(login, &prompt));
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_TRUE(LogText().contains("Can't open Queue database!"));
}

TEST_P(DatabaseOpen, ModeZeroSendsNoUserNameOrPassword)
{
    // Mode 0 logs in as the operating-system user over the local socket; the stored user
    // and password are not sent. SQLite has no login and opens its file either way.
    m_db.CloseDatabase();
    SqlLogin login = GoodLogin();
    login.SqlMode = 0;
    login.SqlUser = "no_such_role";
    login.SqlPassword = "not-sent";
    ASSERT_TRUE(m_db.OpenDatabase(login, nullptr)) << LogText().toStdString();
    if (GetParam() == Engine::Postgresql) {
        EXPECT_EQ(Scalar(QStringLiteral("SELECT current_user")).toString(),
                  QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
    }
}

TEST_P(DatabaseOpen, UnknownDriverIsRefused)
{
    m_db.CloseDatabase();
    SqlLogin login = GoodLogin();
    login.SqlDriver = "mssql";
    EXPECT_FALSE(m_db.OpenDatabase(login, nullptr));
    EXPECT_TRUE(LogText().contains("unknown [SQLLogin] Driver \"mssql\""));
}

TEST_P(DatabaseOpen, CloseTwiceAndWorkOnAClosedDatabaseAreHarmless)
{
    m_db.CloseDatabase();
    m_db.CloseDatabase();
    hall::DbWork work(m_db, "Probe");
    EXPECT_FALSE(work.Exec(QStringLiteral("SELECT 1")));
    EXPECT_FALSE(work.Commit());
    EXPECT_TRUE(LogText().contains("Probe: the database is not open"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseOpen,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

// Logins that only a server has.
class ServerLogin : public DatabaseOpen
{
};

TEST_P(ServerLogin, WrongPasswordOverTcpGoesToThePromptAndIsNeverLogged)
{
    // Over TCP the test server asks for a password (the local socket trusts its users).
    m_db.CloseDatabase();
    SqlLogin wrong = GoodLogin();
    wrong.SqlServer = "127.0.0.1," + qgetenv("HALL_TEST_PG_PORT");
    wrong.SqlPassword = "pw-never-logged";
    ScriptedPrompt prompt;
    prompt.answers = {GoodLogin()};
    SqlLogin login = wrong;
    EXPECT_TRUE(m_db.OpenDatabase(login, &prompt));
    EXPECT_EQ(prompt.asked, 1);
    const QByteArray log = LogText();
    EXPECT_TRUE(log.contains("password authentication failed")) << log.constData();
    EXPECT_FALSE(log.contains("pw-never-logged")) << log.constData();
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerLogin, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);

TEST(SqliteDatabase, FileIsNamedAfterTheDatabaseInTheDataFolder)
{
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::Database db(dir.Path(), clock);
    SqlLogin login; // Orv6.8, sqlite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("Orv6.8.sqlite"))));
    for (const char *bad : {"", "../up", "a/b", "a\\b", ".hidden"})
        EXPECT_TRUE(db.SqliteFilePath(bad).isEmpty()) << bad;
}
