// The journal file of the work waiting for the database: read, appended, written anew
// beside itself and renamed over, emptied, kept aside when damaged.
#include "engine/db/workjournal.h"

#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hall {

namespace {

constexpr char kNotAFile[] = "not a regular file";

QByteArray SystemError(int error)
{
    return QByteArray(std::strerror(error));
}

// The file at `path` opened with `flags`, or -1 with `error`. Never waits (a FIFO's open
// waits for its other end) and refuses anything but a regular file: a FIFO, a device or a
// folder of that name is named in `error`. A file it creates is its owner's alone.
int OpenRegular(const QString &path, int flags, QByteArray &error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = kNotAFile;
        return -1;
    }
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = SystemError(errno);
        return -1;
    }
    // Something else may have taken the name between the two looks.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = kNotAFile;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const QByteArray &bytes, QByteArray &error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? SystemError(errno) : QByteArray("nothing was written");
            return false;
        }
        done += n;
    }
    return true;
}

bool Sync(int fd, QByteArray &error)
{
    if (::fsync(fd) == 0)
        return true;
    error = "the file did not reach the disk: " + SystemError(errno);
    return false;
}

// Flushes the folder of `path`, so a name created or renamed there outlives a crash.
bool SyncFolder(const QString &path, QByteArray &error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "its folder cannot be opened: " + SystemError(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        error = "its folder did not reach the disk: " + SystemError(errno);
    ::close(fd);
    return ok;
}

// Puts `bytes` in the place of the file at `path` in one step: written and flushed
// beside it, renamed over it, the folder flushed. On failure the file is as it was.
bool ReplaceFile(const QString &path, const QByteArray &bytes, QByteArray &error)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = kNotAFile;
        return false;
    }
    const QString beside = path + QStringLiteral(".new");
    const int fd = OpenRegular(beside, O_WRONLY | O_CREAT | O_TRUNC, error);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes, error) && Sync(fd, error);
    ::close(fd);
    if (ok && std::rename(QFile::encodeName(beside).constData(),
                          QFile::encodeName(path).constData()) != 0) {
        error = SystemError(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(QFile::encodeName(beside).constData());
        return false;
    }
    return SyncFolder(path, error);
}

QByteArray Records(const std::vector<TicketEvent> &events, QByteArray &error)
{
    QByteArray bytes;
    for (const TicketEvent &event : events) {
        const QByteArray record = JournalRecord(event);
        if (record.isEmpty()) {
            error = "a record is too long";
            return {};
        }
        bytes += record;
    }
    return bytes;
}

} // namespace

bool WorkJournal::ReadFile(QByteArray &bytes, QByteArray &error) const
{
    const int fd = OpenRegular(m_path, O_RDONLY, error);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = SystemError(errno);
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(buffer, n);
    }
}

std::vector<TicketEvent> WorkJournal::Load(JournalFound *found) const
{
    JournalFound seen;
    std::vector<TicketEvent> events;
    const QByteArray name = QFile::encodeName(m_path);
    QByteArray bytes;
    QByteArray error;
    if (!QFileInfo::exists(m_path)) {
        // No journal yet.
    } else if (!ReadFile(bytes, error)) {
        seen.unusable = true;
        AddLog("Pending work journal " + name + " cannot be read: " + error, LogStyle::Error);
    } else {
        events = ReadJournal(
            bytes,
            [&name, &seen](qsizetype dropped, const char *reason) {
                seen.damaged += dropped;
                AddLog("Pending work journal " + name + ": " + QByteArray::number(dropped) +
                           " bytes dropped, " + reason,
                       LogStyle::Warning);
            },
            &seen.torn);
    }
    if (found)
        *found = seen;
    return events;
}

bool WorkJournal::Append(const std::vector<TicketEvent> &events, QByteArray &error)
{
    QByteArray bytes = Records(events, error);
    if (bytes.isEmpty() && !events.empty())
        return false;
    const bool created = !QFileInfo::exists(m_path);
    const int fd = OpenRegular(m_path, O_WRONLY | O_CREAT | O_APPEND, error);
    if (fd < 0)
        return false;
    struct stat info = {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        error = SystemError(errno);
    // A file that holds less than a header (a crash while it was started) begins anew.
    if (ok && info.st_size < kJournalMagicSize) {
        ok = ::ftruncate(fd, 0) == 0;
        if (!ok)
            error = SystemError(errno);
        bytes.prepend(QByteArray(kJournalMagic, kJournalMagicSize));
    }
    ok = ok && WriteAll(fd, bytes, error) && Sync(fd, error);
    ::close(fd);
    return ok && (!created || SyncFolder(m_path, error));
}

bool WorkJournal::Rewrite(const std::vector<TicketEvent> &events, QByteArray &error)
{
    const QByteArray records = Records(events, error);
    if (records.isEmpty() && !events.empty())
        return false;
    return ReplaceFile(m_path, QByteArray(kJournalMagic, kJournalMagicSize) + records, error);
}

bool WorkJournal::Clear(QByteArray &error)
{
    if (!QFileInfo::exists(m_path))
        return true;
    const int fd = OpenRegular(m_path, O_WRONLY, error);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, 0) == 0;
    if (!ok)
        error = SystemError(errno);
    ok = ok && Sync(fd, error);
    ::close(fd);
    return ok;
}

bool WorkJournal::KeepAside(QString &aside, QByteArray &error) const
{
    aside = m_path + QStringLiteral(".bad");
    QByteArray bytes;
    return ReadFile(bytes, error) && ReplaceFile(aside, bytes, error);
}

} // namespace hall
