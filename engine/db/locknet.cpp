// The program's look at its own SQLite locks, and their return.
#include "engine/db/locknet.h"

#include "engine/db/database.h"
#include "engine/db/livefiles.h"
#include "engine/db/statementdeadline.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace hall {

DatabaseLockNet::DatabaseLockNet(Database &db, std::chrono::milliseconds interval) : m_db(db)
{
    m_every.setInterval(interval);
    connect(&m_every, &QTimer::timeout, this, &DatabaseLockNet::Look);
    m_every.start();
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &DatabaseLockNet::Look);
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

DatabaseLockNet::~DatabaseLockNet()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DatabaseLockNet::eventFilter(::QObject *watched, QEvent *event)
{
    // A dialog that closes hides its widgets one by one: one look once they all are.
    if (event->type() == QEvent::Hide && watched->isWidgetType() && !m_soon.isActive())
        m_soon.start();
    return false;
}

bool DatabaseLockNet::Look()
{
    // The take-back may close and open the connection again, a wait on the database, and
    // the timer or a hidden dialog can ask from inside a wait (a bus exchange): the look
    // follows once the outermost wait has ended.
    if (WaitDepth() > 0) {
        if (!m_held) {
            m_held = true;
            connect(
                &Waits(), &WaitNotices::OutermostWaitEnded, this,
                [this] {
                    m_held = false;
                    m_soon.start();
                },
                Qt::SingleShotConnection);
        }
        return true;
    }
    if (!m_db.IsOpen() || m_db.Dialect() != SqlDialect::Sqlite)
        return true;
    const QString file = m_db.Connection().databaseName();
    const QString shm = file + QStringLiteral("-shm");
    // Another program that found no locks may have folded the log and deleted it and its
    // index: what the program wrote since is only in files the folder no longer has.
    if (!file.isEmpty()) {
        const QStringList replaced = ReplacedSqliteFiles(file);
        if (!replaced.isEmpty()) {
            ++m_losses;
            Mend(replaced);
            return false;
        }
    }
    // In write-ahead-log mode (the program's own) SQLite holds a shared lock on the file
    // and one on the -shm for as long as the connection is open; -1 is a look that failed,
    // which says nothing.
    if (file.isEmpty() || !QFileInfo::exists(shm))
        return true;
    const int onFile = HeldPosixLocks(file);
    const int onShm = HeldPosixLocks(shm);
    if (onFile != 0 && onShm != 0) {
        if (m_missing)
            AddLog("Database: the locks on " + QFile::encodeName(file) + " are back",
                   LogStyle::Information);
        m_missing = false;
        return true;
    }
    ++m_losses;
    // One line when they go and one when they are back, however many looks between.
    if (!m_missing)
        AddLog("Database: this program's locks on " + QFile::encodeName(file) +
                   " were lost (a file of the database was opened and closed); taking them back",
               LogStyle::Error);
    if (TakeBack(file)) {
        if (m_missing)
            AddLog("Database: the locks on " + QFile::encodeName(file) + " are back",
                   LogStyle::Information);
        m_missing = false;
        return false;
    }
    if (!m_missing)
        AddLog("Database: the locks on " + QFile::encodeName(file) +
                   " are not back yet; looking again",
               LogStyle::Error);
    m_missing = true;
    return false;
}

void DatabaseLockNet::Mend(const QStringList &replaced)
{
    QByteArray names;
    for (const QString &name : replaced)
        names += (names.isEmpty() ? "" : ", ") + QFile::encodeName(name);
    AddLog("Database: " + names +
               " of this program's database are no longer the folder's (another program "
               "deleted or replaced them while the locks were lost); saving what only they hold",
           LogStyle::Error);
    // Every connection of the process goes, so that the next open takes the folder's files
    // (SQLite keeps one index per process while any connection of it is open): the writer's
    // first, its work waiting in the journal.
    WaitingWork *pending = m_db.WaitingTicketWork();
    const bool writer = pending && pending->HasWriter();
    if (writer)
        pending->StopWriter(QDeadlineTimer(kWorkerStopWait));
    // The hall's connection still reads the deleted log through its descriptor: a
    // checkpoint writes its pages into the database file, which is still the folder's.
    QSqlDatabase conn = m_db.Connection();
    QSqlQuery query(conn);
    const bool saved = RunBounded(conn, m_db.Dialect(), m_db.Limits(true).answer, [&] {
        return query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && query.next() &&
               query.value(0).toInt() == 0;
    });
    const QByteArray why = query.lastError().text().toUtf8();
    query = QSqlQuery();
    const bool reopened = m_db.ReopenSqlite();
    if (writer)
        pending->ResumeWriter();
    if (saved && reopened)
        AddLog("Database: what the deleted write-ahead log held is in the database file, and "
               "the connections use the folder's files again",
               LogStyle::Information);
    else
        AddLog("Database: " +
                   (saved ? QByteArray("the connection cannot be opened again on the folder's "
                                       "files")
                          : "what the deleted write-ahead log held cannot be saved" +
                                (why.trimmed().isEmpty() ? QByteArray() : ": " + why.simplified())),
               LogStyle::Error);
}

bool DatabaseLockNet::TakeBack(const QString &file)
{
    const QString shm = file + QStringLiteral("-shm");
    const auto back = [&] { return HeldPosixLocks(file) > 0 && HeldPosixLocks(shm) > 0; };
    if (RetakeSqliteLocks(file) && back())
        return true;
    // Another process holds the file exclusively (it took it for unused): the connection
    // opened again gets what SQLite can take.
    return m_db.ReopenSqlite() && back();
}

} // namespace hall
