// Pimbrel: the printer logo uploader. One window; closing it ends the program. No
// command-line options; --version answers the version, as every program of the hall does.
#include "engine/shared/clock.h"
#include "engine/shared/programentry.h"
#include "engine/shared/programstart.h"
#include "engine/shared/ui/filedialogs.h"
#include "tools/pimbrel/frmmain.h"

#include <QApplication>

int hall::ProgramMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Nothing that lists files reads them (the live database's among them).
    const hall::NameOnlyFileDialogs fileLists;
    QApplication::setApplicationName(QStringLiteral("Pimbrel"));
    QApplication::setApplicationVersion(QStringLiteral(HALL_PROGRAM_VERSION));
    // Corsys.ini and logo1.bin sit in the program folder.
    hall::pimbrel::frmMain window(hall::ProgramFolder(), hall::DefaultClock());
    window.Start();
    window.show();
    return QApplication::exec();
}
