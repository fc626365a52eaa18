// The configuration program's working database: the open of a chosen file (never made,
// refused when it is no database or is being replaced), the ticket columns of older files,
// and the daily backup with its register.
#include "cfgprog/cfgdatabase.h"

#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/db/ticketcolumns.h"
#include "engine/shared/inifile.h"
#include "tests/cfgprog/cfgfolder.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using hall::Database;
using hall::DbFileLock;
using hall::IniFile;
using hall::test::CfgFolder;
using hall::test::FakeClock;
using hall::test::LogCapture;

namespace {

// The four ticket columns that rData and qData must have after an upgrade, spelled in lower case
// as the check compares them against folder.Columns.
const QStringList kTicketColumns = {QStringLiteral("datetimefinish"), QStringLiteral("action"),
                                    QStringLiteral("call"), QStringLiteral("ticketflag")};

// One statement per column, with names quoted: Drop("rData", {"Call"}) gives ALTER TABLE "rData"
// DROP COLUMN "Call".
QStringList Drop(const QString &table, std::initializer_list<const char *> columns)
{
    QStringList statements;
    for (const char *column : columns)
        statements << QStringLiteral(R"(ALTER TABLE "%1" DROP COLUMN "%2")")
                          .arg(table, QLatin1String(column));
    return statements;
}

// A Wednesday: its backup is number 4.
QDateTime Wednesday(int hour = 17)
{
    // Numbering starts with Sunday at 1, so this Wednesday is backup 4; the hour defaults to 17.
    return QDateTime(QDate(2026, 12, 9), QTime(hour, 0));
}

} // namespace

// None of the four files is a database: each open must fail, log the same line once and leave the
// file as it was, creating nothing where nothing was.
TEST(CfgDatabase, WhatIsNoDatabaseFileIsNotOpenedAndNothingIsMade)
{
    FakeClock clock;
    CfgFolder folder;
    // A folder carrying a database's name, made once before all cases.
    QDir(folder.Path()).mkdir(QStringLiteral("Folder.mdb"));
    struct Case
    {
        const char *name;
        QString file;
        QByteArray bytes; // written first unless null
    };
    const Case cases[] = {
        {"missing", QStringLiteral("Missing.mdb"), QByteArray()},
        {"a text file", QStringLiteral("Text.mdb"), QByteArray("not a database\r\n")},
        {"an empty file", QStringLiteral("Empty.mdb"), QByteArray("")},
        {"a folder", QStringLiteral("Folder.mdb"), QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A capture per case, so each count covers that case alone.
        LogCapture log(clock);
        // A null array means write nothing; the empty case writes a file of zero bytes, as
        // QByteArray("") is empty but not null.
        if (!c.bytes.isNull())
            folder.Write(c.file, c.bytes);
        Database db(folder.Path(), clock);
        EXPECT_FALSE(hall::OpenDatabase(db, folder.File(c.file)));
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(log.Count("Can't open Queue database!"), 1);
        // The missing case must still have no file after the open, and the folder must still not
        // be a file.
        if (c.bytes.isNull())
            EXPECT_FALSE(QFileInfo(folder.File(c.file)).isFile());
        else
            EXPECT_EQ(folder.Read(c.file), c.bytes);
    }
}

// An open Database holds the file so that an exclusive lock fails, while readers still open it
// alongside; an exclusive lock held by a tool keeps it from opening.
TEST(CfgDatabase, AnOpenFileIsHeldAgainstItsReplacement)
{
    FakeClock clock;
    LogCapture log(clock);
    CfgFolder folder;
    ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb")));
    const QString file = folder.File(QStringLiteral("Corbase.mdb"));
    QString failure;
    {
        Database db(folder.Path(), clock);
        ASSERT_TRUE(hall::OpenDatabase(db, file));
        EXPECT_EQ(db.FilePath(), file);
        DbFileLock tool;
        // An exclusive lock is refused while the file is open, with a reason text.
        EXPECT_FALSE(tool.Lock(file, DbFileLock::Mode::Exclusive, failure));
        EXPECT_TRUE(failure.contains(QStringLiteral("in use by another program")));
        // Readers share it.
        Database second(folder.Path(), clock);
        // A second reader opens the same file while the first is still open.
        EXPECT_TRUE(hall::OpenDatabase(second, file));
        second.CloseDatabase();
        db.CloseDatabase();
        // With both closed the exclusive lock succeeds.
        EXPECT_TRUE(tool.Lock(file, DbFileLock::Mode::Exclusive, failure));
    }
    // While a tool replaces the file, it is not opened.
    DbFileLock tool;
    ASSERT_TRUE(tool.Lock(file, DbFileLock::Mode::Exclusive, failure));
    Database db(folder.Path(), clock);
    // Refused while the tool holds the exclusive lock, with the same reason text in the log.
    EXPECT_FALSE(hall::OpenDatabase(db, file));
    EXPECT_EQ(log.Count("the file is in use by another program"), 1);
    tool.Unlock();
    // The same Database object opens once the lock is released.
    EXPECT_TRUE(hall::OpenDatabase(db, file));
}

// Opening a file runs the ticket-column upgrade; each case starts from a changed schema, compares
// the log lines about added columns, then checks that both tables end with all four columns.
TEST(CfgDatabase, UpgradeSchemaAddsTheTicketColumnsRDataLacks)
{
    // The statements that bring a file back to schema version 1, for the cases that stand for
    // older files.
    const QStringList one = CfgFolder::SchemaVersionOne();
    const QString rData = QStringLiteral("rData");
    const QString qData = QStringLiteral("qData");
    struct Case
    {
        const char *name;
        QStringList change;
        QList<QByteArray> lines;
    };
    // The Action column is reported as "[Act]" in its log line; a rename to upper case needs no
    // line, as the column is found whatever its case.
    const Case cases[] = {
        {"every column there", {}, {}},
        {"Call missing",
         Drop(rData, {"Call"}) + Drop(qData, {"Call"}),
         {"Add [Call] field to rData and qData"}},
        // An older file: the later schema scripts, which read these columns, run after.
        {"all four missing in a file of schema version 1",
         one + Drop(rData, {"DateTimeFinish", "Action", "Call", "ticketFlag"}) +
             Drop(qData, {"DateTimeFinish", "Action", "Call", "ticketFlag"}),
         {"Add [DateTimeFinish] field to rData and qData", "Add [Act] field to rData and qData",
          "Add [Call] field to rData and qData", "Add [TicketFlag] field to rData and qData"}},
        {"TICKETFLAG in capitals counts",
         {QStringLiteral(R"(ALTER TABLE "rData" RENAME COLUMN "ticketFlag" TO "TICKETFLAG")")},
         {}},
        // The archive has it already: no failure, and the line says it is there.
        {"Action missing in rData only",
         one + Drop(rData, {"Action"}),
         {"Add [Act] field to rData and qData"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        CfgFolder folder;
        ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb"), c.change));
        LogCapture log(clock);
        Database db(folder.Path(), clock);
        ASSERT_TRUE(hall::OpenDatabase(db, folder.File(QStringLiteral("Corbase.mdb"))));
        QList<QByteArray> lines;
        for (const QByteArray &line : log.Lines()) {
            // Lines reporting the schema version are left out; only the column lines are compared.
            if (!line.startsWith("Database schema brought to version"))
                lines << line;
        }
        EXPECT_EQ(lines, c.lines);
        db.CloseDatabase();
        // After the close, whatever was dropped, both tables hold the four columns.
        for (const QString &table : {rData, qData}) {
            const QStringList columns = folder.Columns(QStringLiteral("Corbase.mdb"), table);
            for (const QString &column : kTicketColumns)
                EXPECT_TRUE(columns.contains(column))
                    << table.toStdString() << " " << column.toStdString();
        }
    }
}

// When the ALTER statements fail, no "Add" line may appear; the failure is logged once for the
// column and the database error twice.
TEST(CfgDatabase, AColumnThatCannotBeAddedIsReportedNotClaimed)
{
    FakeClock clock;
    CfgFolder folder;
    ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb"),
                                    Drop(QStringLiteral("rData"), {"Call"}) +
                                        Drop(QStringLiteral("qData"), {"Call"})));
    LogCapture log(clock);
    Database db(folder.Path(), clock);
    ASSERT_TRUE(db.OpenFile(folder.File(QStringLiteral("Corbase.mdb"))));
    // The statements fail: the connection may not write.
    QSqlQuery(db.Connection()).exec(QStringLiteral("PRAGMA query_only = ON"));
    // Called directly, once the connection has been made read-only.
    hall::UpgradeTicketColumns(db);
    EXPECT_EQ(log.Count("Add [Call] field"), 0);
    EXPECT_EQ(log.Count("UpgradeSchema: the [Call] field could not be added to rData and qData"),
              1);
    EXPECT_EQ(log.Count("UpgradeSchema: attempt to write a readonly database"), 2);
}

// Each backup test starts with a working Corbase.mdb whose message reads "working", and a clock on
// the Wednesday at 17:00.
class CfgBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("Corbase.mdb"),
                                        CfgFolder::SmallHall(QStringLiteral("working"))));
    }
    // Corsys.ini in the same folder holds the register: one date per backup number.
    IniFile Corsys() const { return IniFile(folder.File(QStringLiteral("Corsys.ini"))); }
    QByteArray Register(int n) const
    {
        QByteArray value;
        // Read under "bakup" while some tests write "Bakup"; the tests rely on both naming the
        // same section.
        Corsys().ReadIni("bakup", "item" + QByteArray::number(n), value);
        return value;
    }
    // The message texts of a database file, which tell which copy a backup holds.
    QStringList Messages(const QString &file) const
    {
        return folder.Column(file, QStringLiteral(R"(SELECT "MsgText" FROM "Message")"));
    }
    // An empty copier leaves the copy to BackupDatabase itself; a test passes one to count or fail
    // the copies.
    bool Backup(const hall::DatabaseFileCopier &copy = {})
    {
        return hall::BackupDatabase(folder.Path(), Corsys(), clock, copy);
    }

    // Declared before log and folder, since the capture takes the clock at construction and
    // members are built in declaration order.
    FakeClock clock{Wednesday()};
    LogCapture log{clock};
    CfgFolder folder;
};

TEST_F(CfgBackup, TheFirstEndOfTheDayCopiesAndTheNextLeavesItAsItIs)
{
    ASSERT_TRUE(Backup());
    // The register holds the day as dd/MM/yyyy under that day's number.
    EXPECT_EQ(Register(4), "09/12/2026");
    EXPECT_EQ(Messages(QStringLiteral("bak4.mdb")), QStringList{QStringLiteral("working")});
    const QByteArray copy = folder.Read(QStringLiteral("bak4.mdb"));

    // A later change to the working file that a second copy would carry.
    ASSERT_TRUE(folder.ExecOn(QStringLiteral("Corbase.mdb"),
                              {QStringLiteral(R"(UPDATE "Message" SET "MsgText" = 'later')")}));
    // Three hours later is 20:00, still the same day, so the register already names today and no
    // copy is made.
    clock.Advance(std::chrono::hours(3));
    int copies = 0;
    EXPECT_TRUE(
        Backup([&](const QString &, const QString &, QString &) { return ++copies, true; }));
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(folder.Read(QStringLiteral("bak4.mdb")), copy);
    EXPECT_EQ(Register(4), "09/12/2026");
}

// Sunday gives 1, Monday 2 and Saturday 7; each day writes its own register item and bak file.
TEST_F(CfgBackup, EachWeekdayHasItsBackupSundayFirst)
{
    const struct
    {
        QDate day;
        int n;
        QByteArray date;
    } days[] = {
        {QDate(2026, 12, 13), 1, "13/12/2026"},
        {QDate(2026, 12, 7), 2, "07/12/2026"},
        {QDate(2026, 12, 12), 7, "12/12/2026"},
    };
    for (const auto &d : days) {
        SCOPED_TRACE(d.n);
        clock.SetNow(QDateTime(d.day, QTime(9, 0)));
        ASSERT_TRUE(Backup());
        EXPECT_EQ(Register(d.n), d.date);
        EXPECT_TRUE(QFileInfo::exists(folder.File(QStringLiteral("bak%1.mdb").arg(d.n))));
    }
}

// A clock on which every reading is a millisecond later than the one before.
class SteppingClock final : public hall::Clock
{
public:
    // Each Now returns the stored time and moves it on by one millisecond.
    explicit SteppingClock(QDateTime start) : m_next(std::move(start)) {}
    QDateTime Now() const override
    {
        const QDateTime now = m_next;
        m_next = m_next.addMSecs(1);
        return now;
    }
    std::chrono::milliseconds Elapsed() const override { return {}; }

private:
    // Mutable because Now is const but must advance.
    mutable QDateTime m_next;
};

// BackupDatabase must read the day once: a second reading would cross midnight and give the next
// day's number 3 or date.
TEST_F(CfgBackup, ABackupAtMidnightIsRegisteredUnderItsOwnDay)
{
    // Monday's last millisecond: a second reading of the clock would be Tuesday's.
    const SteppingClock midnight(QDateTime(QDate(2026, 12, 7), QTime(23, 59, 59, 999)));
    ASSERT_TRUE(hall::BackupDatabase(folder.Path(), Corsys(), midnight));
    EXPECT_EQ(Register(2), "07/12/2026");
    EXPECT_TRUE(Register(3).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder.File(QStringLiteral("bak2.mdb"))));
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("bak3.mdb"))));
}

TEST_F(CfgBackup, AWeekOldBackupIsReplaced)
{
    ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("bak4.mdb"),
                                    CfgFolder::SmallHall(QStringLiteral("last week"))));
    // A register date one week before the Wednesday: the old bak4 is out of date and is
    // overwritten.
    ASSERT_TRUE(Corsys().WriteIni("Bakup", "item4", "02/12/2026"));
    ASSERT_TRUE(Backup());
    EXPECT_EQ(Register(4), "09/12/2026");
    EXPECT_EQ(Messages(QStringLiteral("bak4.mdb")), QStringList{QStringLiteral("working")});
}

// A failing copier: the register keeps its old date, the old copy stays, and the failure text ends
// the log line after "bak4.mdb not made, ".
TEST_F(CfgBackup, AFailedCopyKeepsTheOldDateAndALaterEndTriesAgain)
{
    ASSERT_TRUE(folder.MakeDatabase(QStringLiteral("bak4.mdb"),
                                    CfgFolder::SmallHall(QStringLiteral("last week"))));
    ASSERT_TRUE(Corsys().WriteIni("Bakup", "item4", "02/12/2026"));
    EXPECT_FALSE(Backup([](const QString &, const QString &, QString &failure) {
        failure = QStringLiteral("bak4.mdb: No space left on device");
        return false;
    }));
    EXPECT_EQ(Register(4), "02/12/2026");
    EXPECT_EQ(Messages(QStringLiteral("bak4.mdb")), QStringList{QStringLiteral("last week")});
    EXPECT_EQ(log.Count("Backup Database: bak4.mdb not made, bak4.mdb: No space left on device"),
              1);

    // Same day, default copier: since the date was not updated, this try copies.
    ASSERT_TRUE(Backup());
    EXPECT_EQ(Register(4), "09/12/2026");
    EXPECT_EQ(Messages(QStringLiteral("bak4.mdb")), QStringList{QStringLiteral("working")});
}

// The working file is not copied while another holder has it, even shared, nor when it is missing;
// neither case writes the register.
TEST_F(CfgBackup, AWorkingFileInUseOrMissingIsNotCopied)
{
    {
        // Another program has it open.
        DbFileLock holder;
        QString failure;
        ASSERT_TRUE(holder.Lock(folder.File(QStringLiteral("Corbase.mdb")),
                                DbFileLock::Mode::Shared, failure));
        EXPECT_FALSE(Backup());
        EXPECT_TRUE(Register(4).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("bak4.mdb"))));
        EXPECT_EQ(log.Count("the file is in use by another program"), 1);
    }
    ASSERT_TRUE(QFile::remove(folder.File(QStringLiteral("Corbase.mdb"))));
    EXPECT_FALSE(Backup());
    EXPECT_TRUE(Register(4).isEmpty());
    // A missing working file is logged under its name.
    EXPECT_EQ(log.Count("Corbase.mdb: no such file"), 1);
}

TEST_F(CfgBackup, WorkThatACrashLeftInTheLogIsInTheBackup)
{
    // A program that ended without closing the file: its last change is in Corbase.mdb-wal
    // only. The files as they were at that moment go into a folder of their own.
    CfgFolder crashed;
    // A connection name of its own, so it can be removed afterwards.
    const QString name = QStringLiteral("cfgbackup-crash");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder.File(QStringLiteral("Corbase.mdb")));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // A WAL journal with automatic checkpoints off keeps the update in Corbase.mdb-wal; the
        // files are copied while the connection is still open, before a close can move the change
        // into the main file.
        for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0",
                                R"(UPDATE "Message" SET "MsgText" = 'after the crash')"})
            ASSERT_TRUE(query.exec(QString::fromLatin1(sql))) << sql;
        for (const char *file : {"Corbase.mdb", "Corbase.mdb-wal"})
            ASSERT_TRUE(QFile::copy(folder.File(QString::fromLatin1(file)),
                                    crashed.File(QString::fromLatin1(file))));
        // finish and close, with the QSqlDatabase out of scope, come before removeDatabase, so Qt
        // does not remove a connection still in use.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The copied log is not empty, so the change sits in it.
    ASSERT_GT(QFileInfo(crashed.File(QStringLiteral("Corbase.mdb-wal"))).size(), 0);

    // The backup runs on the crashed folder with its own register file.
    ASSERT_TRUE(hall::BackupDatabase(crashed.Path(),
                                     IniFile(crashed.File(QStringLiteral("Corsys.ini"))), clock));
    // The backup must carry the change that was only in the log.
    EXPECT_EQ(crashed.Column(QStringLiteral("bak4.mdb"),
                             QStringLiteral(R"(SELECT "MsgText" FROM "Message")")),
              QStringList{QStringLiteral("after the crash")});
}
