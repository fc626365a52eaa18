// The backup list of the data folder, the copy of a backup over Corbase.mdb, and the
// restore that closes and opens every connection around it.
#include "setup/backuprestore.h"

#include "engine/db/corbaseregistry.h"
#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/db/laterschema.h"
#include "engine/db/sqllogin.h"
#include "engine/journal/pendingwork.h"
#include "engine/shared/inifile.h"
#include "tests/setup/corbasefiles.h"
#include "tests/support/fakeclock.h"
#include "tests/support/livedatabase.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using hall::BakItem;
using hall::IniFile;
using hall::test::ReadMessageFile;
using hall::test::TestCorbaseMember;
using hall::test::TestDir;
using hall::test::WriteMessageFile;

namespace {

// The working file's name; a restore also finds the file when its letters are in another case.
const QString kCorbase = QStringLiteral("Corbase.mdb");

// Hidden files and folders are listed too, sorted by name, so a leftover temporary file, -wal or
// -shm shows in any comparison.
QStringList FolderEntries(const TestDir &dir)
{
    return QDir(dir.Path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(BakList, TheFourthCharacterOfTheNameIsTheBackupNumber)
{
    // Only the fourth character counts: "bak12" gives 1, while a letter, a dot, a zero or a
    // non-ASCII digit give 0.
    const struct
    {
        const char *name;
        int n;
    } cases[] = {{"bak1.mdb", 1}, {"BAK7.MDB", 7}, {"bak12.mdb", 1},    {"bakX.mdb", 0},
                 {"bak.mdb", 0},  {"bak0.mdb", 0}, {"bak\u0663.mdb", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::BakNumber(QString::fromUtf8(c.name)), c.n);
    }
}

// A backup is listed only if it is a file ending in .mdb in any case and the [bakup] section of
// Corsys.ini has an item for its number. The caption is that item's value.
TEST(BakList, ListsTheBackupsThatHaveACaptionInNameOrder)
{
    TestDir dir;
    for (const char *name : {"bak5.mdb", "bakX.mdb", "BAK3.MDB", "bak12.mdb", "bak1.mdb",
                             "bak3.mdb.old", "backup.txt"})
        dir.Write(QString::fromLatin1(name), "backup");
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("bak7.mdb")));
    IniFile corsys(dir.File(QStringLiteral("Corsys.ini")));
    // The file is written after the IniFile is made and is still read, so the list reads the file
    // when it is built.
    dir.Write(QStringLiteral("Corsys.ini"),
              "[bakup]\r\nitem1=02/05/2012\r\nitem3=04/05/2012\r\nitem7=10/05/2012\r\n");

    // Built again on each call, so the item0 written later is seen. The order ignores case:
    // BAK3.MDB comes after bak12.mdb.
    auto listed = [&] {
        QList<std::tuple<QByteArray, int, QString>> entries;
        for (const BakItem &item : hall::LoadBakList(dir.Path(), corsys))
            entries.append({item.caption, item.n, item.fileName});
        return entries;
    };
    using E = std::tuple<QByteArray, int, QString>;
    // bak5 has no item5, bakX no item0; bak12 is backup 1 again; a folder is no backup.
    EXPECT_EQ(listed(), (QList<E>{{"02/05/2012", 1, QStringLiteral("bak1.mdb")},
                                  {"02/05/2012", 1, QStringLiteral("bak12.mdb")},
                                  {"04/05/2012", 3, QStringLiteral("BAK3.MDB")}}));

    // With item0 present, bakX.mdb (number 0) is listed, last by name; backup.txt is still left
    // out.
    ASSERT_TRUE(corsys.WriteIni("bakup", "item0", "01/05/2012"));
    EXPECT_EQ(listed().last(), E("01/05/2012", 0, QStringLiteral("bakX.mdb")));
}

TEST(BakList, AFillReplacesWhatTheListShowed)
{
    TestDir dir;
    dir.Write(QStringLiteral("bak2.mdb"), "backup");
    dir.Write(QStringLiteral("Corsys.ini"), "[bakup]\r\nitem2=03/05/2012\r\n");
    const IniFile corsys(dir.File(QStringLiteral("Corsys.ini")));
    QStandardItemModel list;
    list.appendRow(new QStandardItem(QStringLiteral("left from before")));
    list.appendRow(new QStandardItem(QStringLiteral("and another")));

    // The fill clears the rows that were there before adding its own. The caption is the display
    // text, and the backup number sits in Qt::UserRole.
    hall::FillBakList(list, dir.Path(), corsys);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.index(0, 0).data().toString(), QStringLiteral("03/05/2012"));
    EXPECT_EQ(list.index(0, 0).data(Qt::UserRole).toInt(), 2);

    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("bak2.mdb"))));
    // With its file gone, the backup leaves the list, though item2 is still in Corsys.ini.
    hall::FillBakList(list, dir.Path(), corsys);
    EXPECT_EQ(list.rowCount(), 0);
}

class RestoreData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working file holds one message and backup 3 holds two, so a restore shows in the
        // rows. m_working keeps the working bytes for the failure cases to compare against.
        ASSERT_TRUE(WriteMessageFile(m_dir.File(kCorbase), {QStringLiteral("working")}));
        ASSERT_TRUE(WriteMessageFile(m_dir.File(QStringLiteral("bak3.mdb")),
                                     {QStringLiteral("backup 3"), QStringLiteral("row 2")}));
        m_working = m_dir.Read(kCorbase);
    }

    // Leaves Corbase.mdb with the write-ahead journal of a connection that ended without
    // cleaning up (a crash): a row that is only in the journal.
    void LeaveStaleJournal()
    {
        const QString wal = m_dir.File(kCorbase + QStringLiteral("-wal"));
        QByteArray journal;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stale"));
            db.setDatabaseName(m_dir.File(kCorbase));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            // With automatic checkpoints off, the inserted row stays in the -wal and never reaches
            // the main file.
            ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            ASSERT_TRUE(query.exec(
                QStringLiteral(R"(INSERT INTO "Message" ("MsgText") VALUES ('journal only'))")));
            // Read while the connection is still open, because closing SQLite's last connection
            // checkpoints the journal into the file and deletes it.
            QFile file(wal);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            journal = file.readAll();
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stale"));
        ASSERT_FALSE(journal.isEmpty());
        // A clean working file is written, then the saved journal is put beside it, which the next
        // open of Corbase.mdb would replay.
        ASSERT_TRUE(WriteMessageFile(m_dir.File(kCorbase), {QStringLiteral("working")}));
        m_dir.Write(kCorbase + QStringLiteral("-wal"), journal);
        m_working = m_dir.Read(kCorbase);
    }

    TestDir m_dir;
    QByteArray m_working;
};

TEST_F(RestoreData, TheWorkingFileBecomesTheBackupByteForByte)
{
    QString failure;
    ASSERT_TRUE(hall::RestoreData(m_dir.Path(), 3, failure)) << failure.toStdString();
    EXPECT_EQ(m_dir.Read(kCorbase), m_dir.Read(QStringLiteral("bak3.mdb")));
    EXPECT_EQ(ReadMessageFile(m_dir.File(kCorbase)),
              QStringList({QStringLiteral("backup 3"), QStringLiteral("row 2")}));
    // No temporary file is left behind.
    EXPECT_EQ(FolderEntries(m_dir), QStringList({kCorbase, QStringLiteral("bak3.mdb")}));
}

TEST_F(RestoreData, AStaleJournalOfTheWorkingFileIsNotAppliedToTheBackup)
{
    LeaveStaleJournal();
    // A zeroed -shm is put beside it as well. The restore must remove both, or opening the copied
    // backup would take in the journal's row.
    m_dir.Write(kCorbase + QStringLiteral("-shm"), QByteArray(32768, '\0'));
    QString failure;
    ASSERT_TRUE(hall::RestoreData(m_dir.Path(), 3, failure)) << failure.toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.File(kCorbase + QStringLiteral("-wal"))));
    EXPECT_FALSE(QFile::exists(m_dir.File(kCorbase + QStringLiteral("-shm"))));
    EXPECT_EQ(ReadMessageFile(m_dir.File(kCorbase)),
              QStringList({QStringLiteral("backup 3"), QStringLiteral("row 2")}));
    EXPECT_EQ(m_dir.Read(kCorbase), m_dir.Read(QStringLiteral("bak3.mdb")));
}

// A byte copy of a working file in write-ahead-log mode says so in its header. The check
// reads the backup as it lies: no -wal or -shm is made beside it, and it stays byte for
// byte what it was, through the whole restore too.
TEST_F(RestoreData, TheCheckLeavesTheBackupAsItWasWithNoJournalBesideIt)
{
    const QString backup = m_dir.File(QStringLiteral("bak3.mdb"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        db.setDatabaseName(backup);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    const QByteArray bytes = m_dir.Read(QStringLiteral("bak3.mdb"));
    ASSERT_EQ(bytes.mid(18, 2), QByteArray("\x02\x02", 2)); // the header's WAL versions
    // Taken with the backup's bytes and the entries as they stand, and compared after both the
    // check and the restore.
    const QStringList before = FolderEntries(m_dir);

    QString failure;
    EXPECT_TRUE(hall::CheckHallDatabaseFile(backup, failure)) << failure.toStdString();
    EXPECT_EQ(FolderEntries(m_dir), before);
    EXPECT_EQ(m_dir.Read(QStringLiteral("bak3.mdb")), bytes);

    ASSERT_TRUE(hall::RestoreData(m_dir.Path(), 3, failure)) << failure.toStdString();
    EXPECT_EQ(FolderEntries(m_dir), before);
    EXPECT_EQ(m_dir.Read(QStringLiteral("bak3.mdb")), bytes);
    // The working file gets the backup's bytes unchanged, the WAL header included.
    EXPECT_EQ(m_dir.Read(kCorbase), bytes);
}

// The check never opens the file as a plain file: on a file this program holds open, that
// would end the locks its connection holds.
TEST_F(RestoreData, TheCheckOfAFileThisProgramHoldsLeavesItsLocks)
{
    hall::test::LiveDatabase live(m_dir.File(QStringLiteral("bak3.mdb")));
    ASSERT_TRUE(live.IsOpen());
    const int held = live.Locks();
    // At least one lock must be held, so an ended lock would show as a drop in the count.
    ASSERT_GT(held, 0);
    QString failure;
    EXPECT_TRUE(hall::CheckHallDatabaseFile(live.Path(), failure)) << failure.toStdString();
    EXPECT_EQ(live.Locks(), held);
}

TEST_F(RestoreData, TheNamesAreFoundWhateverTheirCase)
{
    ASSERT_TRUE(QFile::rename(m_dir.File(QStringLiteral("bak3.mdb")),
                              m_dir.File(QStringLiteral("BAK3.MDB"))));
    // Both names change case. The restore writes into corbase.MDB and makes no second Corbase.mdb.
    ASSERT_TRUE(QFile::rename(m_dir.File(kCorbase), m_dir.File(QStringLiteral("corbase.MDB"))));
    QString failure;
    ASSERT_TRUE(hall::RestoreData(m_dir.Path(), 3, failure)) << failure.toStdString();
    EXPECT_EQ(FolderEntries(m_dir),
              QStringList({QStringLiteral("BAK3.MDB"), QStringLiteral("corbase.MDB")}));
    EXPECT_EQ(m_dir.Read(QStringLiteral("corbase.MDB")), m_dir.Read(QStringLiteral("BAK3.MDB")));
}

TEST_F(RestoreData, AFailureNamesTheFileAndLeavesTheWorkingFileAsItWas)
{
    const struct
    {
        const char *name;
        int n;
        std::function<void(const TestDir &)> arrange;
        const char *namedFile;
    } cases[] = {
        {"missing backup", 4, [](const TestDir &) {}, "bak4.mdb"},
        {"backup is a folder", 6,
         [](const TestDir &dir) { QDir(dir.Path()).mkdir(QStringLiteral("bak6.mdb")); },
         "bak6.mdb"},
        {"journal that cannot be removed", 3,
         [](const TestDir &dir) { dir.Write(QStringLiteral("Corbase.mdb-wal/held"), "x"); },
         "Corbase.mdb-wal"},
    };
    // All cases share one folder, so their arrangements pile up, and `before` is taken after each
    // arrange. In the third case, a folder named Corbase.mdb-wal that holds a file cannot be
    // removed as a journal.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(m_dir);
        const QStringList before = FolderEntries(m_dir);
        QString failure;
        EXPECT_FALSE(hall::RestoreData(m_dir.Path(), c.n, failure));
        EXPECT_TRUE(failure.contains(m_dir.File(QString::fromLatin1(c.namedFile))))
            << failure.toStdString();
        // The text must be longer than the path plus ": " by at least one character, so a reason
        // must follow the path.
        EXPECT_GT(failure.size(), m_dir.File(QString::fromLatin1(c.namedFile)).size() + 2)
            << "the reason is missing";
        EXPECT_EQ(m_dir.Read(kCorbase), m_working);
        // Nothing is left behind on failure, not even a temporary file.
        EXPECT_EQ(FolderEntries(m_dir), before);
    }
}

TEST_F(RestoreData, ABackupThatIsNoSoundDatabaseOfTheHallIsRefused)
{
    const QString backup = m_dir.File(QStringLiteral("bak3.mdb"));
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        const char *reason;
    } cases[] = {
        {"random bytes",
         [&] {
             QByteArray bytes;
             // 8192 bytes from a fixed formula, the same on every run and with no database header.
             for (int i = 0; i < 8192; ++i)
                 bytes.append(char((i * 7919 + 13) % 251));
             m_dir.Write(QStringLiteral("bak3.mdb"), bytes);
         },
         "not a database file"},
        {"a file of an earlier installation's format",
         [&] {
             // A 20-byte header of another format followed by 4096 filler bytes; it is refused
             // with the same reason as random bytes.
             m_dir.Write(QStringLiteral("bak3.mdb"),
                         QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) +
                             QByteArray(4096, '\x2a'));
         },
         "not a database file"},
        {"a database without the hall's tables",
         [&] {
             // Removed first, so that opening it makes a fresh database holding only a Message
             // table. The reason lists the missing tables, starting with Queue and Display.
             QFile::remove(backup);
             {
                 QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                             QStringLiteral("foreign"));
                 db.setDatabaseName(backup);
                 ASSERT_TRUE(db.open());
                 QSqlQuery query(db);
                 ASSERT_TRUE(
                     query.exec(QStringLiteral(R"(CREATE TABLE "Message" ("ID" INTEGER))")));
                 query.finish();
                 db.close();
             }
             QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
         },
         "lacks the tables Queue, Display"},
        {"a damaged database",
         [&] {
             // 200 rows of 100 characters make a file of several 4096-byte pages.
             ASSERT_TRUE(
                 WriteMessageFile(backup, QStringList(200, QString(100, QLatin1Char('m')))));
             QByteArray bytes = m_dir.Read(QStringLiteral("bak3.mdb"));
             ASSERT_GT(bytes.size(), 3 * 4096);
             // Garbage over a page of the rows (the last pages hold them), the page's own
             // header left whole.
             const int page = int(bytes.size() / 4096) - 2;
             // For a file of 6 pages (24576 bytes), page is 4 and bytes 12296 to 16383 are
             // overwritten: the fourth page, past its first 8 bytes.
             for (int i = (page - 1) * 4096 + 8; i < page * 4096; ++i)
                 bytes[i] = char(0xA5);
             m_dir.Write(QStringLiteral("bak3.mdb"), bytes);
         },
         "the integrity check failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const QStringList before = FolderEntries(m_dir);
        QString failure;
        EXPECT_FALSE(hall::RestoreData(m_dir.Path(), 3, failure));
        // Each refusal starts with the backup's path and ": ", then gives the reason; the working
        // file and the folder stay as they were.
        EXPECT_TRUE(failure.startsWith(backup + QStringLiteral(": "))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QString::fromLatin1(c.reason))) << failure.toStdString();
        EXPECT_EQ(m_dir.Read(kCorbase), m_working);
        EXPECT_EQ(FolderEntries(m_dir), before);
    }
}

TEST_F(RestoreData, AFailedWriteSaysWhy)
{
    // A file system that takes only part of the copy: the write of the rest meets the
    // reason (here the process's file size limit; a full disk is the same short write).
    ASSERT_TRUE(WriteMessageFile(m_dir.File(QStringLiteral("bak3.mdb")),
                                 QStringList(400, QString(200, QLatin1Char('b')))));
    const qint64 size = QFileInfo(m_dir.File(QStringLiteral("bak3.mdb"))).size();
    // The backup is over 80 KiB and the limit is set to 40 KiB, so the copy stops partway.
    ASSERT_GT(size, 80 * 1024);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 40 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString failure;
    const bool restored = hall::RestoreData(m_dir.Path(), 3, failure);
    // The limit and the handler are put back before any expectation, so the rest of the run writes
    // freely whatever the result.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(restored);
    EXPECT_TRUE(failure.startsWith(m_dir.File(kCorbase) + QStringLiteral(": ")))
        << failure.toStdString();
    // The reason ends the text, as the system's text for EFBIG.
    EXPECT_TRUE(failure.endsWith(qt_error_string(EFBIG))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("Unknown error"))) << failure.toStdString();
    // The failed copy leaves the working file's bytes as they were.
    EXPECT_EQ(m_dir.Read(kCorbase), m_working);
}

TEST(RestoreBackup, RefusesWhileAnotherProgramHoldsTheWorkingFile)
{
    TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    ASSERT_TRUE(WriteMessageFile(dir.File(kCorbase), {QStringLiteral("working")}));
    ASSERT_TRUE(
        WriteMessageFile(dir.File(QStringLiteral("bak2.mdb")), {QStringLiteral("backup 2")}));
    const QByteArray working = dir.Read(kCorbase);
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login;
    // The hall's own connection and a registry member both hold the working file, as they would in
    // the running program.
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    hall::CorbaseRegistry registry;
    TestCorbaseMember mine;
    ASSERT_TRUE(mine.Open(dir.File(kCorbase)));
    // Joined so that a restore closes this member's connection and opens it again.
    registry.Join(mine);
    const hall::RestoreTarget target{dir.Path(), db, login, nullptr, registry};
    QString failure;
    {
        // Another program (the configuration program, a tool) has the file open.
        hall::DbFileLock other;
        // A shared lock on the working file, as another program would hold it.
        ASSERT_TRUE(other.Lock(dir.File(kCorbase), hall::DbFileLock::Mode::Shared, failure));
        EXPECT_FALSE(hall::RestoreBackup(target, 2, failure));
        EXPECT_TRUE(failure.contains(QStringLiteral("in use by another program")))
            << failure.toStdString();
        EXPECT_EQ(dir.Read(kCorbase), working);
        // The refusal comes before anything is closed: the database stays open and the member
        // still reads the working row.
        EXPECT_TRUE(db.IsOpen());
        EXPECT_EQ(mine.Messages(), QStringList({QStringLiteral("working")}));
    }
    {
        // So has it the backup.
        hall::DbFileLock other;
        ASSERT_TRUE(other.Lock(dir.File(QStringLiteral("bak2.mdb")), hall::DbFileLock::Mode::Shared,
                               failure));
        EXPECT_FALSE(hall::RestoreBackup(target, 2, failure));
        EXPECT_EQ(dir.Read(kCorbase), working);
    }
    // One log line for each refusal, two in all.
    EXPECT_EQ(log.LinesStartingWith("Restore Database: backup 2 not restored, ").size(), 2);
    // Once it is closed, the restore goes ahead.
    ASSERT_TRUE(hall::RestoreBackup(target, 2, failure)) << failure.toStdString();
    // After the other lock ends with its scope, the restore goes through and the member reads
    // backup 2's row.
    EXPECT_EQ(mine.Messages(), QStringList({QStringLiteral("backup 2")}));
    // mine is declared after the registry and so is destroyed first; it leaves the registry before
    // that.
    registry.Leave(mine);
}

TEST(RestoreBackup, ClosesEveryConnectionAndOpensAgainThoseThatWereOpen)
{
    TestDir dir;
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    ASSERT_TRUE(WriteMessageFile(dir.File(kCorbase), {QStringLiteral("working")}));
    ASSERT_TRUE(
        WriteMessageFile(dir.File(QStringLiteral("bak2.mdb")), {QStringLiteral("backup 2")}));
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login;
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    // A pending-work journal is in use, so the restore must give the database its writer back
    // after reopening.
    ASSERT_TRUE(db.Pending().UseJournal(dir.File(QLatin1String(hall::kPendingJournalName))));
    hall::CorbaseRegistry registry;
    TestCorbaseMember open;
    TestCorbaseMember closed;
    ASSERT_TRUE(open.Open(dir.File(kCorbase)));
    ASSERT_TRUE(closed.Open(dir.File(kCorbase)));
    // This member is closed by the test itself, so its close count is already 1 before any
    // restore.
    closed.CloseCorbase();
    registry.Join(open);
    registry.Join(closed);
    EXPECT_EQ(open.Messages(), QStringList({QStringLiteral("working")}));

    // The later build's open upgrades the reopened database as it does at start.
    db.SetSchemaUpgrade(&hall::UpgradeSchema);
    const hall::RestoreTarget target{dir.Path(), db, login, nullptr, registry};
    QString failure;
    ASSERT_TRUE(hall::RestoreBackup(target, 2, failure)) << failure.toStdString();
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.Pending().HasWriter()) << "the ticket work is written on the hall's thread";
    // The upgrade set above runs on the reopened database and logs this line once.
    EXPECT_EQ(log.LinesStartingWith("Add [UserDesc] field to [Users]").size(), 1);
    // The open member was closed once and then reopened onto the restored file.
    EXPECT_EQ(open.CloseCount(), 1);
    EXPECT_EQ(open.Messages(), QStringList({QStringLiteral("backup 2")}));
    EXPECT_EQ(closed.CloseCount(), 1) << "a closed connection is left alone";
    EXPECT_FALSE(closed.IsCorbaseOpen());

    // A failed copy is logged and leaves every connection open again.
    EXPECT_FALSE(hall::RestoreBackup(target, 5, failure));
    // Backup 5 does not exist. The failure still reopens the database and its writer, and the open
    // member is closed a second time and reopened.
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.Pending().HasWriter());
    EXPECT_TRUE(open.IsCorbaseOpen());
    EXPECT_EQ(open.CloseCount(), 2);
    EXPECT_EQ(log.LinesStartingWith("Restore Database: backup 5 not restored, ").size(), 1);

    registry.Leave(open);
    registry.Leave(closed);
}
