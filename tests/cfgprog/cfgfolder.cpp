// Program folders, database files and logs of the configuration program's tests.
#include "tests/cfgprog/cfgfolder.h"

#include "engine/db/database.h"
#include "engine/shared/clock.h"
#include "tests/support/logcapture.h"
#include "tests/support/programfolder.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <functional>

namespace hall::test {

namespace {

// Gives each WithFile call its own connection name, because QSqlDatabase keeps connections in one
// process-wide registry keyed by name and adding a name already in use would replace that
// connection.
QString NextConnection()
{
    // Starts at zero on first use. fetchAndAddRelaxed returns the value before the increment, so
    // the names run cfgfolder-0, cfgfolder-1 and so on, and stay distinct even when calls come
    // from several threads.
    static QAtomicInteger<int> counter;
    return QStringLiteral("cfgfolder-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Runs `work` on a connection of its own to the file at `path`.
bool WithFile(const QString &path, const std::function<bool(QSqlDatabase &)> &work)
{
    const QString name = NextConnection();
    bool ok = false;
    {
        // The handle is scoped to this block so that it is destroyed before removeDatabase runs;
        // Qt warns of a connection still in use when a handle outlives its removal.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // When the file does not open, work never runs and the result stays false.
        if (db.open()) {
            ok = work(db);
            db.close();
        }
    }
    // Runs on every path, opened or not, so connection names do not pile up in the registry across
    // calls.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

// Copies the three files from the build's program folder into this test's own folder. QFile::copy
// does not overwrite and its result is ignored, so a file missing from the program folder simply
// stays absent here.
CfgFolder::CfgFolder()
{
    for (const char *name : {"VNIl.dat", "VCODE.dat", "UniVni.zdb"})
        QFile::copy(QDir(ProgramFolder()).filePath(QString::fromLatin1(name)),
                    File(QString::fromLatin1(name)));
}

bool CfgFolder::MakeDatabase(const QString &name, const QStringList &statements) const
{
    {
        // Scoped so that the Database's hold on the file is released before ExecOn opens a second
        // connection to the same file; Create asks OpenFile to make the file rather than require
        // one.
        Database db(Path(), DefaultClock());
        if (!db.OpenFile(File(name), Database::FileOpen::Create))
            return false;
    }
    // Reached only once creation succeeded. With an empty list ExecOn still opens the file and
    // returns true.
    return ExecOn(name, statements);
}

bool CfgFolder::ExecOn(const QString &name, const QStringList &statements) const
{
    // The statements share one query on one connection and run in list order. The first failure
    // stops the run and makes the result false, while statements already run stay applied, since
    // no transaction wraps them.
    return WithFile(File(name), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        for (const QString &sql : statements) {
            if (!query.exec(sql))
                return false;
        }
        return true;
    });
}

QStringList CfgFolder::Column(const QString &name, const QString &sql) const
{
    // Stays empty when the file does not open or the query fails, so an empty list alone does not
    // tell a failure from a query with no rows.
    QStringList values;
    WithFile(File(name), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            return false;
        while (query.next())
            values << query.value(0).toString();
        return true;
    });
    return values;
}

QStringList CfgFolder::Columns(const QString &name, const QString &table) const
{
    QStringList names;
    WithFile(File(name), [&](QSqlDatabase &db) {
        // An unknown table gives an empty record, and so an empty list. Names are lower-cased so
        // tests can compare them whatever case the schema used.
        const QSqlRecord record = db.record(table);
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i).toLower();
        return true;
    });
    return names;
}

QStringList CfgFolder::SchemaVersionOne()
{
    // Indexes and views go first because SQLite refuses to drop a column that an index or view
    // still uses. Only the index drops carry IF EXISTS, so each view and table named afterwards
    // must exist, or ExecOn stops at that statement. The Printer table is dropped and made again
    // in its version 1 layout, and the last statement deletes the version rows above 1.
    return {
        QStringLiteral(R"(DROP INDEX IF EXISTS "rData_ServedService")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "rData_ServedCounter")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "qData_ServedService")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "qData_ServedCounter")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "rData_Finished")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "qData_Finished")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "rData_FinishedService")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "rData_FinishedCounter")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "qData_FinishedService")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "qData_FinishedCounter")"),
        QStringLiteral(R"(DROP INDEX IF EXISTS "rData_Issued")"),
        QStringLiteral(R"(DROP VIEW "alldata")"),
        QStringLiteral(R"(DROP VIEW "Wdata")"),
        QStringLiteral(R"(ALTER TABLE "rData" DROP COLUMN "vote")"),
        QStringLiteral(R"(ALTER TABLE "qData" DROP COLUMN "vote")"),
        QStringLiteral(R"(DROP TABLE "AppliedEvents")"),
        QStringLiteral(R"(DROP TABLE "TicketOffer")"),
        QStringLiteral(R"(DROP TABLE "AppliedWork")"),
        QStringLiteral(R"(DROP TABLE "SystemRenew")"),
        QStringLiteral(R"(ALTER TABLE "rData" DROP COLUMN "Passes")"),
        QStringLiteral(R"(ALTER TABLE "rData" DROP COLUMN "QueueOrder")"),
        QStringLiteral(R"(ALTER TABLE "rData" DROP COLUMN "QueueId")"),
        QStringLiteral(R"(ALTER TABLE "rData" DROP COLUMN "ticketMark")"),
        QStringLiteral(R"(ALTER TABLE "qData" DROP COLUMN "Passes")"),
        QStringLiteral(R"(ALTER TABLE "qData" DROP COLUMN "QueueOrder")"),
        QStringLiteral(R"(ALTER TABLE "qData" DROP COLUMN "QueueId")"),
        QStringLiteral(R"(ALTER TABLE "qData" DROP COLUMN "ticketMark")"),
        // The layout table as version 1 had it, the kiosk's number its key.
        QStringLiteral(R"(DROP TABLE "Printer")"),
        QStringLiteral(R"(CREATE TABLE "Printer" ("PrinterID" INTEGER PRIMARY KEY AUTOINCREMENT,
            "Type" INTEGER, "pos_Left" INTEGER, "pos_Top" INTEGER, "pos_Width" INTEGER,
            "pos_Height" INTEGER, "content" TEXT, "font_Name" TEXT, "font_Size" INTEGER,
            "font_Bold" INTEGER, "font_Italic" INTEGER, "color_Back" INTEGER,
            "color_Front" INTEGER, "color_Transparent" INTEGER, "ticketID" INTEGER,
            "ServiceId" INTEGER, "IddleTime" INTEGER))"),
        QStringLiteral(R"(DELETE FROM "SchemaVersion" WHERE "Version" > 1)"),
    };
}

QStringList CfgFolder::SmallHall(const QString &marker)
{
    // `marker` is put into a quoted SQL literal as it stands, so it must not contain a single
    // quote. Queue, display, link, scan plan and direction rows refer to each other by fixed ids,
    // so each insert relies on the one before it, and this runs once on a freshly made file.
    return {
        QStringLiteral(R"(INSERT INTO "Queue" ("q_Number", "q_Series", "q_On", "q_Name")
                          VALUES (1, 100, 1, 'Savings'), (2, 200, 1, 'Loans'))"),
        QStringLiteral(R"(INSERT INTO "Display" ("d_On", "d_Address", "d_Type", "d_name",
                              "d_Number") VALUES (1, 10, 0, 'Counter 3', 3),
                                                 (1, 20, 2, 'Main', 40))"),
        QStringLiteral(R"(INSERT INTO "Queue-Display" ("d_Id", "q_Id") VALUES (1, 1), (1, 2))"),
        QStringLiteral(R"(INSERT INTO "ScanPlan" ("d_Id", "d_HubId", "Order")
                          VALUES (1, 0, 1), (2, 0, 2))"),
        QStringLiteral(R"(INSERT INTO "Info-Direction" ("inf_Id", "d_Id", "Dir_Id")
                          VALUES (2, 1, 1))"),
        QStringLiteral(R"(INSERT INTO "Message" ("ID", "MsgText") VALUES (1, '%1'))").arg(marker),
    };
}

QList<QByteArray> CfgFolder::LogLines(int day) const
{
    // The day is the day of the month, as the test passes it: day 7 reads Log/Log7.txt.
    return LogFileLines(File(QStringLiteral("Log/Log%1.txt").arg(day)));
}

} // namespace hall::test
