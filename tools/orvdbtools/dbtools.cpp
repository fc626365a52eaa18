// Compaction and restore of Corbase.mdb.
#include "tools/orvdbtools/dbtools.h"

#include "engine/db/dbfile.h"
#include "engine/shared/filenames.h"
#include "setup/backuprestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hall {

namespace {

QString Describe(const QString &file, const QString &reason)
{
    return QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
}

CompactResult Fail(DbToolFailure &failure, DbToolError error, const QString &description)
{
    failure.error = error;
    failure.description = description;
    return CompactResult::Failed;
}

} // namespace

QString DbToolFailure::Text() const
{
    return QStringLiteral("%1 - %2").arg(static_cast<int>(error)).arg(description);
}

CompactResult CompactCorbase(const QString &folder, DbToolFailure &failure,
                             const BeforeRename &beforeRename)
{
    const QString working = FindFileNoCase(folder, kCorbaseFile);
    if (!QFileInfo(working).isFile())
        return CompactResult::NotFound;
    DbFileLock lock;
    QString reason;
    if (!lock.Lock(working, DbFileLock::Mode::Exclusive, reason))
        return Fail(failure, DbToolError::FileInUse, reason);

    const QString temp = QDir(folder).filePath(kCompactTempFile);
    QFile stale(temp);
    if (stale.exists() && !stale.remove())
        return Fail(failure, DbToolError::TempFile, Describe(temp, stale.errorString()));
    // A log a crash left beside the file holds committed work: folded in first, so that
    // nothing is lost when the companions go.
    if (!CheckpointDatabaseFile(working, reason) || !CompactDatabaseFile(working, temp, reason)) {
        QFile::remove(temp);
        return Fail(failure, DbToolError::Compaction, reason);
    }
    if ((beforeRename && !beforeRename(reason)) || !ReplaceDatabaseFile(temp, working, reason)) {
        QFile::remove(temp);
        return Fail(failure, DbToolError::Replacement, reason);
    }
    return CompactResult::Done;
}

bool RestoreCorbase(const QString &folder, int n, DbToolFailure &failure)
{
    const QString working = FindFileNoCase(folder, kCorbaseFile);
    const QString backup = FindFileNoCase(folder, QStringLiteral("bak%1.mdb").arg(n));
    DbFileLock workingLock;
    DbFileLock backupLock;
    QString reason;
    // A backup that is not there is reported by the copy; it gets no lock file.
    if (!workingLock.Lock(working, DbFileLock::Mode::Exclusive, reason) ||
        (QFileInfo(backup).isFile() &&
         !backupLock.Lock(backup, DbFileLock::Mode::Exclusive, reason))) {
        failure = {DbToolError::FileInUse, reason};
        return false;
    }
    if (!RestoreData(folder, n, reason)) {
        failure = {DbToolError::Restore, reason};
        return false;
    }
    return true;
}

} // namespace hall
