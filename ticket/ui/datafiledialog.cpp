// The file dialogs in the Data folder.
#include "ticket/ui/datafiledialog.h"

#include "ticket/forms/formcompiler.h"

#include <QDir>
#include <QFileDialog>

namespace hall {

QString ChooseDataFile(QWidget *parent, const QString &dataPath, const QString &filter,
                       const QString &suffix, bool save)
{
    const QString folder = LayoutFolder(dataPath);
    if (save)
        QDir().mkpath(folder);
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace hall
