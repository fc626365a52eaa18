// The compaction and the restore of Corbase.mdb on SQLite files with the schema: what they
// keep, what a failure leaves, and their refusal while a program has the file open.
#include "tools/orvdbtools/dbtools.h"

#include "engine/db/database.h"
#include "engine/shared/clock.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

using hall::CompactCorbase;
using hall::CompactResult;
using hall::Database;
using hall::DbToolError;
using hall::DbToolFailure;
using hall::RestoreCorbase;
using hall::test::CfgFolder;
using namespace Qt::StringLiterals;

namespace {

const QString kCorbase = u"Corbase.mdb"_s;

// `count` messages of 60 characters, numbered from 1.
QString InsertMessages(int count)
{
    // A recursive WITH produces the numbers 1 to count. printf('%060d') zero-pads each number, so
    // every message is 60 characters long and one statement inserts them all.
    return uR"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
               INSERT INTO "Message" ("MsgText") SELECT printf('%060d', i) FROM n)"_s.arg(count);
}

class DbTools : public ::testing::Test
{
protected:
    // Ordering by ID means a comparison of two results also checks that row order was kept.
    QStringList Messages(const QString &name = kCorbase) const
    {
        return folder.Column(name, uR"(SELECT "MsgText" FROM "Message" ORDER BY "ID")"_s);
    }
    // The files of the folder, bar the ones every test has.
    QStringList Files() const
    {
        // Only regular files are listed, sorted by name. The three files that every CfgFolder
        // holds are then removed, leaving just what the tools created.
        QStringList names = QDir(folder.Path()).entryList(QDir::Files, QDir::Name);
        for (const char *name : {"VNIl.dat", "VCODE.dat", "UniVni.zdb"})
            names.removeAll(QString::fromLatin1(name));
        return names;
    }

    CfgFolder folder;
};

} // namespace

TEST_F(DbTools, CompactionLeavesASmallerFileWithTheSameRows)
{
    // Inserting 3000 rows and then deleting nine of every ten leaves 300 rows (IDs 10, 20, …,
    // 3000) plus much free space. That free space is why the file should shrink below half its
    // size.
    ASSERT_TRUE(folder.MakeDatabase(
        kCorbase, {InsertMessages(3000), uR"(DELETE FROM "Message" WHERE "ID" % 10 <> 0)"_s}));
    const QStringList rows = Messages();
    ASSERT_EQ(rows.size(), 300);
    const qint64 before = QFileInfo(folder.File(kCorbase)).size();

    DbToolFailure failure;
    ASSERT_EQ(CompactCorbase(folder.Path(), failure), CompactResult::Done)
        << failure.Text().toStdString();
    EXPECT_LT(QFileInfo(folder.File(kCorbase)).size(), before / 2);
    EXPECT_EQ(Messages(), rows);
    // Afterwards only the database and its lock file remain: no temp.mdb and no -wal log.
    EXPECT_EQ(Files(), (QStringList{kCorbase, u"Corbase.mdb.lock"_s}));
    // Still a database the programs open.
    Database db(folder.Path(), hall::DefaultClock());
    EXPECT_TRUE(db.OpenFile(folder.File(kCorbase)));
}

TEST_F(DbTools, AStaleTempFileIsReplacedAndAMissingWorkingFileTouchesNothing)
{
    folder.Write(u"temp.mdb"_s, "left by an earlier run");
    DbToolFailure failure;
    // With no Corbase.mdb present, the result is NotFound and the stale temp.mdb is left
    // untouched.
    EXPECT_EQ(CompactCorbase(folder.Path(), failure), CompactResult::NotFound);
    EXPECT_EQ(Files(), QStringList{u"temp.mdb"_s});

    ASSERT_TRUE(folder.MakeDatabase(kCorbase, {InsertMessages(5)}));
    // Once the working file exists, the run goes ahead despite the stale temp.mdb. The check below
    // shows no temp.mdb remains afterwards.
    ASSERT_EQ(CompactCorbase(folder.Path(), failure), CompactResult::Done)
        << failure.Text().toStdString();
    EXPECT_FALSE(QFile::exists(folder.File(u"temp.mdb"_s)));
    EXPECT_EQ(Messages().size(), 5);
}

TEST_F(DbTools, CommittedWorkLeftInTheLogOfACrashIsKept)
{
    // This second folder receives copies taken while the connection is still open. That is what
    // the disk holds after a crash.
    CfgFolder crashed;
    ASSERT_TRUE(folder.MakeDatabase(kCorbase, {InsertMessages(3)}));
    {
        // A program writes and ends without closing: its files as they are on the disk.
        Database db(folder.Path(), hall::DefaultClock());
        ASSERT_TRUE(db.OpenFile(folder.File(kCorbase)));
        QSqlQuery query(db.Connection());
        ASSERT_TRUE(query.exec(uR"(INSERT INTO "Message" ("MsgText") VALUES ('late'))"_s));
        // The inserted row still sits in the -wal log, so the copy of the log carries it.
        ASSERT_TRUE(QFile::exists(folder.File(u"Corbase.mdb-wal"_s)));
        for (const QString &name : {kCorbase, u"Corbase.mdb-wal"_s})
            ASSERT_TRUE(QFile::copy(folder.File(name), crashed.File(name)));
    }
    DbToolFailure failure;
    ASSERT_EQ(CompactCorbase(crashed.Path(), failure), CompactResult::Done)
        << failure.Text().toStdString();
    // Compaction folds the log into the file and leaves no -wal behind. The row count is 3 + 1 =
    // 4.
    EXPECT_FALSE(QFile::exists(crashed.File(u"Corbase.mdb-wal"_s)));
    const QStringList rows =
        crashed.Column(kCorbase, uR"(SELECT "MsgText" FROM "Message" ORDER BY "ID")"_s);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.last(), u"late"_s);
}

TEST_F(DbTools, AFailedCompactionLeavesTheWorkingFileAsItWas)
{
    struct Case
    {
        const char *name;
        bool database;         // a file with the schema, else text
        bool failBeforeRename; // the injected failure
        DbToolError error;
    } cases[] = {
        {"failure before the rename", true, true, DbToolError::Replacement},
        {"not a database", false, false, DbToolError::Compaction},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CfgFolder here;
        if (c.database)
            ASSERT_TRUE(here.MakeDatabase(kCorbase, {InsertMessages(20)}));
        else
            here.Write(kCorbase, "Standard Jet DB, or anything else");
        const QByteArray before = here.Read(kCorbase);
        DbToolFailure failure;
        // This BeforeRename callback sets a reason and returns false. That makes CompactCorbase
        // fail just before it would replace the working file.
        const hall::BeforeRename inject = [](QString &reason) {
            reason = u"disk pulled"_s;
            return false;
        };
        // nullptr runs without the callback. A text file then fails at the compaction step itself.
        EXPECT_EQ(CompactCorbase(here.Path(), failure, c.failBeforeRename ? inject : nullptr),
                  CompactResult::Failed);
        EXPECT_EQ(failure.error, c.error);
        // The failure text starts with the numeric error code followed by " - ".
        EXPECT_TRUE(failure.Text().startsWith(QString::number(int(c.error)) + u" - "_s))
            << failure.Text().toStdString();
        // The working file must be byte-for-byte identical, and no temp.mdb may remain.
        EXPECT_EQ(here.Read(kCorbase), before);
        EXPECT_FALSE(QFile::exists(here.File(u"temp.mdb"_s)));
    }
}

TEST_F(DbTools, AnOpenDatabaseMakesBothRefuse)
{
    ASSERT_TRUE(folder.MakeDatabase(kCorbase, {InsertMessages(3)}));
    // RestoreCorbase with number 2 reads bak2.mdb.
    ASSERT_TRUE(folder.MakeDatabase(u"bak2.mdb"_s, {InsertMessages(7)}));
    const QByteArray working = folder.Read(kCorbase);
    DbToolFailure failure;
    {
        // The configuration program holds the file it opened.
        Database orvincfg(folder.Path(), hall::DefaultClock());
        ASSERT_TRUE(orvincfg.OpenFile(folder.File(kCorbase)));
        // Holding the file open makes compaction fail with FileInUse, whose text starts with code
        // 1.
        EXPECT_EQ(CompactCorbase(folder.Path(), failure), CompactResult::Failed);
        EXPECT_EQ(failure.error, DbToolError::FileInUse);
        EXPECT_TRUE(failure.Text().startsWith(u"1 - "_s));
        EXPECT_TRUE(failure.Text().contains(u"in use by another program"_s))
            << failure.Text().toStdString();
        // The failure is reset so that the restore's error is checked on its own.
        failure = {};
        EXPECT_FALSE(RestoreCorbase(folder.Path(), 2, failure));
        EXPECT_EQ(failure.error, DbToolError::FileInUse);
        EXPECT_EQ(Messages().size(), 3);
    }
    // The Database closed at the end of the block above, and the working file was never written.
    EXPECT_EQ(folder.Read(kCorbase), working);
    // Once it is closed, both go ahead.
    EXPECT_TRUE(RestoreCorbase(folder.Path(), 2, failure)) << failure.Text().toStdString();
    // A successful restore copies the backup byte for byte.
    EXPECT_EQ(folder.Read(kCorbase), folder.Read(u"bak2.mdb"_s));
    EXPECT_EQ(CompactCorbase(folder.Path(), failure), CompactResult::Done);
}

TEST_F(DbTools, ARestoreThatCannotReadTheBackupChangesNothing)
{
    ASSERT_TRUE(folder.MakeDatabase(kCorbase, {InsertMessages(3)}));
    const QByteArray working = folder.Read(kCorbase);
    // A directory named bak1.mdb exists, but it cannot be read as a file. The restore then fails
    // with Restore, code 5, and its text names the file.
    ASSERT_TRUE(QDir(folder.Path()).mkdir(u"bak1.mdb"_s)); // no file to read
    DbToolFailure failure;
    EXPECT_FALSE(RestoreCorbase(folder.Path(), 1, failure));
    EXPECT_EQ(failure.error, DbToolError::Restore);
    EXPECT_TRUE(failure.Text().startsWith(u"5 - "_s));
    EXPECT_TRUE(failure.Text().contains(u"bak1.mdb"_s)) << failure.Text().toStdString();
    // A backup number with no file also fails, and the text names bak4.mdb.
    EXPECT_FALSE(RestoreCorbase(folder.Path(), 4, failure)); // no such backup
    EXPECT_TRUE(failure.Text().contains(u"bak4.mdb"_s));
    EXPECT_EQ(folder.Read(kCorbase), working);
    EXPECT_EQ(Files(), (QStringList{kCorbase, u"Corbase.mdb.lock"_s}));
}
