// The file dialogs in the Data folder.
#include "ticket/ui/datafiledialog.h"

#include "engine/db/livefiles.h"
#include "engine/shared/ui/filedialogs.h"
#include "ticket/forms/formcompiler.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>

namespace hall {

QString ChooseDataFile(QWidget *parent, const QString &dataPath, const QString &filter,
                       const QString &suffix, bool save)
{
    // Both opening and saving start in the folder LayoutFolder gives for `dataPath`.
    const QString folder = LayoutFolder(dataPath);
    QString path;
    if (save) {
        // Only a save creates the folder; its result is not checked, and the dialog still opens.
        QDir().mkpath(folder);
        path = AskSaveFileName(parent, QString(), folder, QString(), filter, suffix);
    } else {
        path = AskOpenFileName(parent, QString(), folder, filter);
    }
    // Every chosen path, opened or saved, goes through the live-database check, and a refusal
    // returns the same empty text as a cancelled dialog.
    return RefusedAsLiveDatabase(parent, path) ? QString() : path;
}

bool RefusedAsLiveDatabase(QWidget *parent, const QString &path)
{
    // A path that belongs to no live database passes without any box.
    if (LiveDatabaseOf(path).isEmpty())
        return false;
    QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(),
                          LiveDatabaseText(path));
    return true;
}

} // namespace hall
