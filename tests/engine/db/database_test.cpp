// Opening, schema and closing on both engines; the login loop with a scripted prompt.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/livefiles.h"
#include "engine/db/schema.h"
#include "engine/db/ticketprocs.h"
#include "tests/support/livedatabase.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTcpServer>

#include <algorithm>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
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

// The schema scripts of each engine against the one list of names: every column of every
// table, in order, spelt exactly (PostgreSQL would refuse any other spelling), with its
// declared size.
TEST_P(DatabaseOpen, EveryColumnHasItsCanonicalSpellingAndSize)
{
    const QStringList tables = m_db.Connection().tables();
    for (const hall::DbTable &table : hall::DbSchema()) {
        SCOPED_TRACE(table.name);
        const QString name = QString::fromLatin1(table.name);
        EXPECT_TRUE(tables.contains(name));
        const QList<std::pair<QString, int>> columns = ColumnsOf(name);
        ASSERT_EQ(columns.size(), qsizetype(table.columns.size()));
        for (size_t i = 0; i < table.columns.size(); ++i) {
            EXPECT_EQ(columns[i].first, QString::fromLatin1(table.columns[i].name));
            EXPECT_EQ(columns[i].second, table.columns[i].size) << table.columns[i].name;
        }
    }
}

// Sizes given by the windows that edit the columns, written out here: a value of the full
// size is stored, one byte more is refused by both engines alike.
TEST_P(DatabaseOpen, SizedTextColumnsHoldTheirSizeAndNoMore)
{
    struct Case
    {
        const char *table;
        const char *column;
        int size;
        bool ownId; // the table numbers no rows itself
    } cases[] = {
        {"Queue", "q_Name", 64, false},       {"Queue", "q_Description", 64, false},
        {"Queue", "q_Notes", 64, false},      {"Queue", "q_Next", 128, false},
        {"Display", "d_VoicerId", 16, false}, {"Message", "MsgText", 64, true},
        {"Users", "UserName", 30, false},     {"rData", "ticketChain", 128, false},
        {"qData", "ticketChain", 128, true},
    };
    int id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QString sql =
            (c.ownId ? QStringLiteral(R"(INSERT INTO "%1" ("ID", "%2") VALUES (?, ?))")
                     : QStringLiteral(R"(INSERT INTO "%1" ("%2") VALUES (?))"))
                .arg(QLatin1String(c.table), QLatin1String(c.column));
        for (int length : {c.size, c.size + 1}) {
            // A VNI byte above 0x7F counts one, as the windows count it.
            const QVariant text = hall::BytesValue(QByteArray(length, '\xF9'));
            hall::DbWork work(m_db, "SizeProbe");
            work.Exec(sql, c.ownId ? QVariantList{id++, text} : QVariantList{text});
            EXPECT_EQ(work.Commit(), length == c.size) << length;
        }
    }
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
    // One row per script (their numbers may leave gaps), none twice, the last one last.
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "SchemaVersion")")).toInt(),
        Scalar(QStringLiteral(R"(SELECT COUNT(DISTINCT "Version") FROM "SchemaVersion")")).toInt());
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT MAX("Version") FROM "SchemaVersion")")).toInt(),
              hall::LatestSchemaVersion(m_db));
}

TEST_P(DatabaseOpen, TextColumnsKeepEveryByte)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "LastInfo") VALUES (?, ?))"),
         {7, hall::BytesValue(all)});
    EXPECT_EQ(hall::ValueBytes(Scalar(QStringLiteral(R"(SELECT "LastInfo" FROM "Display")"))), all);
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

TEST_P(ServerLogin, ModeZeroSaysWhenItLeavesAHostServerUnused)
{
    // Mode 0 goes over the local socket; a host name in Server is not used, and the log
    // says so rather than leaving the user to wonder why the server is never reached.
    m_db.CloseDatabase();
    SqlLogin login = GoodLogin();
    login.SqlMode = 0;
    login.SqlServer = "db.example," + qgetenv("HALL_TEST_PG_PORT");
    (void)m_db.OpenDatabase(login, nullptr); // only the log line counts here
    EXPECT_TRUE(LogText().contains("[SQLLogin] Server is not a socket folder and is not used"))
        << LogText().constData();
    EXPECT_FALSE(LogText().contains("db.example"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerLogin, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);

// A login to a PostgreSQL server blocks until the server answers or the connect time-out
// passes: the log says what the start waits for before it waits, and the failure after it.
TEST(PostgresqlDatabase, TheLoginSaysItWaitsForTheServerBeforeItWaits)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::test::TestDir dir;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    SqlLogin login;
    login.SqlDriver = "postgresql";
    login.SqlServer = "127.0.0.1," + QByteArray::number(port);
    login.SqlMode = 1;
    login.SqlUser = "nobody";
    login.SqlDatabase = "nothing";
    hall::Database db(dir.Path(), clock);
    EXPECT_FALSE(db.OpenDatabase(login, nullptr));
    const QList<QByteArray> lines = log.Lines();
    const auto waits = std::find_if(lines.begin(), lines.end(), [](const QByteArray &line) {
        return line.startsWith("OpenDatabase: waiting for the PostgreSQL server to answer (at most "
                               "25 s)");
    });
    ASSERT_NE(waits, lines.end()) << lines.join('\n').constData();
    const auto failed = std::find_if(lines.begin(), lines.end(), [](const QByteArray &line) {
        return line.startsWith("OpenDatabase: ") && !line.contains("waiting for");
    });
    ASSERT_NE(failed, lines.end());
    EXPECT_LT(waits - lines.begin(), failed - lines.begin());
}

TEST(SqliteDatabase, ALockHeldByAnotherProgramFailsTheRoutineAndIsLogged)
{
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::LogWriter log(dir.Path(), clock);
    hall::SetLogWriter(&log);
    hall::Database db(dir.Path(), clock);
    SqlLogin login;
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    {
        // Another program (the configuration program) writing to the same file.
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(dir.File(QStringLiteral("Orv6.8.sqlite")));
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        EXPECT_EQ(hall::AddTicket(db, 1, 1, 0, 0, ";01", 0, false), 0);
        lock.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    EXPECT_GT(hall::AddTicket(db, 1, 1, 0, 0, ";01", 0, false), 0);
    QFile file(log.LogFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("AddTicket: statement given up: lock time-out"));
    hall::SetLogWriter(nullptr);
}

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

// Opening a file this program already holds (the configuration program's database is the
// Corbase.mdb the statistics read) asks SQLite whether it is a database: a plain read of
// its header would end the locks the other connection holds. Files that are no database
// are still refused.
TEST(SqliteDatabase, OpeningAFileThisProgramHoldsLeavesItsLocks)
{
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LiveDatabase live(dir.File(QStringLiteral("Corbase.mdb")));
    ASSERT_TRUE(live.IsOpen());
    const int held = live.Locks();
    ASSERT_GT(held, 0);
    hall::Database db(dir.Path(), clock);
    ASSERT_TRUE(db.OpenFile(live.Path()));
    EXPECT_EQ(live.Locks(), held);
    db.CloseDatabase();
    EXPECT_EQ(live.Locks(), held);

    for (const QByteArray &bytes : {QByteArray(), QByteArray("a text, no database")}) {
        SCOPED_TRACE(bytes.constData());
        const QString other = dir.Write(QStringLiteral("other.mdb"), bytes);
        EXPECT_FALSE(db.OpenFile(other));
        EXPECT_EQ(QFileInfo(other).size(), bytes.size());
    }
}

// The count of a process's locks that the lock tests rely on, and the program's own look at
// its locks, stay whole while other processes take and drop hundreds of locks: the
// kernel's list of all locks then runs over many pages, which a reader of /proc/locks gets
// one at a time, with lines left out (before, the look found the locks lost now and then
// and took them back for nothing).
TEST(LiveDatabase, TheLockCountHoldsWhileOtherProcessesLockAndUnlock)
{
    hall::test::TestDir dir;
    hall::test::LiveDatabase live(dir.File(QStringLiteral("Orv6.8.sqlite")));
    ASSERT_TRUE(live.IsOpen());
    const int held = live.Locks();
    ASSERT_EQ(held, 2); // the file's shared lock and the -shm's
    const QString scratch = dir.Write(QStringLiteral("scratch"), QByteArray(1024, 'x'));
    const QByteArray scratchPath = QFile::encodeName(scratch);
    constexpr int kChurners = 2;
    constexpr int kLocksEach = 300;
    pid_t churners[kChurners] = {};
    // The children started are ended however the case ends.
    const auto endChurners = qScopeGuard([&churners] {
        for (const pid_t churner : churners) {
            if (churner > 0) {
                ::kill(churner, SIGKILL);
                ::waitpid(churner, nullptr, 0);
            }
        }
    });
    for (pid_t &churner : churners) {
        churner = ::fork();
        if (churner == 0) {
            // Every other byte locked, then each dropped and taken again, until killed.
            const int fd = ::open(scratchPath.constData(), O_RDWR);
            struct flock lock
            {
            };
            lock.l_whence = SEEK_SET;
            lock.l_len = 1;
            for (unsigned round = 0;; ++round) {
                lock.l_start = off_t(2 * (round % kLocksEach));
                lock.l_type = F_WRLCK;
                ::fcntl(fd, F_SETLK, &lock);
                lock.l_start = off_t(2 * ((round + kLocksEach / 2) % kLocksEach));
                lock.l_type = round >= kLocksEach ? F_UNLCK : F_RDLCK;
                ::fcntl(fd, F_SETLK, &lock);
            }
        }
        ASSERT_GT(churner, 0);
    }
    int torn = 0;
    for (int look = 0; look < 60; ++look) {
        const int now = live.Locks();
        if (now != held && ++torn == 1)
            ADD_FAILURE() << "look " << look << ": " << now << " locks, " << held << " held";
    }
    EXPECT_EQ(torn, 0);

    // The program's own look, while another process's read locks over the whole database
    // file and -shm hide this process's from the kernel's query (each lock in the way
    // names one holder), as a shell reading the database beside the hall does.
    const QString file = dir.File(QStringLiteral("Orv6.8.sqlite"));
    const QString shm = file + QStringLiteral("-shm");
    int hidden[2] = {-1, -1};
    ASSERT_EQ(::pipe2(hidden, O_CLOEXEC), 0);
    pid_t hider = ::fork();
    if (hider == 0) {
        bool locked = true;
        for (const QString &path : {file, shm}) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            struct flock lock
            {
            };
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            locked = locked && fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
        }
        const char ready = locked ? '1' : '0';
        (void)!::write(hidden[1], &ready, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(hidden[1]);
    const auto endHider = qScopeGuard([&hider, &hidden] {
        ::close(hidden[0]);
        if (hider > 0) {
            ::kill(hider, SIGKILL);
            ::waitpid(hider, nullptr, 0);
        }
    });
    ASSERT_GT(hider, 0);
    char ready = 0;
    ASSERT_EQ(::read(hidden[0], &ready, 1), 1);
    ASSERT_EQ(ready, '1') << "the other process took no locks over the files";
    int missed = 0;
    for (int look = 0; look < 1000; ++look) {
        const int onFile = hall::HeldPosixLocks(file);
        const int onShm = hall::HeldPosixLocks(shm);
        if ((onFile <= 0 || onShm <= 0) && ++missed == 1)
            ADD_FAILURE() << "look " << look << ": " << onFile << " on the file, " << onShm
                          << " on the -shm";
    }
    EXPECT_EQ(missed, 0);
}
