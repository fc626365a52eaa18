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
    return LogFilePath(fileNo, m_clock.Today());
}

QString LogWriter::LogFilePath(int fileNo, const QDate &day) const
{
    QString name = QStringLiteral("Log") + QString::number(day.day());
    if (fileNo != 0)
        name += QLatin1Char('_') + QString::number(fileNo);
    name += QStringLiteral(".txt");
    return FindFileNoCase(LogFolder(m_dataPath), name);
}

void LogWriter::AddLog(const QByteArray &message, int style, int fileNo) const
{
    // One reading of the clock, so a line stamped 23:59:59 never lands in the next day's file.
    const QDateTime now = m_clock.Now();
    WriteLine(FormatGeneralDate(now) + "##" + message, fileNo, now.date());
}

void LogWriter::WriteLogFile(const QByteArray &line, int fileNo) const
{
    WriteLine(line, fileNo, m_clock.Today());
}

void LogWriter::WriteLine(const QByteArray &line, int fileNo, const QDate &day) const
{
    const QString folder = LogFolder(m_dataPath);
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    QFile file(LogFilePath(fileNo, day));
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
