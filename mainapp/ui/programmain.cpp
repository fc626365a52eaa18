// The shared body of the main programs' main().
#include "mainapp/ui/programmain.h"

#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/programprofile.h"
#include "engine/shared/programstart.h"
#include "engine/shared/ui/filedialogs.h"
#include "mainapp/mainprogram.h"
#include "mainapp/orvincommandline.h"
#include "mainapp/terminatesignal.h"
#include "mainapp/ui/boxlog.h"
#include "mainapp/ui/widgetwindows.h"
#include "ticket/ui/printdialog.h"

#include <QApplication>

#include <cstdio>

namespace hall {

namespace {

const char *ProgramName(Program program)
{
    return program == Program::Orvinsql ? "Orvinsql" : "Orvin";
}

} // namespace

int RunMainProgram(int argc, char **argv, const ProgramProfile &profile, const char *version,
                   const char *fileVersion)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    OrvinCommandLine cmd;
    QString error;
    if (!ParseOrvinCommandLine(arguments, cmd, error)) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(profile.program), qPrintable(error));
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ProgramName(profile.program)));
    // The program ends through Shutdown, not with its last window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every box the program shows is named in its log.
    const BoxLog boxLog;
    // Nothing that lists files reads them (the live database's among them).
    const NameOnlyFileDialogs fileLists;
    // The first print dialog of a run would load the print support and its own parts while
    // the hall waits: loaded now, before the hall runs.
    PreparePrinting();

    const QString programFolder = ProgramFolder();
    WidgetWindows windows(programFolder, QString::fromLatin1(fileVersion));
    MainProgram program(programFolder, cmd, profile, windows, DefaultClock());
    program.SetProgramVersion(version);
    ::QObject::connect(&program, &MainProgram::Ended, &app, &QCoreApplication::quit,
                       Qt::QueuedConnection);
    // The system's request to end (its power-off among others) is the window's close.
    TerminateSignal terminate;
    ::QObject::connect(&terminate, &TerminateSignal::Received, &program, [&program] {
        AddLog("Asked to end by the system (SIGTERM)");
        program.RequestClose(MainProgram::CloseBy::System);
    });
    const int exitCode = program.Main() ? QApplication::exec() : program.ExitCode();
    // The windows show the program's parts: they go first.
    windows.DeleteWindows();
    return exitCode;
}

} // namespace hall
