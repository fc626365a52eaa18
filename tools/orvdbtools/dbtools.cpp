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
    // The path is shown with the platform's separators, followed by the reason.
    return QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
}

// This fills the failure and returns Failed, so each failing step can return with a single
// statement.
CompactResult Fail(DbToolFailure &failure, DbToolError error, const QString &description)
{
    failure.error = error;
    failure.description = description;
    return CompactResult::Failed;
}

} // namespace

QString DbToolFailure::Text() const
{
    // Example: FileInUse with reason r gives "1 - r".
    return QStringLiteral("%1 - %2").arg(static_cast<int>(error)).arg(description);
}

CompactResult CompactCorbase(const QString &folder, DbToolFailure &failure,
                             const BeforeRename &beforeRename)
{
    // When no file of that name is found in any case, the result is NotFound, without taking the
    // lock or touching the failure.
    const QString working = FindFileNoCase(folder, kCorbaseFile);
    if (!QFileInfo(working).isFile())
        return CompactResult::NotFound;
    // The lock is held until the function returns, so it covers the temp removal, the compaction
    // and the rename. It fails while another program holds the file.
    DbFileLock lock;
    QString reason;
    if (!lock.Lock(working, DbFileLock::Mode::Exclusive, reason))
        return Fail(failure, DbToolError::FileInUse, reason);

    const QString temp = QDir(folder).filePath(kCompactTempFile);
    QFile stale(temp);
    // A temp.mdb left by an earlier run is removed before a new copy is written. If it cannot be
    // removed, the run stops with TempFile.
    if (stale.exists() && !stale.remove())
        return Fail(failure, DbToolError::TempFile, Describe(temp, stale.errorString()));
    // A log a crash left beside the file holds committed work: folded in first, so that
    // nothing is lost when the companions go.
    if (!CheckpointDatabaseFile(working, reason) || !CompactDatabaseFile(working, temp, reason)) {
        // The partial copy is removed; the working file has not been touched yet.
        QFile::remove(temp);
        return Fail(failure, DbToolError::Compaction, reason);
    }
    // The step runs only when one was given. Its failure, like a failed rename, stops with
    // Replacement and removes the copy.
    if ((beforeRename && !beforeRename(reason)) || !ReplaceDatabaseFile(temp, working, reason)) {
        QFile::remove(temp);
        return Fail(failure, DbToolError::Replacement, reason);
    }
    return CompactResult::Done;
}

bool RestoreCorbase(const QString &folder, int n, DbToolFailure &failure)
{
    QString reason;
    // FileInUse keeps its own error, while Refused falls through to the general Restore error
    // below.
    switch (RestoreDataLocked(folder, n, reason)) {
    case RestoreError::None:
        return true;
    case RestoreError::FileInUse:
        failure = {DbToolError::FileInUse, reason};
        return false;
    case RestoreError::Refused:
        break;
    }
    failure = {DbToolError::Restore, reason};
    return false;
}

} // namespace hall
