// The live SQLite file and the locks the kernel says this process holds.
#include "tests/support/livedatabase.h"

#include "engine/db/livefiles.h"
#include "tests/support/uniquename.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hall::test {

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
        const int count = fd < 0 ? (errno == ENOENT ? 0 : -1) : CountLocksOf(fd, F_GETLK, self);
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

int OwnSqliteLocks(const QString &file)
{
    return OwnPosixLocks(file) + OwnPosixLocks(file + QStringLiteral("-shm"));
}

int LiveDatabase::Locks() const
{
    return OwnSqliteLocks(m_path);
}

} // namespace hall::test
