// Where the build put the programs.
#include "tests/support/programfolder.h"

#include <QDir>
#include <QFile>

namespace hall::test {

QString ProgramFolder()
{
    return QStringLiteral(HALL_PROGRAM_FOLDER);
}

bool CopyVniTables(const QString &folder)
{
    for (const char *file : {"VNIl.dat", "VCODE.dat", "VNI-ZR.bin", "UniVni.zdb"}) {
        const QString name = QString::fromLatin1(file);
        if (!QFile::copy(QDir(ProgramFolder()).filePath(name), QDir(folder).filePath(name)))
            return false;
    }
    return true;
}

} // namespace hall::test
