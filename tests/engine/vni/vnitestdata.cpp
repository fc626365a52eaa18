// Shared data of the VNI tests.
#include "tests/engine/vni/vnitestdata.h"

#include <QFile>

#include <gtest/gtest.h>

namespace hall::test {

const QList<vnigen::VniLetter> &SourceLetters()
{
    static const QList<vnigen::VniLetter> letters = [] {
        QList<vnigen::VniLetter> read;
        QString error;
        const bool ok = vnigen::ReadVniLetters(QStringLiteral(HALL_VNI_LETTERS), read, error);
        EXPECT_TRUE(ok) << error.toStdString();
        return read;
    }();
    return letters;
}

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
