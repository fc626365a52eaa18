// Atomic whole-file writes through QSaveFile.
#include "engine/shared/savefile.h"

#include "engine/shared/logwriter.h"

#include <QDir>
#include <QSaveFile>

namespace hall {

bool SaveFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        AddLog("Can't write " + QDir::toNativeSeparators(path).toUtf8() + ": " +
               file.errorString().toUtf8());
    }
    return ok;
}

} // namespace hall
