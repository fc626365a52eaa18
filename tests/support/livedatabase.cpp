// The live SQLite file and the locks the kernel says this process holds.
#include "tests/support/livedatabase.h"

#include "tests/support/uniquename.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hall::test {

namespace {

// The most locks one file is looked through for: far more than SQLite takes.
constexpr int kMaxLocksLooked = 4096;

struct flock WriteProbe(off_t start, off_t length)
{
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length; // 0: to the end of any file
    return probe;
}

// The locks `holder` has on the file of `fd`, asked of the kernel from a process that holds
// none, so that every lock of `holder` stands in the way of a write lock. F_GETLK names one
// lock in the way, not the first: each step looks before it until nothing is, so each of
// the holder's locks (which never overlap one another) is met once, from the start of the
// file on. A lock of a third process over the same bytes can hide one. -1 on a failure.
// Runs between fork() and _exit(): system calls only.
int CountLocksOf(int fd, pid_t holder)
{
    int count = 0;
    off_t from = 0;
    for (int looked = 0; looked < kMaxLocksLooked; ++looked) {
        struct flock found = WriteProbe(from, 0);
        if (::fcntl(fd, F_GETLK, &found) != 0)
            return -1;
        if (found.l_type == F_UNLCK)
            return count;
        while (found.l_start > from) {
            struct flock before = WriteProbe(from, found.l_start - from);
            if (::fcntl(fd, F_GETLK, &before) != 0)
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

} // namespace

int OwnPosixLocks(const QString &file)
{
    // Not /proc/locks: the kernel hands that list out a page per read, and takes it up
    // again where the last page ended, so a list longer than a page that other processes
    // change between two reads comes out with lines left out or repeated. A child process
    // asks for the locks of this one instead: every answer is whole. The child opens and
    // closes the file; only its own locks, of which it has none, end with that.
    const QByteArray path = QFile::encodeName(file);
    const pid_t self = ::getpid();
    int answer[2] = {-1, -1};
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const int count = fd < 0 ? (errno == ENOENT ? 0 : -1) : CountLocksOf(fd, self);
        const bool sent = ::write(answer[1], &count, sizeof count) == sizeof count;
        ::_exit(sent ? 0 : 1);
    }
    ::close(answer[1]);
    int count = -1;
    if (child > 0) {
        ssize_t got = -1;
        do
            got = ::read(answer[0], &count, sizeof count);
        while (got < 0 && errno == EINTR);
        if (got != sizeof count)
            count = -1;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(answer[0]);
    return count;
}

LiveDatabase::LiveDatabase(QString path)
    : m_path(std::move(path)), m_name(UniqueName(QStringLiteral("live-database")))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(m_path);
    if (!db.open())
        return;
    QSqlQuery query(db);
    m_open = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
             query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tickets (number INTEGER)")) &&
             query.exec(QStringLiteral("INSERT INTO tickets VALUES (101)")) &&
             query.exec(QStringLiteral("SELECT count(*) FROM tickets")) && query.next();
    query.finish();
}

LiveDatabase::~LiveDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

int LiveDatabase::Locks() const
{
    return OwnPosixLocks(m_path) + OwnPosixLocks(m_path + QStringLiteral("-shm"));
}

} // namespace hall::test
