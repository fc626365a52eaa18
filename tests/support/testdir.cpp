// Temporary data folders of the tests.
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hall::test {

TestDir::TestDir() = default;

QString TestDir::Write(const QString &name, const QByteArray &bytes) const
{
    const QString path = File(name);
    // Creates every folder on the way to the file, so a name such as "a/b/c.txt" works in a fresh
    // folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // When the file cannot be opened nothing is written, yet its path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray TestDir::Read(const QString &name) const
{
    QFile f(File(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace hall::test
