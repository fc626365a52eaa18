// Capturing the log of a test.
#include "tests/support/logcapture.h"

namespace hall::test {

LogCapture::LogCapture()
{
    SetLogWriter(&m_writer);
}

LogCapture::~LogCapture()
{
    SetLogWriter(nullptr);
}

QList<QByteArray> LogCapture::Lines() const
{
    QList<QByteArray> lines;
    QFile file(m_writer.LogFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype stamp = line.indexOf("##");
        if (stamp >= 0)
            lines.append(line.mid(stamp + 2).chopped(line.endsWith('\r') ? 1 : 0));
    }
    return lines;
}

} // namespace hall::test
