// Orvdiag: the bus diagnostics program. One window; closing it ends the program.
#include "engine/shared/clock.h"
#include "tools/orvdiag/frmdiag.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvdiag"));
    QApplication::setApplicationVersion(QStringLiteral(HALL_VERSION));
    // Corsys.ini sits in the program folder; HALL_PROGRAM_DIR names another one for a run
    // from elsewhere (the program takes no command-line options).
    QString folder = qEnvironmentVariable("HALL_PROGRAM_DIR");
    if (folder.isEmpty())
        folder = QApplication::applicationDirPath();
    hall::frmDiag window(folder, hall::DefaultClock());
    window.Start();
    window.show();
    return app.exec();
}
