// The shared data folder: created once, filled once, then left to its users.
#include "mainapp/datafolder.h"

#include "engine/shared/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace hall {
namespace {

constexpr QFile::Permissions kOwnerOnlyFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Corsys.ini holds the database login: its owner alone reads it.
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

QByteArray PathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

bool MakeFolder(const QString &path, QList<QByteArray> &problems)
{
    if (QFileInfo(path).isDir() || QDir().mkdir(path))
        return true;
    problems.append("Cannot create the data folder " + PathBytes(path));
    return false;
}

// Created with its mode, so it is never readable by others, not even for a moment.
bool MakeOwnerOnlyFolder(const QString &path, QList<QByteArray> &problems)
{
    if (QDir().mkdir(path, kOwnerOnlyFolder))
        return true;
    problems.append("Cannot create the data folder " + PathBytes(path));
    return false;
}

// Copies `source` to `target` when the source exists; false only for a failed copy.
bool CopyIfPresent(const QString &source, const QString &target, QList<QByteArray> &problems)
{
    if (!QFileInfo(source).isFile())
        return true;
    if (QFile::copy(source, target))
        return true;
    problems.append("Cannot copy " + PathBytes(source) + " to " + PathBytes(target));
    return false;
}

void FillDataFolder(const QString &programFolder, const QString &dataPath,
                    QList<QByteArray> &problems)
{
    const QString sourceData = FindFileNoCase(programFolder, QStringLiteral("Data"));
    const QString targetData = QDir(dataPath).filePath(QStringLiteral("Data"));
    const QFileInfoList files = QDir(sourceData).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files)
        CopyIfPresent(file.filePath(), QDir(targetData).filePath(file.fileName()), problems);

    const QString corsys = QDir(dataPath).filePath(QStringLiteral("Corsys.ini"));
    if (CopyIfPresent(CorsysIniPath(programFolder), corsys, problems) && QFileInfo::exists(corsys))
        QFile::setPermissions(corsys, kOwnerOnlyFile);
    CopyIfPresent(VoiceIniPath(programFolder), QDir(dataPath).filePath(QStringLiteral("voice.ini")),
                  problems);
    CopyIfPresent(FindFileNoCase(programFolder, QStringLiteral("Corbase.mdb")),
                  QDir(dataPath).filePath(QStringLiteral("Corbase.mdb")), problems);
}

// A folder another user owns, or that others may write to, could hand this program files
// they planted (a Corsys.ini with another database login, links in place of the logs).
bool FolderIsOwnOnly(const QString &path, QList<QByteArray> &problems)
{
    const QFileInfo info(path);
    if (info.ownerId() != ::geteuid()) {
        problems.append("The data folder " + PathBytes(path) +
                        " belongs to another user and is not used");
        return false;
    }
    if (info.permissions() & (QFile::WriteGroup | QFile::WriteOther)) {
        problems.append("The data folder " + PathBytes(path) +
                        " can be written by other users and is not used");
        return false;
    }
    return true;
}

QString ProgramFolderInstead(const QString &programFolder, QList<QByteArray> &problems)
{
    problems.append("The program folder is the data folder");
    return programFolder;
}

} // namespace

QString SetupDataFolder(const QString &programFolder, QList<QByteArray> &problems,
                        const QString &base)
{
    const QString dataPath =
        QDir::cleanPath(base + QLatin1Char('/') + QString::fromLatin1(kSharedDataSubPath));
    if (QFileInfo(dataPath).isDir()) {
        return FolderIsOwnOnly(dataPath, problems) ? dataPath
                                                   : ProgramFolderInstead(programFolder, problems);
    }

    if (!MakeFolder(QFileInfo(dataPath).absolutePath(), problems) ||
        !MakeOwnerOnlyFolder(dataPath, problems))
        return ProgramFolderInstead(programFolder, problems);
    MakeFolder(QDir(dataPath).filePath(QStringLiteral("Data")), problems);
    MakeFolder(QDir(dataPath).filePath(QStringLiteral("Log")), problems);
    FillDataFolder(programFolder, dataPath, problems);
    return dataPath;
}

QString CorsysIniPath(const QString &dataPath)
{
    return FindFileNoCase(dataPath, QStringLiteral("Corsys.ini"));
}

QString VoiceIniPath(const QString &dataPath)
{
    return FindFileNoCase(dataPath, QStringLiteral("voice.ini"));
}

} // namespace hall
