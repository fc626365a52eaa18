// Pimbrel: the printer logo uploader. One window; closing it ends the program. No
// command-line options; --version answers the version, as every program of the hall does.
#include "engine/shared/clock.h"
#include "tools/pimbrel/frmmain.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(HALL_PROGRAM_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pimbrel"));
    QApplication::setApplicationVersion(QStringLiteral(HALL_PROGRAM_VERSION));
    // Corsys.ini and logo1.bin sit in the program folder; HALL_PROGRAM_DIR names another one
    // for a run from elsewhere.
    QString folder = qEnvironmentVariable("HALL_PROGRAM_DIR");
    if (folder.isEmpty())
        folder = QApplication::applicationDirPath();
    hall::pimbrel::frmMain window(folder, hall::DefaultClock());
    window.Start();
    window.show();
    return QApplication::exec();
}
