// Where the build put the programs.
#include "tests/support/programfolder.h"

#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>

namespace hall::test {

QString ProgramFolder()
{
    return BuildPath("bin");
}

bool CopyVniTables(const QString &folder)
{
    // Stops at the first file that cannot be copied, leaving any copied before it in place;
    // QFile::copy also fails when the target file already exists.
    for (const char *file : {"VNIl.dat", "VCODE.dat", "VNI-ZR.bin", "UniVni.zdb"}) {
        const QString name = QString::fromLatin1(file);
        if (!QFile::copy(QDir(ProgramFolder()).filePath(name), QDir(folder).filePath(name)))
            return false;
    }
    return true;
}

} // namespace hall::test
