// Where ticket work that cannot reach the database is set aside at the program's end: the
// folders tried in order (the log's, the data folder, then places outside it keyed by the
// data folder), the day's file name in each, and the files of earlier runs still to replay.
#include "engine/db/database.h"

#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programstart.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace hall {

QStringList Database::PendingAsidePaths() const
{
    QStringList folders = m_asideFolders;
    if (folders.isEmpty()) {
        const LogWriter *log = CurrentLogWriter();
        folders << (log ? QFileInfo(log->LogFilePath()).absolutePath()
                        : QDir(m_dataPath).filePath(QStringLiteral("Log")))
                << QDir(m_dataPath).absolutePath();
        // Places outside the data folder hold this data folder's work alone.
        const QByteArray key =
            QCryptographicHash::hash(QFile::encodeName(QDir(m_dataPath).absolutePath()),
                                     QCryptographicHash::Sha1)
                .toHex()
                .left(12);
        const QString own = QStringLiteral("PendingWork-") + QString::fromLatin1(key);
        QString state = qEnvironmentVariable("XDG_STATE_HOME");
        if (state.isEmpty())
            state = QDir::home().filePath(QStringLiteral(".local/state"));
        const QString program = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("hall")
                                    : QCoreApplication::applicationName();
        for (const QString &place :
             {ProgramFolder(), QDir(state).filePath(program), QDir::tempPath()})
            if (!place.isEmpty())
                folders << QDir(place).filePath(own);
    }
    // The whole date: a day of the month alone meets last month's file of that day.
    const QString name = QStringLiteral("PendingWork-%1.jnl")
                             .arg(m_clock.Today().toString(QStringLiteral("yyyy-MM-dd")));
    QStringList paths;
    for (const QString &folder : std::as_const(folders)) {
        const QString path = QDir(QDir::cleanPath(folder)).filePath(name);
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}

QString Database::PendingAsidePath() const
{
    return PendingAsidePaths().value(0);
}

QStringList Database::PendingSpillFiles() const
{
    static const QRegularExpression dated(
        QStringLiteral("^PendingWork-\\d{4}-\\d{2}-\\d{2}\\.jnl$"));
    static const QRegularExpression earlier(
        QStringLiteral("^PendingWork([1-9]|[12]\\d|3[01])\\.jnl$"));
    QStringList files;
    const QStringList asides = PendingAsidePaths();
    for (const QString &aside : asides) {
        const QDir folder = QFileInfo(aside).absoluteDir();
        QStringList dates;
        QStringList older;
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            if (dated.match(name).hasMatch())
                dates << folder.filePath(name);
            else if (earlier.match(name).hasMatch())
                older << folder.filePath(name);
        }
        // The earlier versions' were written before any of the dated ones.
        files << older << dates;
    }
    return files;
}

} // namespace hall
