// Starting another program of the hall, asking it its version, and the folder a program
// runs from. Programs are started from an argument vector, never through a shell, so no
// path or word is ever interpreted.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace hall {

// Starts `program` with `arguments`, detached: it inherits the environment and the current
// folder, and this program never waits for it or stops it. True when the process started;
// `pid`, when given, then holds its process id.
bool RunApp(const QString &program, const QStringList &arguments = {}, qint64 *pid = nullptr);

// How long a program gets to answer --version.
inline constexpr std::chrono::milliseconds kVersionAnswerTimeout{2000};

// The product version of the program at `path`, such as "6.1". Programs here carry no
// version resource: the build leaves "<program>.version" beside each one (its first line
// is the version), and every program answers --version with its version on standard
// output. The file is read when present; otherwise the program is run with --version and
// the first line of its answer taken. "0.0" for an empty path, a missing program, or a
// program that gives no answer within `timeout`; the text stops at a NUL byte.
// The wait for the answer runs a local event loop, so events may be handled during it.
QByteArray GetFileProductVersion(const QString &path,
                                 std::chrono::milliseconds timeout = kVersionAnswerTimeout);

// The program folder, where a program keeps Corsys.ini and its other files: the folder of
// the running binary, or the one HALL_PROGRAM_DIR names for a run from elsewhere. Call it
// once the application object exists.
QString ProgramFolder();

} // namespace hall
