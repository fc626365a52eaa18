// The program's net under its SQLite locks: locks ended from inside the process (the file
// opened and closed as a plain file) are found and taken back before another program reads
// the database, so that reader does not take the file for unused and nothing is lost.
#include "engine/db/locknet.h"

#include "engine/db/database.h"
#include "engine/db/livefiles.h"
#include "engine/db/ticketprocs.h"
#include "engine/shared/wait.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatabase.h"
#include "tests/support/logcapture.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Another program on the database: the sqlite3 shell, which reads and closes. Its answer,
// or empty when it did not run.
QByteArray OutsideRead(const QString &file, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file, sql});
    if (!shell.waitForFinished(30000) || shell.exitCode() != 0)
        return {};
    return shell.readAllStandardOutput().trimmed();
}

// What a dialog that reads the files it lists does: open and close each one.
void OpenAndClose(const QString &file)
{
    QFile plain(file);
    if (plain.open(QIODevice::ReadOnly))
        plain.read(16);
}

} // namespace

TEST(DatabaseLockNet, LostLocksAreTakenBackAndAnOutsideReaderLosesNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login; // Orv6.8, SQLite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    const QString file = dir.File(QStringLiteral("Orv6.8.sqlite"));
    hall::DatabaseLockNet net(db);
    for (int16_t ticket = 1; ticket <= 3; ++ticket)
        ASSERT_GT(hall::AddTicket(db, ticket, 1, 0, 0, ";01", 0, false), 0);
    // A second connection of the program to the file (a worker's), open all along: SQLite
    // takes the kernel's locks for the first connection of a process only, so closing and
    // opening one connection would not bring them back while the other is open.
    const QString workerName = QStringLiteral("locknet-worker");
    {
        QSqlDatabase worker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), workerName);
        worker.setDatabaseName(file);
        ASSERT_TRUE(worker.open());
        QSqlQuery read(worker);
        ASSERT_TRUE(read.exec(QStringLiteral("SELECT count(*) FROM rData")) && read.next());
    }
    const int held = hall::test::OwnSqliteLocks(file);
    ASSERT_EQ(held, 2);
    EXPECT_TRUE(net.Look());
    EXPECT_EQ(net.Losses(), 0);

    OpenAndClose(file);
    OpenAndClose(file + QStringLiteral("-wal"));
    OpenAndClose(file + QStringLiteral("-shm"));
    ASSERT_EQ(hall::test::OwnSqliteLocks(file), 0);

    EXPECT_FALSE(net.Look());
    EXPECT_EQ(net.Losses(), 1);
    EXPECT_TRUE(log.Contains("locks on"));
    EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
    EXPECT_TRUE(net.Look());

    // Another program reads and closes; the hall goes on writing; a later reader (or the
    // hall after a crash) sees every ticket.
    EXPECT_EQ(OutsideRead(file, QStringLiteral("SELECT count(*) FROM rData")), "3");
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
    ASSERT_GT(hall::AddTicket(db, 4, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_EQ(OutsideRead(file, QStringLiteral("SELECT count(*) FROM rData")), "4");
    EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
    QSqlDatabase::database(workerName, false).close();
    QSqlDatabase::removeDatabase(workerName);
}

// While the locks were gone another program opened the database, took it for unused,
// folded the write-ahead log into the file and deleted it and the -shm; the program went on
// writing into the deleted files, which a crash would lose. The look finds that the files
// SQLite holds are no longer the folder's, says so, saves what only the deleted log holds
// into the file and opens the connection on the folder's files again: a reader of the
// folder, as the program after a crash, sees every ticket.
TEST(DatabaseLockNet, ALogAnOutsideReaderDeletedIsSavedIntoTheFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login; // Orv6.8, SQLite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    const QString file = dir.File(QStringLiteral("Orv6.8.sqlite"));
    hall::DatabaseLockNet net(db);
    const QString count = QStringLiteral("SELECT count(*) FROM rData");
    for (int16_t ticket = 1; ticket <= 3; ++ticket)
        ASSERT_GT(hall::AddTicket(db, ticket, 1, 0, 0, ";01", 0, false), 0);
    const int held = hall::test::OwnSqliteLocks(file);
    OpenAndClose(file);
    OpenAndClose(file + QStringLiteral("-wal"));
    OpenAndClose(file + QStringLiteral("-shm"));
    ASSERT_EQ(hall::test::OwnSqliteLocks(file), 0);

    // The outside reader, before the look: it folds the log and deletes it.
    ASSERT_EQ(OutsideRead(file, count), "3");
    ASSERT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    for (int16_t ticket = 4; ticket <= 5; ++ticket)
        ASSERT_GT(hall::AddTicket(db, ticket, 1, 0, 0, ";01", 0, false), 0);
    ASSERT_EQ(OutsideRead(file, count), "3"); // tickets 4 and 5 only in the deleted log

    EXPECT_FALSE(net.Look());
    EXPECT_EQ(net.Losses(), 1);
    EXPECT_TRUE(log.Contains("no longer the folder's"));
    EXPECT_TRUE(log.Contains("the connections use the folder's files again"));
    EXPECT_EQ(OutsideRead(file, count), "5");
    EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
    EXPECT_TRUE(net.Look());
    ASSERT_GT(hall::AddTicket(db, 6, 1, 0, 0, ";01", 0, false), 0);
    EXPECT_EQ(OutsideRead(file, count), "6");
    EXPECT_TRUE(hall::ReplacedSqliteFiles(file).isEmpty());
}

TEST(DatabaseLockNet, AskedToLookInsideAWaitItLooksOnceTheOutermostWaitHasEnded)
{
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login; // Orv6.8, SQLite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    const QString file = dir.File(QStringLiteral("Orv6.8.sqlite"));
    // Its own looks far apart: only the ask below makes it look here.
    hall::DatabaseLockNet net(db, std::chrono::hours(1));
    const int held = hall::test::OwnSqliteLocks(file);
    ASSERT_EQ(held, 2);
    OpenAndClose(file);
    ASSERT_LT(hall::test::OwnSqliteLocks(file), held);

    // The take-back may close and open the connection again, a wait on the database: asked
    // inside a wait (a bus exchange), twice, the net holds its look back.
    QTimer inside;
    inside.setSingleShot(true);
    bool asked = false;
    int lossesInside = -1;
    int locksInside = -1;
    QObject::connect(&inside, &QTimer::timeout, [&] {
        EXPECT_EQ(hall::WaitDepth(), 1);
        EXPECT_TRUE(net.Look());
        EXPECT_TRUE(net.Look());
        lossesInside = net.Losses();
        locksInside = hall::test::OwnSqliteLocks(file);
        asked = true;
    });
    inside.start(0);
    ASSERT_TRUE(
        hall::WaitUntil([&] { return asked; }, QDeadlineTimer(10000), &inside, &QTimer::timeout));
    EXPECT_EQ(lossesInside, 0);
    EXPECT_LT(locksInside, held);

    // Once the wait is over: one look, from the program's own loop, and the locks are back.
    EXPECT_TRUE(QTest::qWaitFor([&net] { return net.Losses() > 0; }, 10000));
    EXPECT_EQ(net.Losses(), 1);
    EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
    EXPECT_TRUE(log.Contains("locks on"));
}

// Another program reads and writes the database beside the hall (the sqlite3 shell in a
// write transaction): its locks over the same bytes hide the hall's from the kernel's
// query, and the net does not take that for a loss. A real loss meanwhile is found, said
// once however many looks it takes to mend, and its end is said too.
TEST(DatabaseLockNet, AnotherProgramsLocksAreNotTakenForALoss)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login; // Orv6.8, SQLite
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    ASSERT_GT(hall::AddTicket(db, 1, 1, 0, 0, ";01", 0, false), 0);
    const QString file = dir.File(QStringLiteral("Orv6.8.sqlite"));
    const int held = hall::test::OwnSqliteLocks(file);
    ASSERT_GT(held, 0);

    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file});
    ASSERT_TRUE(shell.waitForStarted(30000));
    shell.write("BEGIN IMMEDIATE;\nSELECT count(*) FROM rData;\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&shell] { return shell.waitForReadyRead(100) || shell.bytesAvailable() > 0; }, 30000));
    EXPECT_EQ(shell.readAllStandardOutput().trimmed(), "1");

    hall::DatabaseLockNet net(db, std::chrono::hours(1));
    for (int look = 0; look < 3; ++look)
        EXPECT_TRUE(net.Look());
    EXPECT_EQ(net.Losses(), 0);
    EXPECT_FALSE(log.Contains("locks on")) << log.Lines().join('\n').constData();

    OpenAndClose(file);
    OpenAndClose(file + QStringLiteral("-shm"));
    ASSERT_EQ(hall::test::OwnSqliteLocks(file), 0);
    EXPECT_FALSE(net.Look());
    EXPECT_EQ(net.Losses(), 1);
    EXPECT_TRUE(net.Look());
    EXPECT_EQ(log.Count("were lost"), 1);
    EXPECT_EQ(log.Count("not back yet"), 0) << log.Lines().join('\n').constData();

    shell.closeWriteChannel();
    EXPECT_TRUE(shell.waitForFinished(30000));
    // Alone on the file again, the kernel's query sees them.
    EXPECT_EQ(hall::test::OwnSqliteLocks(file), held);
}
