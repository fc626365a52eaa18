// Whether the disk under a SQLite database can still be written.
//
// SQLite keeps the index of its write-ahead log in a shared mapping of "<db>-shm" and
// writes it at read transactions and when the last connection folds the log into the
// file. Once the file turns unwritable in place (a disk remounted read-only after an
// error, a file made immutable), that write raises SIGBUS in whichever thread makes it,
// and the process dies with every ticket only memory held. So the program stops touching
// the files while the disk refuses: each SQLite work asks first and fails with the reason
// (DbWork, so the ticket writer's work fails and its work waits), and a connection closed
// meanwhile folds nothing (CloseNamedConnection). The index is not moved to the heap
// (SQLite's exclusive locking mode): the hall's connection, the writer's, a report's and
// the configuration program's share the file.
//
// The question is access(2) on the database, its -wal, its -shm and their folder: no file
// is opened (closing a descriptor of a live file drops the process's locks on it), and only
// what the kernel refuses every user counts (a read-only file system, an immutable file,
// an I/O error), never a file's mode. It costs a few microseconds.
#pragma once

#include <QByteArray>
#include <QString>

class QSqlDatabase;

namespace hall {

// False when the disk refuses writes to `database` or its companions; `why` then names
// the file and the system's reason.
bool SqliteFilesWritable(const QString &database, QByteArray &why);

// Before an open SQLite connection `db` is closed: when its disk refuses writes, the close
// folds nothing into the file (the last connection's checkpoint writes the mapped index);
// the log stays for the next open. Nothing for another driver.
void FoldNothingOnUnwritableDisk(const QSqlDatabase &db);

} // namespace hall
