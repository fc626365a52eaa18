// A SQLite database held open as the hall's program holds its own, and the POSIX locks the
// kernel says this process holds (asked from another process): how a test sees that nothing
// the program did took SQLite's locks away. A process loses its POSIX locks on a file when it
// closes any descriptor of that file; its own connections cannot tell, only the kernel's list can.
#pragma once

#include <QString>

namespace hall::test {

// The POSIX record locks this process holds on `file`, as the kernel keeps them (touching
// ranges of one kind are one lock); 0 for a file that is not there, -1 when the kernel
// could not be asked.
int OwnPosixLocks(const QString &file);
// The locks this process holds on the SQLite file `file` and on its -shm: 2 while a
// connection of the process in write-ahead-log mode is open on it.
int OwnSqliteLocks(const QString &file);

// A SQLite file in write-ahead-log mode with one connection open on it, which has written
// and read: SQLite then holds a shared lock on the file and one on its -shm for as long as
// the connection is open.
class LiveDatabase
{
public:
    // Creates (or opens) `path`; IsOpen() tells whether it worked.
    explicit LiveDatabase(QString path);
    ~LiveDatabase();
    LiveDatabase(const LiveDatabase &) = delete;
    LiveDatabase &operator=(const LiveDatabase &) = delete;

    bool IsOpen() const { return m_open; }
    QString Path() const { return m_path; }
    // The locks SQLite holds for the connection: on the file and on its -shm.
    int Locks() const;

private:
    QString m_path;
    QString m_name;
    bool m_open = false;
};

} // namespace hall::test
