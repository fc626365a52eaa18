// Orvincfg: the configuration program. No command-line options; --version answers the
// version, as every program of the hall does.
#include "cfgprog/cfgprogram.h"
#include "cfgprog/ui/cfgwindows.h"
#include "engine/shared/clock.h"
#include "engine/shared/programentry.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/programstart.h"
#include "engine/shared/ui/filedialogs.h"

#include <QApplication>

int hall::ProgramMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Nothing that lists files reads them (the live database's among them).
    const hall::NameOnlyFileDialogs fileLists;
    QApplication::setApplicationName(QStringLiteral("Orvincfg"));
    QApplication::setApplicationVersion(QStringLiteral(HALL_PROGRAM_VERSION));
    // The main window stays hidden behind its tray icon: the program ends by Shutdown only.
    QApplication::setQuitOnLastWindowClosed(false);
    // Everything lives in the program folder.
    const QString folder = hall::ProgramFolder();

    hall::CfgWindows windows([] { QCoreApplication::exit(0); });
    hall::CfgProgram program(folder, hall::MakeProgramProfile(hall::Program::Orvincfg),
                             hall::DefaultClock(), windows);
    windows.Attach(program);
    if (!program.Main())
        return 0; // the database dialog was cancelled
    return QApplication::exec();
}
