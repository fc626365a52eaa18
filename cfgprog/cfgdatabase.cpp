// Opening the chosen file (its ticket columns: engine/db/ticketcolumns.h), the daily backup.
#include "cfgprog/cfgdatabase.h"

#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/db/ticketcolumns.h"
#include "engine/shared/clock.h"
#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFileInfo>

namespace hall {

namespace {

QByteArray FileText(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace

bool OpenDatabase(Database &db, const QString &path)
{
    return db.OpenFile(path, Database::FileOpen::Existing, UpgradeTicketColumns);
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
