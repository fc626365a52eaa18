// Atomic whole-file writes through QSaveFile.
#include "engine/shared/savefile.h"

#include "engine/shared/logwriter.h"

#include <QDir>
#include <QSaveFile>

namespace hall {

bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString &failure)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    failure = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
    return false;
}

bool SaveFileAtomically(const QString &path, const QByteArray &bytes)
{
    QString failure;
    if (SaveFileAtomically(path, bytes, failure))
        return true;
    AddLog("Can't write " + failure.toUtf8());
    return false;
}

} // namespace hall
