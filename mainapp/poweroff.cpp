// The power-off command.
#include "mainapp/poweroff.h"

#include "engine/shared/inifile.h"
#include "engine/shared/programstart.h"

#include <QProcess>
#include <QStandardPaths>

namespace hall {

QByteArray ShutdownCommand(const IniFile &corsys)
{
    QByteArray command;
    // A failed read falls back to the default command.
    if (!corsys.ReadIni("SCHEDULE", "ShutdownCommand", command))
        command = kDefaultShutdownCommand;
    return command;
}

bool ResolveShutdownCommand(const QByteArray &command, QString &program, QStringList &arguments,
                            QString &error)
{
    // The ini bytes are decoded in the local 8-bit encoding, then split as QProcess does, so
    // quoted blanks stay inside one word.
    QStringList words = QProcess::splitCommand(QString::fromLocal8Bit(command));
    if (words.isEmpty()) {
        error = QStringLiteral("[SCHEDULE] ShutdownCommand names no program");
        return false;
    }
    const QString name = words.takeFirst();
    // Any slash rejects the word, so both absolute and relative paths are refused.
    if (name.contains(QLatin1Char('/'))) {
        error = QStringLiteral("the program \"%1\" is to be a name found on the PATH").arg(name);
        return false;
    }
    // findExecutable with no folders given searches the PATH only.
    program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        error = QStringLiteral("no program \"%1\" on the PATH").arg(name);
        return false;
    }
    // `program` and `arguments` are set only on success, and `arguments` holds every word after
    // the program name.
    arguments = words;
    return true;
}

bool StartPowerOff(const QByteArray &command, QString &error)
{
    QString program;
    QStringList arguments;
    if (!ResolveShutdownCommand(command, program, arguments, error))
        return false;
    // Resolving first means a bad command reports its own reason rather than a failed start.
    if (RunApp(program, arguments))
        return true;
    error = QStringLiteral("%1 did not start").arg(program);
    return false;
}

} // namespace hall
