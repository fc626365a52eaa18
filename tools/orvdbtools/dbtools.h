// The database tool's two jobs on Corbase.mdb in its program folder, without a window: the
// compaction (a compacted copy written to temp.mdb and renamed over the working file) and
// the restore of a backup bak<n>.mdb (setup/backuprestore.h). Each first takes the working
// file's lock exclusively (engine/db/dbfile.h): a program that has the file open holds it
// shared, and a file replaced under an open connection would be corrupted, not refused.
#pragma once

#include <QString>

#include <functional>

namespace hall {

inline const QString kCorbaseFile = QStringLiteral("Corbase.mdb");
inline const QString kCompactTempFile = QStringLiteral("temp.mdb");

// Why a compaction or a restore stopped; the number is what the message shows.
enum class DbToolError {
    None = 0,
    FileInUse = 1,   // another program has the working file (or the backup) open
    TempFile = 2,    // the temp.mdb of an earlier run could not be removed
    Compaction = 3,  // the database engine could not write the compacted copy
    Replacement = 4, // the copy could not take the working file's place
    Restore = 5,     // the backup is no sound database of the hall, or its copy failed
};

struct DbToolFailure
{
    DbToolError error = DbToolError::None;
    QString description; // the file and the reason

    // The message of the error box: "<number> - <description>".
    QString Text() const;
};

enum class CompactResult {
    Done,
    NotFound, // no Corbase.mdb: "Corbase.mdb file not found."
    Failed,   // `failure` says why; Corbase.mdb is as it was
};

// A step a test puts between the compacted copy and its rename, to fail there; false with
// the reason stops the compaction.
using BeforeRename = std::function<bool(QString &failure)>;

// Compacts Corbase.mdb of `folder` (found whatever its case): under the working file's lock,
// a stale temp.mdb is removed, a write-ahead log a crash left is folded in, the compacted
// copy is written to a fresh temp.mdb (CompactDatabaseFile) and takes the working file's
// place in one step (ReplaceDatabaseFile). Any failure before the rename leaves Corbase.mdb
// as it was and removes the copy.
CompactResult CompactCorbase(const QString &folder, DbToolFailure &failure,
                             const BeforeRename &beforeRename = {});

// Copies backup `n` over Corbase.mdb of `folder` (RestoreDataLocked) under the locks of
// both files. False with `failure` when another program has either open, the backup is no
// sound database of the hall, or the copy fails; the working file is then as it was.
bool RestoreCorbase(const QString &folder, int n, DbToolFailure &failure);

} // namespace hall
