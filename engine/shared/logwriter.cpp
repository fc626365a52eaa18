// The log writer: folder, file choice, size restart, one open and close per line.
#include "engine/shared/logwriter.h"

#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hall {
namespace {

const LogWriter *g_writer = nullptr;

QString LogFolder(const QString &dataPath)
{
    return FindFileNoCase(dataPath, QStringLiteral("Log"));
}

} // namespace

LogWriter::LogWriter(QString dataPath, const Clock &clock)
    : m_dataPath(std::move(dataPath)), m_clock(clock)
{
}

QString LogWriter::LogFilePath(int fileNo) const
{
    QString name = QStringLiteral("Log") + QString::number(m_clock.Today().day());
    if (fileNo != 0)
        name += QLatin1Char('_') + QString::number(fileNo);
    name += QStringLiteral(".txt");
    return FindFileNoCase(LogFolder(m_dataPath), name);
}

void LogWriter::AddLog(const QByteArray &message, int style, int fileNo) const
{
    WriteLogFile(FormatGeneralDate(m_clock.Now()) + "##" + message, fileNo);
}

void LogWriter::WriteLogFile(const QByteArray &line, int fileNo) const
{
    const QString folder = LogFolder(m_dataPath);
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    QFile file(LogFilePath(fileNo));
    const bool restart = file.exists() && file.size() >= kLogRestartSize;
    const QIODevice::OpenMode mode =
        restart ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append;
    if (!file.open(mode))
        return;
    file.write(line + "\r\n");
    file.close();
}

void SetLogWriter(const LogWriter *writer)
{
    g_writer = writer;
}

const LogWriter *CurrentLogWriter()
{
    return g_writer;
}

void AddLog(const QByteArray &message, int style, int fileNo)
{
    if (g_writer != nullptr)
        g_writer->AddLog(message, style, fileNo);
}

} // namespace hall
