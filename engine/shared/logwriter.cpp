// The log writer: folder, file choice, size restart, one open and close per line.
#include "engine/shared/logwriter.h"

#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/filenames.h"
#include "engine/shared/logsink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace hall {
namespace {

std::atomic<const LogWriter *> g_writer = nullptr;
// The thread that installed the writer: the one that writes every line.
std::atomic<QThread *> g_writerThread = nullptr;

constexpr char kHexDigits[] = "0123456789abcdef";

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

QByteArray LogLineText(const QByteArray &message)
{
    qsizetype end = message.size();
    while (end > 0 && IsLineBreak(message.at(end - 1)))
        --end;
    QByteArray out;
    out.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        const char c = message.at(i);
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r' && i + 1 < end && message.at(i + 1) == '\n')
            continue; // CR LF folds as one break, at its LF
        if (IsLineBreak(c)) {
            out.append(' ');
        } else if (u < 0x20 || u == 0x7f) {
            out.append("\\x");
            out.append(kHexDigits[u >> 4]);
            out.append(kHexDigits[u & 0x0f]);
        } else {
            out.append(c);
        }
    }
    return out;
}

QString KeptLogFilePath(const QString &logFile)
{
    QString kept = logFile;
    if (kept.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        kept.chop(4);
    return kept + QStringLiteral(".1.txt");
}

LogWriter::LogWriter(QString dataPath, const Clock &clock)
    : m_dataPath(std::move(dataPath)), m_clock(clock)
{
}

QString LogWriter::LogFilePath(int fileNo) const
{
    return LogFilePath(fileNo, m_clock.Today());
}

QString LogWriter::LogFolder() const
{
    if (m_logFolder.isEmpty() || !QFileInfo(m_logFolder).isDir()) {
        m_logFolder = FindFileNoCase(m_dataPath, QStringLiteral("Log"));
        m_lastFile.clear();
    }
    return m_logFolder;
}

QString LogWriter::LogFilePath(int fileNo, const QDate &day) const
{
    const QString folder = LogFolder();
    if (!m_lastFile.isEmpty() && fileNo == m_lastFileNo && day == m_lastFileDay &&
        QFileInfo::exists(m_lastFile))
        return m_lastFile;
    QString name = QStringLiteral("Log") + QString::number(day.day());
    if (fileNo != 0)
        name += QLatin1Char('_') + QString::number(fileNo);
    name += QStringLiteral(".txt");
    m_lastFile = FindFileNoCase(folder, name);
    m_lastFileNo = fileNo;
    m_lastFileDay = day;
    return m_lastFile;
}

void LogWriter::AddLog(const QByteArray &message, [[maybe_unused]] LogStyle style, int fileNo) const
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
    const QString folder = LogFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    const QString path = LogFilePath(fileNo, day);
    QFile file(path);
    bool restart = file.exists() && file.size() >= kLogRestartSize;
    if (restart) {
        // The filled part stays beside the new file, in place of an older one, so a full
        // log never leaves the day without its start.
        const QString kept = KeptLogFilePath(path);
        QFile::remove(kept);
        restart = !QFile::rename(path, kept);
    }
    const QIODevice::OpenMode mode =
        restart ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append;
    if (!file.open(mode))
        return;
    file.write(LogLineText(line) + "\r\n");
    file.close();
}

void SetLogWriter(const LogWriter *writer)
{
    g_writerThread = QThread::currentThread();
    g_writer = writer;
}

const LogWriter *CurrentLogWriter()
{
    return g_writer;
}

namespace {

thread_local LogSink *t_sink = nullptr;

} // namespace

void SetThreadLogSink(LogSink *sink)
{
    t_sink = sink;
}

void AddLog(const QByteArray &message, LogStyle style, int fileNo)
{
    if (t_sink != nullptr && *t_sink) {
        (*t_sink)(message, style, fileNo);
        return;
    }
    if (g_writer == nullptr)
        return;
    if (QThread::currentThread() == g_writerThread) {
        g_writer.load()->AddLog(message, style, fileNo);
        return;
    }
    // Another thread's line (a worker's) is written by the writer's thread, which owns the
    // file, the folder it found and the clock; stamped when that thread takes it.
    QCoreApplication *app = QCoreApplication::instance();
    if (app != nullptr && app->thread() == g_writerThread)
        QMetaObject::invokeMethod(
            app, [message, style, fileNo] { AddLog(message, style, fileNo); },
            Qt::QueuedConnection);
}

} // namespace hall
