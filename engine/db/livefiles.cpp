// The program's live database files and its own locks on them.
#include "engine/db/livefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hall {

namespace {

// Connections live on the hall's thread and on report workers: the list has its own lock.
struct LiveFiles
{
    QMutex mutex;
    QHash<QString, int> marks; // file -> connections open on it
};

LiveFiles &Live()
{
    static LiveFiles live;
    return live;
}

bool StatPath(const QString &path, struct stat &info)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// SQLite's file-locking protocol (the unix VFS, fixed across versions so that every
// version's programs can share a file): the lock bytes start at the 1 GiB offset (the
// pending byte), then the reserved byte, then the range a shared lock takes, 510 bytes. In
// the -shm, eight lock bytes start at offset 120; the byte after them (128) is held shared
// by every process that has the -shm open, and taken exclusively only by the first to open
// it, which then starts the log's index afresh.
constexpr off_t kSqlitePendingByte = 0x40000000;
constexpr off_t kSqliteSharedFirst = kSqlitePendingByte + 2;
constexpr off_t kSqliteSharedSize = 510;
constexpr off_t kSqliteShmAlive = 120 + 8;

// Runs `use` on a descriptor this process already has open on `file` and gives its result;
// `none` when the process has no descriptor of the file (or the file is not there), -1 when
// the descriptors cannot be listed or the one found changed files meanwhile (another thread
// closed it and opened another file under its number).
template <typename Use> int WithOwnDescriptor(const QString &file, int none, Use use)
{
    struct stat wanted
    {
    };
    if (!StatPath(file, wanted))
        return none;
    DIR *fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    int result = none;
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds))
            continue;
        struct stat before
        {
        };
        if (::fstat(int(fd), &before) != 0 || !SameFile(before, wanted))
            continue;
        const int used = use(int(fd));
        struct stat after
        {
        };
        result = ::fstat(int(fd), &after) == 0 && SameFile(after, wanted) ? used : -1;
        break;
    }
    ::closedir(fds);
    return result;
}

} // namespace

void LiveFileMark::Mark(const QString &file)
{
    Clear();
    if (file.isEmpty())
        return;
    m_file = QFileInfo(file).absoluteFilePath();
    LiveFiles &live = Live();
    const QMutexLocker lock(&live.mutex);
    ++live.marks[m_file];
}

void LiveFileMark::Clear()
{
    if (m_file.isEmpty())
        return;
    LiveFiles &live = Live();
    const QMutexLocker lock(&live.mutex);
    const auto it = live.marks.find(m_file);
    if (it != live.marks.end() && --it.value() <= 0)
        live.marks.erase(it);
    m_file.clear();
}

QStringList LiveDatabaseFiles()
{
    LiveFiles &live = Live();
    const QMutexLocker lock(&live.mutex);
    return live.marks.keys();
}

QString LiveDatabaseOf(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo given(path);
    struct stat target
    {
    };
    const bool exists = StatPath(path, target);
    struct stat folder
    {
    };
    if (!exists && !StatPath(given.absolutePath(), folder))
        return {};
    for (const QString &live : LiveDatabaseFiles()) {
        QStringList names{live};
        for (const char *companion : kDatabaseCompanions)
            names.append(live + QLatin1String(companion));
        for (const QString &name : names) {
            struct stat other
            {
            };
            if (exists) {
                if (StatPath(name, other) && SameFile(target, other))
                    return live;
            } else if (QFileInfo(name).fileName() == given.fileName() &&
                       StatPath(QFileInfo(name).absolutePath(), other) && SameFile(folder, other)) {
                return live;
            }
        }
    }
    return {};
}

QString LiveDatabaseText(const QString &path)
{
    return QStringLiteral("%1 is the program's database, or a file SQLite keeps beside it, and "
                          "is in use. Choose another file.")
        .arg(QDir::toNativeSeparators(path));
}

// The most locks one file is looked through for: far more than SQLite takes.
constexpr int kMaxLocksLooked = 4096;

int CountLocksOf(int fd, int query, pid_t holder)
{
    // The query names one lock in the way, not the first: each step looks before it until
    // nothing is, so each lock is met once, from the start of the file on.
    const auto writeProbe = [](off_t start, off_t length) {
        struct flock probe
        {
        };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length; // 0: to the end of any file
        probe.l_pid = 0;      // required by F_OFD_GETLK
        return probe;
    };
    int count = 0;
    off_t from = 0;
    for (int looked = 0; looked < kMaxLocksLooked; ++looked) {
        struct flock found = writeProbe(from, 0);
        if (::fcntl(fd, query, &found) != 0)
            return -1;
        if (found.l_type == F_UNLCK)
            return count;
        while (found.l_start > from) {
            struct flock before = writeProbe(from, found.l_start - from);
            if (::fcntl(fd, query, &before) != 0)
                return -1;
            if (before.l_type == F_UNLCK)
                break;
            found = before;
        }
        if (found.l_pid == holder)
            ++count;
        if (found.l_len == 0)
            return count;
        from = found.l_start + found.l_len;
    }
    return -1;
}

int ListedPosixLocks(pid_t process, const QString &file)
{
    struct stat wanted
    {
    };
    if (!StatPath(file, wanted))
        return 0;
    const QByteArray folder = "/proc/" + QByteArray::number(qlonglong(process));
    DIR *fds = ::opendir((folder + "/fd").constData());
    if (fds == nullptr)
        return -1;
    QSet<QByteArray> locks; // each once, whichever descriptors show it
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || (process == ::getpid() && fd == ::dirfd(fds)))
            continue;
        // The descriptor's file, through its link: stat() opens nothing.
        struct stat held
        {
        };
        if (::stat((folder + "/fd/" + entry->d_name).constData(), &held) != 0 ||
            !SameFile(held, wanted))
            continue;
        QFile info(QFile::decodeName(folder + "/fdinfo/" + entry->d_name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 9 && fields.at(0) == "lock:" && fields.at(2) == "POSIX")
                locks.insert(fields.mid(3).join(' '));
        }
    }
    ::closedir(fds);
    return int(locks.size());
}

int HeldPosixLocks(const QString &file)
{
    const int counted = WithOwnDescriptor(
        file, 0, [](int fd) { return CountLocksOf(fd, F_OFD_GETLK, ::getpid()); });
    if (counted != 0)
        return counted;
    // The kernel's query names one lock in the way: another program's lock over the same
    // bytes (SQLite's shared ones, while it reads or writes the file too) hides this
    // process's. The descriptors' own lists tell.
    const int listed = ListedPosixLocks(::getpid(), file);
    return listed > 0 ? listed : counted;
}

QStringList ReplacedSqliteFiles(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    const QStringList names{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
    QStringList replaced;
    DIR *fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return replaced;
    static const QByteArray deleted(" (deleted)");
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds))
            continue;
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray(entry->d_name);
        const ssize_t size = ::readlink(link.constData(), target, sizeof(target) - 1);
        if (size <= 0)
            continue;
        QByteArray name(target, size);
        if (name.endsWith(deleted))
            name.chop(deleted.size());
        const QString opened = QFile::decodeName(name);
        if (!names.contains(opened) || replaced.contains(opened))
            continue;
        struct stat held
        {
        };
        struct stat there
        {
        };
        if (::fstat(int(fd), &held) != 0)
            continue;
        if (!StatPath(opened, there) || !SameFile(held, there))
            replaced << opened;
    }
    ::closedir(fds);
    return replaced;
}

bool RetakeSqliteLocks(const QString &file)
{
    const auto retake = [](off_t start, off_t length) {
        return [start, length](int fd) {
            struct flock lock
            {
            };
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = start;
            lock.l_len = length;
            return ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : -1;
        };
    };
    // Only what is gone: a lock the process still has (a stronger one among them) stays.
    const QString shm = file + QStringLiteral("-shm");
    const bool onFile =
        HeldPosixLocks(file) > 0 ||
        WithOwnDescriptor(file, -1, retake(kSqliteSharedFirst, kSqliteSharedSize)) == 1;
    const bool onShm =
        HeldPosixLocks(shm) > 0 || WithOwnDescriptor(shm, -1, retake(kSqliteShmAlive, 1)) == 1;
    return onFile && onShm;
}

} // namespace hall
