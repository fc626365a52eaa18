// Orvdbtools: compacts Corbase.mdb and restores it from a backup. One window; closing it
// ends the program. No command-line options; --version answers the version, as every
// program of the hall does.
#include "engine/shared/programentry.h"
#include "engine/shared/programstart.h"
#include "tools/orvdbtools/frmrestore.h"

#include <QApplication>

int hall::ProgramMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvdbtools"));
    QApplication::setApplicationVersion(QStringLiteral(HALL_PROGRAM_VERSION));
    // Corbase.mdb, its backups and Corsys.ini sit in the program folder.
    hall::dbtools::frmRestore window(hall::ProgramFolder());
    window.show();
    return QApplication::exec();
}
