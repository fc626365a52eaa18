// corbasegen: writes a new Corbase.mdb with the hall's schema and no rows, the working
// database a new installation starts from. The build runs it; it never touches a file
// that exists.
//
//     corbasegen <file>
#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/shared/clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: corbasegen <file>\n");
        return 2;
    }
    const QString path = QFileInfo(args.at(1)).absoluteFilePath();
    hall::Database db(QFileInfo(path).absolutePath(), hall::DefaultClock());
    if (!db.OpenFile(path, hall::Database::FileOpen::Create)) {
        std::fprintf(stderr, "corbasegen: %s could not be made\n", qPrintable(path));
        return 1;
    }
    db.CloseDatabase();
    // Nobody holds the new file: its lock file is not part of it.
    QFile::remove(hall::DbLockFilePath(path));
    return 0;
}
