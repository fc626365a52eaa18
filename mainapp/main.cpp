// Orvin, the main program: runs the hall's queue, its bus, its database and its client
// and voice servers. One instance per user session.
#include "engine/shared/clock.h"
#include "engine/shared/programprofile.h"
#include "mainapp/mainprogram.h"
#include "mainapp/orvincommandline.h"
#include "mainapp/ui/widgetwindows.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    hall::OrvinCommandLine cmd;
    QString error;
    if (!hall::ParseOrvinCommandLine(arguments, cmd, error)) {
        std::fprintf(stderr, "Orvin: %s\n", qPrintable(error));
        return 2;
    }
    if (cmd.Version) {
        std::puts(HALL_PROGRAM_VERSION);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvin"));
    // The program ends through Shutdown, not with its last window.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString programFolder = QCoreApplication::applicationDirPath();
    hall::WidgetWindows windows(programFolder, QStringLiteral(HALL_PROGRAM_FILE_VERSION));
    hall::MainProgram program(programFolder, cmd, hall::MakeProgramProfile(hall::Program::Orvin),
                              windows, hall::DefaultClock());
    QObject::connect(&program, &hall::MainProgram::Ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    const int exitCode = program.Main() ? QApplication::exec() : program.ExitCode();
    // The windows show the program's parts: they go first.
    windows.DeleteWindows();
    return exitCode;
}
