// Case-blind lookup of one name in a folder.
#include "engine/shared/filenames.h"

#include <QDir>
#include <QFileInfo>

namespace hall {

QString FindFileNoCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString canonical = dir.filePath(name);
    // Checking the exact spelling first means the folder is listed only when the name's case
    // differs on disk.
    if (QFileInfo::exists(canonical))
        return canonical;
    // Hidden and system entries are listed too, so a hidden file differing only in case is still
    // found.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return canonical;
}

} // namespace hall
