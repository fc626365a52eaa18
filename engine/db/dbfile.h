// Database files as files: the lock that tells the holders of a database file from a tool
// that replaces it, the copy of one database file over another, the fold of a write-ahead
// log left beside a file into it, and the compacted copy of a file that then takes its
// place. No connection of the program's here.
//
// Only SQLite opens a database file that may be in use: SQLite's locks are POSIX record
// locks, which a process loses on a file when it closes any descriptor of it, so a plain
// open and close of the file (or of its -wal or -shm) by this program would end the locks
// its own connections hold. Checks go through a connection of their own; the one plain
// read left, CopyDatabaseFile's, happens under the exclusive lock below, which no holder of
// a connection (this program's included) can hold at the same time.
//
// The lock is an advisory lock on a lock file beside the database file ("Corbase.mdb.lock"
// beside "Corbase.mdb"), taken without waiting. Every program that opens the file holds it
// shared for as long as its connection is open; whoever copies the file or replaces it (a
// backup, a restore, a compact) holds it exclusively for the time of the copy, and so
// never copies a file that another program is writing, or pulls one from under it. The
// lock belongs to the open lock file: it ends when the holder releases it, is destroyed, or
// its process ends, so a crashed program leaves no lock behind.
#pragma once

#include <QString>

namespace hall {

// The lock file of a database file: its path with ".lock" added.
QString DbLockFilePath(const QString &databaseFile);

class DbFileLock
{
public:
    enum class Mode { Shared, Exclusive };

    DbFileLock() = default;
    // Releases the lock.
    ~DbFileLock();
    DbFileLock(const DbFileLock &) = delete;
    DbFileLock &operator=(const DbFileLock &) = delete;

    // Takes the lock of `databaseFile` in `mode`, creating the lock file (readable by its
    // owner only) when it is missing. A lock this object held before is released first.
    // Never waits: false, with `failure` naming the file and the reason, when another
    // holder's lock is in the way (an exclusive one for a shared request, any for an
    // exclusive one) or the lock file cannot be opened.
    bool Lock(const QString &databaseFile, Mode mode, QString &failure);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Copies `source` over `target`, durably and all or nothing: the copy is written beside
// the target, flushed to disk, the target's journal companions (-wal, -shm, -journal,
// which would otherwise be applied to the new file) are removed, and the copy is renamed
// over the target. On failure `failure` names the file and the reason, and the target is
// as it was. Both files must be locked exclusively (DbFileLock) by the caller: the source
// is read as a plain file, byte for byte, which only a file no connection has open
// allows.
bool CopyDatabaseFile(const QString &source, const QString &target, QString &failure);

// Whether `file` can take the working database's place: a SQLite database, whose integrity
// check passes and which holds every table of the hall (the schema's first script:
// services, devices, links, scan plan, directions, hubs, messages, users, printers, today's
// tickets and the archive). Read on a read-only, immutable connection of its own, gone
// when this returns: the file is left byte for byte as it was, with no -wal or -shm made
// beside it, and a journal beside it is not applied. For a file no one writes meanwhile
// (its lock held exclusively). False with `failure` naming the file and what is wrong.
bool CheckHallDatabaseFile(const QString &file, QString &failure);

// Whether `file` is a SQLite database, asked of SQLite on a read-only connection of its own
// (an empty file is none). Safe for a file this program has open. False with `failure`
// naming the file and the reason ("not a database file" for another format).
bool IsSqliteDatabaseFile(const QString &file, QString &failure);

// A program that ended without closing a SQLite file in WAL mode leaves committed work in
// "<file>-wal", not yet in the file: a copy of the file alone would miss it, or be torn.
// When that log is there, opens the file on a connection of its own and folds the log
// into it (the log is removed when the connection closes). True when there is nothing left
// beside the file; false with `failure`. The caller holds the file's lock exclusively.
bool CheckpointDatabaseFile(const QString &file, QString &failure);

// Writes a compacted copy of the SQLite file `source` to `target`, a path where no file is
// (SQLite's VACUUM INTO, the path bound as a value), on a connection of its own that is
// gone when this returns. Opening the source applies a journal a crash left beside it. The
// copy is not flushed to disk: ReplaceDatabaseFile does that. The caller holds the
// source's lock exclusively, and removes `target` after a failure.
bool CompactDatabaseFile(const QString &source, const QString &target, QString &failure);

// Puts the finished database file `replacement` in the place of `target` in one step: it
// is flushed to disk, the target's journal companions are removed, and it is renamed over
// the target (rename(2): there is always one whole file under the target's name). On
// failure `failure` names the file and the reason, and the target's content is as it was.
// Both files are in one folder; the caller holds the target's lock exclusively.
bool ReplaceDatabaseFile(const QString &replacement, const QString &target, QString &failure);

} // namespace hall
