// Orvdiag: the bus diagnostics program. One window; closing it ends the program.
#include "engine/shared/clock.h"
#include "engine/shared/programentry.h"
#include "engine/shared/programstart.h"
#include "engine/shared/ui/filedialogs.h"
#include "tools/orvdiag/frmdiag.h"

#include <QApplication>

int hall::ProgramMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Nothing that lists files reads them (the live database's among them).
    const hall::NameOnlyFileDialogs fileLists;
    QApplication::setApplicationName(QStringLiteral("Orvdiag"));
    QApplication::setApplicationVersion(QStringLiteral(HALL_PROGRAM_VERSION));
    // Corsys.ini sits in the program folder (the program takes no command-line options).
    hall::frmDiag window(hall::ProgramFolder(), hall::DefaultClock());
    window.Start();
    window.show();
    return app.exec();
}
