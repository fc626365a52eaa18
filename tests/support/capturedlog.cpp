// The captured log of the tests.
#include "tests/support/capturedlog.h"

#include <QFile>

namespace hall::test {

CapturedLog::CapturedLog() : m_writer(m_dir.Path(), m_clock)
{
    SetLogWriter(&m_writer);
}

CapturedLog::~CapturedLog()
{
    SetLogWriter(nullptr);
}

QByteArray CapturedLog::Text() const
{
    QFile file(m_writer.LogFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qsizetype CapturedLog::Count(const QByteArray &text) const
{
    qsizetype n = 0;
    for (const QByteArray &line : Text().split('\n'))
        if (line.contains(text))
            ++n;
    return n;
}

} // namespace hall::test
