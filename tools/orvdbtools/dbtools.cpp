// Compaction and restore of Corbase.mdb.
#include "tools/orvdbtools/dbtools.h"

#include "engine/db/dbfile.h"
#include "engine/shared/filenames.h"
#include "setup/backuprestore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace hall {

namespace {

// The files SQLite keeps beside a database while it writes; after the compaction they
// belong to the old file and would be taken for the journal of the new one.
constexpr const char *kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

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

// The compacted copy of `working` written by SQLite into `temp`, whose path is bound as a
// value. The connection is the compaction's own and is gone when this returns.
bool VacuumInto(const QString &working, const QString &temp, QString &failure)
{
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("hall-compact-%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(working);
        if (!db.open()) {
            failure = Describe(working, db.lastError().text());
        } else {
            QSqlQuery query(db);
            if (!query.prepare(QStringLiteral("VACUUM INTO ?"))) {
                failure = Describe(working, query.lastError().text());
            } else {
                query.addBindValue(temp);
                if (!query.exec())
                    failure = Describe(working, query.lastError().text());
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return failure.isEmpty();
}

// SQLite does not flush the copy VACUUM INTO writes: it must be on the disk before it
// replaces the working file.
bool FlushToDisk(const QString &path, QString &failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = Describe(path, file.errorString());
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        failure = Describe(path, qt_error_string(errno));
        return false;
    }
    return true;
}

bool RemoveCompanions(const QString &working, QString &failure)
{
    for (const char *suffix : kJournalSuffixes) {
        QFile companion(working + QLatin1String(suffix));
        if (companion.exists() && !companion.remove()) {
            failure = Describe(companion.fileName(), companion.errorString());
            return false;
        }
    }
    return true;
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
    if (!CheckpointDatabaseFile(working, reason))
        return Fail(failure, DbToolError::Compaction, reason);
    if (!VacuumInto(working, temp, reason)) {
        QFile::remove(temp);
        return Fail(failure, DbToolError::Compaction, reason);
    }
    DbToolError error = DbToolError::None;
    if (!FlushToDisk(temp, reason)) {
        error = DbToolError::TempFile;
    } else if ((beforeRename && !beforeRename(reason)) || !RemoveCompanions(working, reason)) {
        error = DbToolError::Replacement;
    } else if (std::rename(QFile::encodeName(temp).constData(),
                           QFile::encodeName(working).constData()) != 0) {
        // rename(2) replaces the working file in one step: there is always one whole file.
        reason = Describe(working, qt_error_string(errno));
        error = DbToolError::Replacement;
    }
    if (error != DbToolError::None) {
        QFile::remove(temp);
        return Fail(failure, error, reason);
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
