// Detached program start and the version question.
#include "engine/shared/programstart.h"

#include "engine/shared/convert.h"
#include "engine/shared/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace hall {
namespace {

const QByteArray kNoVersion = "0.0";
// A version answer is one short line; more than this is not an answer.
constexpr qint64 kVersionAnswerMax = 256;
// How long a killed program gets to be collected.
constexpr std::chrono::milliseconds kKillCollectTimeout{100};

QByteArray FirstLine(const QByteArray &text)
{
    const QByteArray cut = TrimAtNul(text);
    const qsizetype end = cut.indexOf('\n');
    return (end < 0 ? cut : cut.left(end)).trimmed();
}

// The answer of `program --version`; false when it does not start, fails or is silent.
bool AskVersion(const QString &program, std::chrono::milliseconds timeout, QByteArray &version)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--version")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());

    process.start();
    WaitUntil([&process] { return process.state() == QProcess::NotRunning; },
              QDeadlineTimer(timeout), &process, &QProcess::stateChanged);

    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // The kill is immediate; this only collects the ended process.
        WaitUntil([&process] { return process.state() == QProcess::NotRunning; },
                  QDeadlineTimer(kKillCollectTimeout), &process, &QProcess::stateChanged);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    const QByteArray line = FirstLine(process.read(kVersionAnswerMax));
    if (line.isEmpty())
        return false;
    version = line;
    return true;
}

} // namespace

bool RunApp(const QString &program, const QStringList &arguments, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, QString(), pid);
}

QByteArray GetFileProductVersion(const QString &path, std::chrono::milliseconds timeout)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return kNoVersion;
    QFile versionFile(path + QStringLiteral(".version"));
    if (versionFile.open(QIODevice::ReadOnly))
        return FirstLine(versionFile.read(kVersionAnswerMax));
    QByteArray version;
    return AskVersion(path, timeout, version) ? version : kNoVersion;
}

QString ProgramFolder()
{
    const QString folder = qEnvironmentVariable("HALL_PROGRAM_DIR");
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

} // namespace hall
