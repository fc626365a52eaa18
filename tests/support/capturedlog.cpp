// The program folder and the captured log of the tests.
#include "tests/support/capturedlog.h"

#include <QFile>

namespace hall::test {

QString ProgramFolder()
{
    return QStringLiteral(HALL_PROGRAM_FOLDER);
}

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

} // namespace hall::test
