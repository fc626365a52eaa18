// The power-off of the PC at the daily shutdown: the command of [SCHEDULE] ShutdownCommand,
// split into words without a shell, its program looked up on the PATH alone, started
// detached. Nothing here runs unless the schedule's power-off fires.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hall {

class IniFile;

// The command when Corsys.ini names none.
inline constexpr char kDefaultShutdownCommand[] = "systemctl poweroff";

// [SCHEDULE] ShutdownCommand of `corsys`; kDefaultShutdownCommand when missing or empty.
QByteArray ShutdownCommand(const IniFile &corsys);

// `command` as a program and its arguments: words split at blanks, double quotes keep
// blanks inside a word (QProcess::splitCommand); no shell sees it. False with the reason
// in `error` when there is no word, or the program word holds a "/" (it must be a name
// the PATH finds, never a path into some folder), or the PATH has no such program;
// `program` is then the full path of the one found.
bool ResolveShutdownCommand(const QByteArray &command, QString &program, QStringList &arguments,
                            QString &error);

// Starts the command, detached (the program never waits for it). False with the reason in
// `error` when it cannot be resolved or started.
bool StartPowerOff(const QByteArray &command, QString &error);

} // namespace hall
