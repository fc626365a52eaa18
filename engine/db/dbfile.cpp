// The database file lock (flock on the lock file), the durable copy, the fold of a left
// write-ahead log, the compaction.
#include "engine/db/dbfile.h"

#include "engine/db/dbnames.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hall {

namespace {

// Read and written this much at a time.
constexpr qint64 kCopyChunk = 64 * 1024;
// The files SQLite keeps beside a database while it writes: a stale one would be taken
// for the journal of the new file.
constexpr const char *kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

QString Describe(const QString &file, const QString &reason)
{
    return QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
}

// Writes all of `in` to `out`; false with `failure` set on the first error.
bool CopyAll(QFile &in, QSaveFile &out, QString &failure)
{
    QByteArray chunk;
    for (;;) {
        chunk = in.read(kCopyChunk);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                failure = Describe(in.fileName(), in.errorString());
                return false;
            }
            return true;
        }
        // A write the disk can take only part of is short and sets no error; the next
        // write of the rest meets the reason (the file system is full, the file is too
        // large), which is what the failure must say.
        qint64 done = 0;
        while (done < chunk.size()) {
            const qint64 written = out.write(chunk.constData() + done, chunk.size() - done);
            if (written <= 0) {
                failure =
                    Describe(out.fileName(), out.error() != QFileDevice::NoError
                                                 ? out.errorString()
                                                 : QStringLiteral("the file cannot be written"));
                return false;
            }
            done += written;
        }
    }
}

bool RemoveJournalCompanions(const QString &file, QString &failure)
{
    for (const char *suffix : kJournalSuffixes) {
        QFile companion(file + QLatin1String(suffix));
        if (companion.exists() && !companion.remove()) {
            failure = Describe(companion.fileName(), companion.errorString());
            return false;
        }
    }
    return true;
}

// Runs `statement` with `bound` on a connection of its own to the SQLite file `file`; the
// connection is gone when this returns.
bool ExecOnOwnConnection(const QString &file, const QString &statement, const QVariantList &bound,
                         QString &failure)
{
    static QAtomicInteger<int> counter;
    QString reason;
    const QString name = QStringLiteral("hall-dbfile-%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            reason = Describe(file, db.lastError().text());
        } else {
            QSqlQuery query(db);
            if (!query.prepare(statement)) {
                reason = Describe(file, query.lastError().text());
            } else {
                for (const QVariant &value : bound)
                    query.addBindValue(value);
                if (!query.exec())
                    reason = Describe(file, query.lastError().text());
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!reason.isEmpty())
        failure = reason;
    return reason.isEmpty();
}

// What a file that SQLite does not take for a database is called.
constexpr char kNotADatabase[] = "not a database file";

QString NotAFileText(const QString &file)
{
    return QFileInfo::exists(file) ? QStringLiteral("not a file") : QStringLiteral("no such file");
}

// The driver's text, but a file that is no database (SQLITE_NOTADB, which SQLite finds in
// the header on the first read) in the words of this program.
QString SqliteErrorText(const QSqlError &error)
{
    constexpr int kSqliteNotADb = 26;
    if (error.nativeErrorCode() == QString::number(kSqliteNotADb))
        return QString::fromLatin1(kNotADatabase);
    return error.text();
}

// A path as a SQLite URI ("file:" and the path, percent-encoded) with `parameters`. Only a
// URI carries "mode" and "immutable".
QString SqliteUri(const QString &file, const char *parameters)
{
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QLatin1Char('?') + QLatin1String(parameters);
}

// The characters of the integrity check's findings a failure quotes (it can list thousands).
constexpr qsizetype kProblemTextLimit = 160;

// The tables every file of the hall has from its first schema script on.
constexpr const char *kHallTables[] = {
    tbl::Queue,   tbl::Display, tbl::QueueDisplay, tbl::ScanPlan, tbl::InfoDirection, tbl::Hub,
    tbl::Message, tbl::Users,   tbl::Printer,      tbl::rData,    tbl::qData,
};

// What is wrong with the open SQLite file of `db` as a database of the hall; empty when
// nothing is.
QString HallDatabaseProblem(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
        return SqliteErrorText(query.lastError());
    QStringList problems;
    while (query.next())
        problems << query.value(0).toString();
    if (problems != QStringList{QStringLiteral("ok")})
        return QStringLiteral("the integrity check failed: ") +
               problems.join(QStringLiteral("; ")).simplified().left(kProblemTextLimit);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return query.lastError().text();
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString().toLower();
    QStringList missing;
    for (const char *table : kHallTables) {
        if (!tables.contains(QString::fromLatin1(table).toLower()))
            missing << QString::fromLatin1(table);
    }
    if (!missing.isEmpty())
        return QStringLiteral("not a database of the hall, it lacks the tables ") +
               missing.join(QStringLiteral(", "));
    return {};
}

} // namespace

bool CheckHallDatabaseFile(const QString &file, QString &failure)
{
    if (!QFileInfo(file).isFile()) {
        failure = Describe(file, NotAFileText(file));
        return false;
    }
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("hall-dbcheck-%1").arg(counter.fetchAndAddRelaxed(1));
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read as it lies and left as it was: read-only, and immutable, so SQLite neither
        // applies a journal beside it nor makes a -wal and -shm for a file whose header
        // names the write-ahead log (a byte copy of a working file). What is checked is
        // then the file alone, which is what a restore copies.
        db.setDatabaseName(SqliteUri(file, "mode=ro&immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open()) {
            problem = SqliteErrorText(db.lastError());
        } else {
            problem = HallDatabaseProblem(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (problem.isEmpty())
        return true;
    failure = Describe(file, problem);
    return false;
}

bool IsSqliteDatabaseFile(const QString &file, QString &failure)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        failure = Describe(file, NotAFileText(file));
        return false;
    }
    // SQLite takes an empty file for a new database; it is none yet.
    if (info.size() == 0) {
        failure = Describe(file, QString::fromLatin1(kNotADatabase));
        return false;
    }
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("hall-dbprobe-%1").arg(counter.fetchAndAddRelaxed(1));
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read-only but not immutable: the file may be in use, by this program too, and
        // SQLite then reads it under its locks (its own connections share them).
        db.setDatabaseName(SqliteUri(file, "mode=ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open()) {
            problem = SqliteErrorText(db.lastError());
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA schema_version")))
                problem = SqliteErrorText(query.lastError());
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (problem.isEmpty())
        return true;
    failure = Describe(file, problem);
    return false;
}

QString DbLockFilePath(const QString &databaseFile)
{
    return databaseFile + QStringLiteral(".lock");
}

DbFileLock::~DbFileLock()
{
    Unlock();
}

bool DbFileLock::Lock(const QString &databaseFile, Mode mode, QString &failure)
{
    Unlock();
    const QString path = DbLockFilePath(databaseFile);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure = Describe(path, qt_error_string(errno));
        return false;
    }
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        failure =
            Describe(databaseFile, error == EWOULDBLOCK
                                       ? QStringLiteral("the file is in use by another program")
                                       : qt_error_string(error));
        return false;
    }
    m_fd = fd;
    return true;
}

void DbFileLock::Unlock()
{
    if (m_fd < 0)
        return;
    // Closing the lock file's only descriptor ends the lock.
    ::close(m_fd);
    m_fd = -1;
}

bool CopyDatabaseFile(const QString &source, const QString &target, QString &failure)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        failure = Describe(source, in.errorString());
        return false;
    }
    // QSaveFile writes beside the target and renames over it only at commit: until then
    // the target is untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        failure = Describe(target, out.errorString());
        return false;
    }
    if (!CopyAll(in, out, failure)) {
        out.cancelWriting();
        return false;
    }
    if (!out.flush()) {
        failure = Describe(target, out.errorString());
        out.cancelWriting();
        return false;
    }
    if (::fsync(out.handle()) != 0) {
        failure = Describe(target, qt_error_string(errno));
        out.cancelWriting();
        return false;
    }
    if (!RemoveJournalCompanions(target, failure)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        failure = Describe(target, out.errorString());
        return false;
    }
    return true;
}

bool CheckpointDatabaseFile(const QString &file, QString &failure)
{
    const QString wal = file + QStringLiteral("-wal");
    if (!QFile::exists(wal))
        return true;
    // Opening recovers the log; TRUNCATE writes all of it into the file.
    if (!ExecOnOwnConnection(file, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, failure))
        return false;
    if (QFile::exists(wal) && QFileInfo(wal).size() > 0) {
        failure = Describe(wal, QStringLiteral("the write-ahead log is still there"));
        return false;
    }
    return true;
}

bool CompactDatabaseFile(const QString &source, const QString &target, QString &failure)
{
    return ExecOnOwnConnection(source, QStringLiteral("VACUUM INTO ?"), {target}, failure);
}

bool ReplaceDatabaseFile(const QString &replacement, const QString &target, QString &failure)
{
    {
        // SQLite does not flush the file VACUUM INTO writes; it must be on the disk before
        // it takes the target's place.
        QFile file(replacement);
        if (!file.open(QIODevice::ReadOnly)) {
            failure = Describe(replacement, file.errorString());
            return false;
        }
        if (::fsync(file.handle()) != 0) {
            failure = Describe(replacement, qt_error_string(errno));
            return false;
        }
    }
    if (!RemoveJournalCompanions(target, failure))
        return false;
    if (std::rename(QFile::encodeName(replacement).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        failure = Describe(target, qt_error_string(errno));
        return false;
    }
    return true;
}

} // namespace hall
