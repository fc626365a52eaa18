// A temporary data folder per test, with helpers to write and read its files as bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace hall::test {

class TestDir
{
public:
    TestDir();

    QString Path() const { return m_dir.path(); }
    QString File(const QString &name) const { return m_dir.filePath(name); }

    // Writes `bytes` to the file (folders created); returns its path.
    QString Write(const QString &name, const QByteArray &bytes) const;
    // The file's bytes; empty when it does not exist.
    QByteArray Read(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace hall::test
