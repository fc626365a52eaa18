// The look at the disk under a SQLite database, before anything maps or writes it.
#include "engine/db/datadisk.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <cerrno>
#include <cstring>

#include <sqlite3.h>
#include <unistd.h>

namespace hall {

namespace {

// False when the kernel refuses to write `path` whoever asks; a missing file passes.
bool Writable(const QString &path, QByteArray &why)
{
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) == 0)
        return true;
    const int error = errno;
    if (error != EROFS && error != EPERM && error != EIO)
        return true;
    why = name + ": " + std::strerror(error);
    return false;
}

} // namespace

bool SqliteFilesWritable(const QString &database, QByteArray &why)
{
    if (database.isEmpty() || database == QLatin1String(":memory:"))
        return true;
    return Writable(database, why) && Writable(database + QStringLiteral("-wal"), why) &&
           Writable(database + QStringLiteral("-shm"), why) &&
           Writable(QFileInfo(database).absolutePath(), why);
}

void FoldNothingOnUnwritableDisk(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (!driver || !db.isOpen())
        return;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    QByteArray why;
    if (SqliteFilesWritable(db.databaseName(), why))
        return;
    sqlite3 *native = *static_cast<sqlite3 *const *>(handle.constData());
    if (native)
        sqlite3_db_config(native, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

} // namespace hall
