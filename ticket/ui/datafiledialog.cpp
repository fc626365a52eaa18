// The file dialogs in the Data folder.
#include "ticket/ui/datafiledialog.h"

#include "engine/shared/ui/filedialogs.h"
#include "ticket/forms/formcompiler.h"

#include <QDir>

namespace hall {

QString ChooseDataFile(QWidget *parent, const QString &dataPath, const QString &filter,
                       const QString &suffix, bool save)
{
    const QString folder = LayoutFolder(dataPath);
    if (!save)
        return AskOpenFileName(parent, QString(), folder, filter);
    QDir().mkpath(folder);
    return AskSaveFileName(parent, QString(), folder, QString(), filter, suffix);
}

} // namespace hall
