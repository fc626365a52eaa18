// Backup list and restore of Corbase.mdb.
#include "setup/backuprestore.h"

#include "engine/db/corbaseregistry.h"
#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/shared/filenames.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>

namespace hall {

namespace {

const QString kWorkingFile = QStringLiteral("Corbase.mdb");

} // namespace

int BakNumber(const QString &fileName)
{
    if (fileName.size() < 4)
        return 0;
    const QChar c = fileName.at(3);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

QList<BakItem> LoadBakList(const QString &dataPath, const IniFile &corsys)
{
    // Name filters match without case unless told otherwise.
    const QStringList names = QDir(dataPath).entryList(
        {QStringLiteral("bak*.mdb")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    QList<BakItem> items;
    for (const QString &name : names) {
        BakItem item;
        item.n = BakNumber(name);
        item.fileName = name;
        if (corsys.ReadIni("bakup", "item" + QByteArray::number(item.n), item.caption))
            items.append(item);
    }
    return items;
}

void FillBakList(QAbstractItemModel &list, const QString &dataPath, const IniFile &corsys)
{
    list.removeRows(0, list.rowCount());
    const QList<BakItem> items = LoadBakList(dataPath, corsys);
    if (items.isEmpty() || !list.insertRows(0, int(items.size())))
        return;
    for (int row = 0; row < items.size(); ++row) {
        const QModelIndex index = list.index(row, 0);
        // The captions are dates the configuration program wrote: plain ASCII.
        list.setData(index, QString::fromLatin1(items[row].caption), Qt::DisplayRole);
        list.setData(index, items[row].n, Qt::UserRole);
    }
}

bool RestoreData(const QString &dataPath, int n, QString &failure)
{
    const QString source = FindFileNoCase(dataPath, QStringLiteral("bak%1.mdb").arg(n));
    const QString target = FindFileNoCase(dataPath, kWorkingFile);
    return CheckHallDatabaseFile(source, failure) && CopyDatabaseFile(source, target, failure);
}

RestoreError RestoreDataLocked(const QString &dataPath, int n, QString &failure)
{
    const QString working = FindFileNoCase(dataPath, kWorkingFile);
    const QString backup = FindFileNoCase(dataPath, QStringLiteral("bak%1.mdb").arg(n));
    DbFileLock workingLock;
    DbFileLock backupLock;
    // A backup that is not there is reported by RestoreData; it gets no lock file.
    if (!workingLock.Lock(working, DbFileLock::Mode::Exclusive, failure) ||
        (QFileInfo(backup).isFile() &&
         !backupLock.Lock(backup, DbFileLock::Mode::Exclusive, failure)))
        return RestoreError::FileInUse;
    return RestoreData(dataPath, n, failure) ? RestoreError::None : RestoreError::Refused;
}

bool RestoreBackup(const RestoreTarget &target, int n, QString &failure)
{
    target.db.CloseDatabase();
    target.corbase.CloseAll();
    const bool restored = RestoreDataLocked(target.dataPath, n, failure) == RestoreError::None;
    if (!restored)
        AddLog("Restore Database: backup " + QByteArray::number(n) + " not restored, " +
                   failure.toUtf8(),
               LogStyle::Error);
    target.corbase.ReopenAll();
    // A main connection that will not open went through the prompt and is logged ("Can't
    // open Queue database!"); the window asks for a restart once a backup is restored.
    (void)target.db.OpenDatabase(target.login, target.prompt);
    return restored;
}

} // namespace hall
