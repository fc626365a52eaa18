// The net under the rule that only SQLite opens the live database files: the program looks
// at its own locks on its database now and then, and takes them back when something in the
// process (a file dialog of the desktop's, a library reading a file to tell its type) opened
// and closed the file, its -wal or its -shm and so ended them. Without its locks the
// program looks gone to every other program: the next one to open and close the database
// folds the write-ahead log into the file and deletes it while the program still writes
// to it, and those writes are lost at the next crash. The locks are taken back on SQLite's
// own descriptors (RetakeSqliteLocks): POSIX locks belong to the process, so that covers
// every connection of the program to the file (the hall's, a worker's), which a close and
// reopen of one connection would not (SQLite takes the kernel's lock only for the first
// connection of a process). When that cannot be done the hall's connection is closed and
// opened again. Another program that opened the database while the locks were gone may have
// folded the log and deleted it and the -shm: the connections then still write into the
// deleted files, and a crash would lose all of it. The look also compares the files SQLite
// holds open with those of the folder; when one is deleted or replaced it logs an error,
// has a checkpoint through the hall's connection (which still reads the deleted log) write
// it into the database file, and opens every connection again (the ticket writer's too). This runs
// on the hall's thread and takes well under a millisecond; asked inside a wait it looks once the
// outermost wait has ended (a reopen waits on the database).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QEvent;

namespace hall {

class Database;

// How often the net looks when nothing else makes it: a few seconds, far shorter than the
// time a user takes to start another program on the data folder.
inline constexpr std::chrono::milliseconds kLockLookInterval{3000};

class DatabaseLockNet final : public ::QObject
{
public:
    // Looks at the locks of `db`'s SQLite file (a PostgreSQL database has none) every
    // `interval`, and whenever a widget of the program is hidden (a dialog closed). `db`
    // must outlive the net. Made on the program's thread, after the application.
    explicit DatabaseLockNet(Database &db, std::chrono::milliseconds interval = kLockLookInterval);
    ~DatabaseLockNet() override;
    DatabaseLockNet(const DatabaseLockNet &) = delete;
    DatabaseLockNet &operator=(const DatabaseLockNet &) = delete;

    // Looks now. True when the locks are there or there is nothing to look at; false when
    // they were gone: logged as an error once until they are back (which is logged too),
    // and taken back at once unless a database work is under way (then at the next look). Inside a
    // wait it looks not at all and returns true: one look follows once the outermost wait has
    // ended.
    bool Look();
    // How often the locks were found gone.
    int Losses() const { return m_losses; }

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;

private:
    // True when the locks on `file` are back.
    bool TakeBack(const QString &file);
    // The files `replaced` (ReplacedSqliteFiles) hold work the folder lacks: a checkpoint
    // through the hall's connection saves it into the file, then every connection of the
    // program opens again on the folder's files. Logged.
    void Mend(const QStringList &replaced);

    Database &m_db;
    QTimer m_every;
    QTimer m_soon; // one look after a burst of hidden widgets, or after the outermost wait
    int m_losses = 0;
    bool m_held = false;    // a look waits for the outermost wait to end
    bool m_missing = false; // the locks were found gone and are not back yet
};

} // namespace hall
