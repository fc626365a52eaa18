// The database files this program has connections open on, and the POSIX locks SQLite holds
// on them. SQLite's locks end for the whole process when any descriptor of the file, its
// -wal or its -shm is closed, and another program then takes the file for unused: a path a
// user picks or types is refused when it is one of these files or of their companions
// (LiveDatabaseOf), and the program looks at its own locks and takes them back
// (HeldPosixLocks, RetakeSqliteLocks, DatabaseLockNet). Nothing here opens or closes a
// descriptor of a database file.
#pragma once

#include <QString>

#include <QStringList>
#include <sys/types.h>

namespace hall {

// Lists one file while a connection of the program is open on it (held by the connection's
// owner, on any thread). Marking again moves it to another file.
class LiveFileMark
{
public:
    LiveFileMark() = default;
    ~LiveFileMark() { Clear(); }
    LiveFileMark(const LiveFileMark &) = delete;
    LiveFileMark &operator=(const LiveFileMark &) = delete;

    void Mark(const QString &file);
    void Clear();

private:
    QString m_file;
};

// The files marked now, each once.
QStringList LiveDatabaseFiles();

// The companions SQLite and the program make beside a database file: its write-ahead log,
// shared memory, rollback journal and the lock file of DbFileLock.
inline constexpr const char *kDatabaseCompanions[] = {"-wal", "-shm", "-journal", ".lock"};

// The live database file that `path` is, or is a companion of, compared by device and inode
// (a link, another spelling or another name of the same file is found); a path where no
// file is yet is compared by its folder and name. Empty when it is none of them. Reads
// only the files' and folders' attributes.
QString LiveDatabaseOf(const QString &path);

// What a window tells the user when a path it was given is LiveDatabaseOf `database`.
QString LiveDatabaseText(const QString &path);

// How many POSIX record locks `holder` has on the file of `fd`, found with the lock query
// `query` (F_GETLK from a process with no locks of its own, F_OFD_GETLK for this process's
// own): each lock of `holder` stands in the way of a write lock over the whole file and is
// counted once. A lock of a third process over the same bytes can hide one. -1 on a
// failure. System calls only, so a child may call it between fork() and _exit().
int CountLocksOf(int fd, int query, pid_t holder);

// How many POSIX record locks this process holds on `file`, asked of the kernel through a
// descriptor the process already has open on it (an open file description's own query,
// F_OFD_GETLK, which this process's locks stand in the way of). 0 when the process has no
// descriptor of the file; -1 when the kernel could not be asked. Another process's lock
// over the same bytes hides this process's from that query: the kernel's lists of each
// descriptor's own locks are read then.
int HeldPosixLocks(const QString &file);

// How many POSIX record locks process `process` holds on `file`, from the kernel's lists of
// each of its descriptors' own (/proc/<pid>/fdinfo/N, a lock under the descriptor it was
// taken through: "lock:\t1: POSIX  ADVISORY  READ 4242 fe:00:131 1073741826 1073742335"),
// each whole in one answer, unlike the list of every lock of the system (/proc/locks),
// which is handed out a page per read and leaves lines out while other processes lock and
// unlock. 0 when the file is not there; -1 when the descriptors cannot be listed.
int ListedPosixLocks(pid_t process, const QString &file);

// The files of the SQLite database `file` (the file, its -wal, its -shm) that this process
// holds open but that are not the files of those names in the folder any more: deleted, or
// another file under the name (another program found no locks, folded the log and deleted
// it). Each as its name; empty when every descriptor is the folder's file. Reads
// /proc/self/fd and the files' attributes only.
QStringList ReplacedSqliteFiles(const QString &file);

// Takes back the shared locks a SQLite connection in write-ahead-log mode holds for as long
// as it is open (SQLite's file-locking protocol, the same in every version: the shared
// range of the database file and the -shm's "alive" byte), through SQLite's own
// descriptors. POSIX locks belong to the process, so this covers every connection of the
// program to the file, on any thread. False, logged by the caller, when the file or its
// -shm is not open in the process or another process holds them exclusively.
bool RetakeSqliteLocks(const QString &file);

} // namespace hall
