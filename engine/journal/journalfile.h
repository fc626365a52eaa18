// The system calls the journal's files are written with: regular files only, whole writes,
// flushes to the disk. Shared by the journal (workjournal.cpp) and its upkeep's thread
// (journalupkeep.cpp); no state, safe on any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace hall {

// The error of a name that is no regular file (a folder, a FIFO, a device).
inline constexpr char kNotAFile[] = "not a regular file";

QByteArray SystemError(int error);
// The file at `path` opened with `flags`, or -1 with `error`. Never waits (a FIFO's open
// waits for its other end) and refuses anything but a regular file: a FIFO, a device or a
// folder of that name is named in `error`. A file it creates is its owner's alone.
int OpenRegular(const QString &path, int flags, QByteArray &error);
// `code` (when given) is the system's error number of a failure (0: none).
bool WriteAll(int fd, const QByteArray &bytes, QByteArray &error, int *code = nullptr);
bool SyncFile(int fd, QByteArray &error);
// Flushes the folder of `path`, so a name created or renamed there outlives a crash.
bool SyncFolder(const QString &path, QByteArray &error);

} // namespace hall
