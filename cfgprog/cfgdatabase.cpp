// Opening the chosen file, the ticket columns, the daily backup.
#include "cfgprog/cfgdatabase.h"

#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>

namespace hall {

namespace {

// A ticket column of newer files, as each table declares it (the schema's types: times
// are ISO text), and the name its log line gives it.
struct TicketColumn
{
    const char *name;
    const char *rDataType;
    const char *qDataType;
    const char *logName;
};

constexpr TicketColumn kTicketColumns[] = {
    {col::DateTimeFinish, "TEXT", "TEXT", "DateTimeFinish"},
    {col::Action, "INTEGER DEFAULT 0", "INTEGER", "Act"},
    {col::Call, "INTEGER DEFAULT 0", "INTEGER", "Call"},
    {col::ticketFlag, "INTEGER DEFAULT 0", "INTEGER", "TicketFlag"},
};

// The lower-cased column names of `table`; empty when it has none or cannot be read.
QSet<QByteArray> ColumnNames(Database &db, const char *table)
{
    QSet<QByteArray> names;
    const QSqlRecord record = db.Connection().record(QString::fromLatin1(table));
    for (int i = 0; i < record.count(); ++i)
        names.insert(record.fieldName(i).toUtf8().toLower());
    return names;
}

bool AddColumn(Database &db, const char *table, const char *column, const char *type)
{
    DbWork work(db, "UpgradeSchema");
    work.Exec(QStringLiteral(R"(ALTER TABLE "%1" ADD COLUMN "%2" %3)")
                  .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type)));
    return work.Commit();
}

QByteArray FileText(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace

bool OpenDatabase(Database &db, const QString &path)
{
    return db.OpenFile(path, Database::FileOpen::Existing, UpgradeSchema);
}

void UpgradeSchema(Database &db)
{
    // A file without the ticket tables gets them whole from the schema scripts.
    if (!db.Connection().tables().contains(QString::fromLatin1(tbl::rData)))
        return;
    const QSet<QByteArray> present = ColumnNames(db, tbl::rData);
    for (const TicketColumn &column : kTicketColumns) {
        const QByteArray name = QByteArray(column.name).toLower();
        if (present.contains(name))
            continue;
        // Each table only when it lacks the column: an archive that has it already is no
        // failure.
        if (!ColumnNames(db, tbl::rData).contains(name))
            AddColumn(db, tbl::rData, column.name, column.rDataType);
        if (!ColumnNames(db, tbl::qData).contains(name))
            AddColumn(db, tbl::qData, column.name, column.qDataType);
        const QByteArray field = QByteArray("[") + column.logName + "]";
        if (ColumnNames(db, tbl::rData).contains(name) &&
            ColumnNames(db, tbl::qData).contains(name))
            AddLog("Add " + field + " field to rData and qData");
        else
            AddLog("UpgradeSchema: the " + field + " field could not be added to rData and qData",
                   LogStyle::Error);
    }
}

QByteArray BackupDateText(const QDate &date)
{
    // Quoted, so the separator is "/" whatever the locale.
    return date.toString(QStringLiteral("dd'/'MM'/'yyyy")).toLatin1();
}

QByteArray BackupDateText(const Clock &clock)
{
    return BackupDateText(clock.Today());
}

bool BackupDatabase(const QString &programFolder, const IniFile &corsys, const Clock &clock,
                    const DatabaseFileCopier &copy)
{
    // One reading for the date and the weekday: two could fall on either side of midnight
    // and register one day's backup under the other's date.
    const QDate date = clock.Today();
    const QByteArray today = BackupDateText(date);
    const int n = Clock::WeekdayOf(date) + 1; // Sunday = 1
    const QByteArray key = "item" + QByteArray::number(n);
    QByteArray stored;
    if (corsys.ReadIni(kBackupSection, key, stored) && stored == today)
        return true;

    const QString source = FindFileNoCase(programFolder, QString::fromLatin1(kWorkingDatabaseFile));
    const QString target = FindFileNoCase(programFolder, QStringLiteral("bak%1.mdb").arg(n));
    const QByteArray what = "Backup Database: bak" + QByteArray::number(n) + ".mdb not made, ";
    if (!QFileInfo(source).isFile()) {
        AddLog(what + FileText(source) + ": no such file", LogStyle::Error);
        return false;
    }
    // Exclusive on both: no other program writes the source meanwhile (its copy would be
    // torn) or reads the backup being replaced.
    DbFileLock sourceLock;
    DbFileLock targetLock;
    QString failure;
    if (!sourceLock.Lock(source, DbFileLock::Mode::Exclusive, failure) ||
        !targetLock.Lock(target, DbFileLock::Mode::Exclusive, failure)) {
        AddLog(what + failure.toUtf8(), LogStyle::Error);
        return false;
    }
    // A log a crash left beside the file holds work the file alone does not.
    const bool copied =
        CheckpointDatabaseFile(source, failure) &&
        (copy ? copy(source, target, failure) : CopyDatabaseFile(source, target, failure));
    if (!copied) {
        AddLog(what + failure.toUtf8(), LogStyle::Error);
        return false;
    }
    // Only a copy that is there names the day in the register.
    if (!corsys.WriteIni(kBackupSection, key, today)) {
        AddLog("Backup Database: [" + QByteArray(kBackupSection) + "] " + key + " not written to " +
                   FileText(corsys.Path()),
               LogStyle::Error);
        return false;
    }
    AddLog("Backup Database: Corbase.mdb copied to bak" + QByteArray::number(n) + ".mdb",
           LogStyle::Information);
    return true;
}

} // namespace hall
