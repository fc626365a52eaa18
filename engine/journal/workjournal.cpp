// The journal file of the work waiting for the database: read, appended, written anew
// beside itself and renamed over, emptied, kept aside when damaged, its reserve kept.
#include "engine/journal/workjournal.h"

#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hall {

namespace {

constexpr char kNotAFile[] = "not a regular file";
// Copies kept beside a file under one name, at most (".bad", ".bad.2", ...).
constexpr int kMaxAside = 9999;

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

// `code` (when given) is the system's error number of a failure (0: none).
bool WriteAll(int fd, const QByteArray &bytes, QByteArray &error, int *code = nullptr)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (code)
                *code = n < 0 ? errno : 0;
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
// `written` (when given) is called with the new file before it is flushed.
bool ReplaceFile(const QString &path, const QByteArray &bytes, QByteArray &error,
                 const std::function<void(int fd, qint64 end)> &written = {}, int *code = nullptr)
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
    bool ok = WriteAll(fd, bytes, error, code);
    if (ok && written)
        written(fd, bytes.size());
    ok = ok && Sync(fd, error);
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

// Gives the file at `from` a second name, the first free one of `base`, `base`.2,
// `base`.3, ... into `to`: a link never takes a name that is there.
bool LinkFirstFree(const QString &from, const QString &base, QString &to, QByteArray &error)
{
    const QByteArray source = QFile::encodeName(from);
    for (int n = 1; n <= kMaxAside; ++n) {
        to = base + (n > 1 ? QStringLiteral(".") + QString::number(n) : QString());
        if (::link(source.constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        if (errno != EEXIST) {
            error = SystemError(errno);
            return false;
        }
    }
    error = "every name for it is taken";
    return false;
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
        if (seen.torn > 0)
            AddLog("Pending work journal " + name + ": a torn last record of " +
                       QByteArray::number(seen.torn) +
                       " bytes dropped (cut off while it was written)",
                   LogStyle::Warning);
    }
    if (found)
        *found = seen;
    return events;
}

bool WorkJournal::Reserve(QByteArray &error)
{
    m_keepReserve = true;
    const bool created = !QFileInfo::exists(m_path);
    const int fd = OpenRegular(m_path, O_WRONLY | O_CREAT, error);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        error = SystemError(errno);
    else
        KeepReserve(fd, info.st_size);
    ::close(fd);
    return ok && (!created || SyncFolder(m_path, error));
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
    qint64 start = ok ? info.st_size : 0;
    // A file that holds less than a header (a crash while it was started) begins anew. An
    // empty one is not cut, which would give up its reserve.
    if (ok && start < kJournalMagicSize) {
        if (start > 0) {
            ok = ::ftruncate(fd, 0) == 0;
            if (!ok)
                error = SystemError(errno);
            m_reservedTo = 0;
            start = 0;
        }
        bytes.prepend(QByteArray(kJournalMagic, kJournalMagicSize));
    }
    int code = 0;
    const bool opened = ok;
    ok = ok && WriteAll(fd, bytes, error, &code);
    m_full = !ok && code == ENOSPC;
    if (m_full && !m_cannotReserve)
        error += " (the journal's reserve is spent)";
    if (ok) {
        KeepReserve(fd, start + bytes.size());
    } else if (opened && ::ftruncate(fd, start) == 0) {
        // A record cut off by the failed write is taken back, so the next append follows
        // a whole one.
        m_reservedTo = 0;
    }
    ok = ok && Sync(fd, error);
    ::close(fd);
    return ok && (!created || SyncFolder(m_path, error));
}

bool WorkJournal::Rewrite(const std::vector<TicketEvent> &events, QByteArray &error)
{
    const QByteArray records = Records(events, error);
    if (records.isEmpty() && !events.empty())
        return false;
    m_reservedTo = 0;
    int code = 0;
    const bool ok = ReplaceFile(
        m_path, QByteArray(kJournalMagic, kJournalMagicSize) + records, error,
        [this](int fd, qint64 end) { KeepReserve(fd, end); }, &code);
    if (!ok)
        m_reservedTo = 0; // the reserve made was the copy's
    m_full = !ok && code == ENOSPC;
    return ok;
}

bool WorkJournal::Clear(QByteArray &error)
{
    if (!QFileInfo::exists(m_path))
        return true;
    const int fd = OpenRegular(m_path, O_WRONLY, error);
    if (fd < 0)
        return false;
    // Cutting the file gives up the space past its end too: the reserve is made again.
    // Not synced: what a crash may give back of the work cleared is stored work, which a
    // start applies no second time (its work keys), and the next append's sync makes the
    // cut durable with the append. The hall's thread syncs once a key, not twice.
    const bool ok = ::ftruncate(fd, 0) == 0;
    if (!ok)
        error = SystemError(errno);
    m_reservedTo = 0;
    if (ok)
        KeepReserve(fd, 0);
    ::close(fd);
    return ok;
}

bool WorkJournal::KeepAside(QString &aside, QByteArray &error) const
{
    QByteArray bytes;
    if (!ReadFile(bytes, error))
        return false;
    // Written whole beside the journal, then given the first free name.
    const QString copy = m_path + QStringLiteral(".bad.new");
    const int fd = OpenRegular(copy, O_WRONLY | O_CREAT | O_TRUNC, error);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, bytes, error) && Sync(fd, error);
    ::close(fd);
    const bool named = ok && LinkFirstFree(copy, m_path + QStringLiteral(".bad"), aside, error);
    ::unlink(QFile::encodeName(copy).constData());
    return named && SyncFolder(m_path, error);
}

bool WorkJournal::MoveAside(const QString &suffix, QString &to, QByteArray &error) const
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0) {
        error = SystemError(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = kNotAFile;
        return false;
    }
    if (!LinkFirstFree(m_path, m_path + suffix, to, error))
        return false;
    ::unlink(QFile::encodeName(m_path).constData());
    return SyncFolder(m_path, error);
}

bool WorkJournal::NotAFile() const
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(m_path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

void WorkJournal::KeepReserve(int fd, qint64 end)
{
    if (!m_keepReserve || m_cannotReserve || end + kJournalReserve / 2 <= m_reservedTo)
        return;
    const QByteArray name = QFile::encodeName(m_path);
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, kJournalReserve) == 0) {
        if (m_reserveShort)
            AddLog("Pending work journal " + name + ": its reserve is whole again",
                   LogStyle::Information);
        m_reserveShort = false;
        m_reservedTo = end + kJournalReserve;
        return;
    }
    const int code = errno;
    if (code == EOPNOTSUPP || code == ENOSYS) {
        m_cannotReserve = true;
        AddLog("Pending work journal " + name +
                   ": its file system cannot reserve space for it; a full disk refuses its work",
               LogStyle::Warning);
        return;
    }
    if (m_reserveShort)
        return;
    m_reserveShort = true;
    AddLog("Pending work journal " + name + ": its reserve cannot be renewed (" +
               SystemError(code) + "); " +
               QByteArray::number(std::max<qint64>(m_reservedTo - end, 0) / 1024) +
               " KB of it are left, then dispensers are refused new tickets",
           LogStyle::Warning);
}

} // namespace hall
