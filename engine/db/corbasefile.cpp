// The read-only connection to Corbase.mdb.
#include "engine/db/corbasefile.h"

#include "engine/db/namedconnection.h"
#include "engine/shared/filenames.h"
#include "engine/shared/logwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace hall {

// Each instance gets its own connection name, so several can be open at once.
CorbaseConnection::CorbaseConnection() : m_connectionName(NewConnectionName("hall-corbase")) {}

CorbaseConnection::~CorbaseConnection()
{
    Close();
}

bool CorbaseConnection::Open(const QString &dataPath)
{
    // Whatever the previous Open held, connection and lock, is released before the new file is
    // looked up.
    Close();
    // The path is kept even if OpenFile fails, so ReopenCorbase tries the same file again.
    m_path = FindFileNoCase(dataPath, kCorbaseFileName);
    return OpenFile();
}

bool CorbaseConnection::ReopenCorbase()
{
    Close();
    // Before the first Open the path is empty, and this returns false without trying.
    return !m_path.isEmpty() && OpenFile();
}

bool CorbaseConnection::OpenFile()
{
    if (!QFileInfo(m_path).isFile()) {
        AddLog("Statistic: " + QFile::encodeName(m_path) + " not found", LogStyle::Error);
        return false;
    }
    QString failure;
    // The shared lock is taken before any connection exists; a holder with exclusive access makes
    // this fail.
    if (!m_lock.Lock(m_path, DbFileLock::Mode::Shared, failure)) {
        AddLog("Statistic: " + failure.toUtf8(), LogStyle::Error);
        return false;
    }
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_path);
        // Read-only: SQLite then refuses to create a file that vanished since the check.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        opened = db.open();
        if (!opened)
            AddLog("Statistic: cannot open " + QFile::encodeName(m_path) + ": " +
                       db.lastError().text().toUtf8(),
                   LogStyle::Error);
    }
    // On failure the connection name is removed and the lock released, so nothing stays held.
    if (!opened) {
        QSqlDatabase::removeDatabase(m_connectionName);
        m_lock.Unlock();
        return false;
    }
    // The file is marked live only once it is open.
    m_liveFile.Mark(m_path);
    return true;
}

void CorbaseConnection::Close()
{
    // The connection closes before the lock is released.
    CloseNamedConnection(m_connectionName);
    m_lock.Unlock();
    m_liveFile.Clear();
}

bool CorbaseConnection::IsOpen() const
{
    return IsNamedConnectionOpen(m_connectionName);
}

QSqlDatabase CorbaseConnection::Connection() const
{
    return NamedConnection(m_connectionName);
}

} // namespace hall
