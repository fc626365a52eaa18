// The live SQLite file and the kernel's list of this process's locks.
#include "tests/support/livedatabase.h"

#include "tests/support/uniquename.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace hall::test {

int OwnPosixLocks(const QString &file)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return 0;
    // /proc/locks: "<n>: POSIX ADVISORY READ <pid> <major>:<minor>:<inode> <start> <end>",
    // the device numbers in hex; a waiter's line has "->" after the number.
    const QString device = QStringLiteral("%1:%2:%3")
                               .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(quint64(info.st_ino));
    const QString pid = QString::number(::getpid());
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList fields =
            QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype type = fields.indexOf(QStringLiteral("POSIX"));
        if (type >= 0 && type + 4 < fields.size() && fields[type + 3] == pid &&
            fields[type + 4] == device)
            ++count;
    }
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
