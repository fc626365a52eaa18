// The log of a test, read back.
#include "tests/support/logcapture.h"

#include <QFile>

namespace hall::test {

LogCapture::LogCapture(const hall::Clock &clock) : m_writer(m_dir.Path(), clock)
{
    hall::SetLogWriter(&m_writer);
}

LogCapture::~LogCapture()
{
    // Uninstalls only while its own writer is still the process log, so a writer another capture
    // installed after this one stays in place.
    if (hall::CurrentLogWriter() == &m_writer)
        hall::SetLogWriter(nullptr);
}

QList<QByteArray> LogCapture::Lines() const
{
    return LogFileLines(m_writer.LogFilePath());
}

QList<QByteArray> LogFileLines(const QString &path)
{
    QFile file(path);
    QList<QByteArray> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The first "##" ends the time stamp: "<date time>##Start\r" gives "Start", and a line
        // with no "##" is kept whole. Empty lines are dropped, including the one after the file's
        // last newline.
        const qsizetype stamp = line.indexOf("##");
        if (!line.isEmpty())
            lines.append(stamp < 0 ? line : line.mid(stamp + 2));
    }
    return lines;
}

QList<QByteArray> LogCapture::LinesStartingWith(const QByteArray &prefix) const
{
    QList<QByteArray> found;
    for (const QByteArray &line : Lines()) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

qsizetype LogCapture::Count(const QByteArray &text) const
{
    qsizetype n = 0;
    // Each call reads the log file afresh, so it counts lines written up to that moment.
    for (const QByteArray &line : Lines()) {
        if (line.contains(text))
            ++n;
    }
    return n;
}

} // namespace hall::test
