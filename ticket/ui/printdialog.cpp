// The print dialog that refuses the live database as its output file.
#include "ticket/ui/printdialog.h"

#include "engine/shared/ui/filedialogs.h"
#include "ticket/ui/datafiledialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace hall {

namespace {

// The names the dialog's output file stands for: Qt's test opens the text as it stands
// (relative to the working folder, which is the data folder when a program starts from
// it), and the printer gets a relative text under the home folder.
bool NamesLiveDatabase(QWidget *parent, const QString &typed)
{
    if (typed.isEmpty())
        return false;
    if (RefusedAsLiveDatabase(parent, typed))
        return true;
    return QDir::isRelativePath(typed) &&
           RefusedAsLiveDatabase(parent, QDir(QDir::homePath()).filePath(typed));
}

// Qt's dialog runs its test of the output file (only while that box is on, as with Print to
// File) on its button box's accepted(), which the box emits right after clicked() for the
// same button, however it was pressed (a click, Enter, a shortcut). The refusal comes in
// clicked(): the box's signals are held back until that press is handled, so Qt's test
// and the accept never run for it.
void RefuseLiveOutputFile(QPrintDialog &dialog)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    if (buttons == nullptr || file == nullptr)
        return;
    ::QObject::connect(buttons, &QDialogButtonBox::clicked, &dialog,
                       [&dialog, buttons, file](QAbstractButton *button) {
                           if (buttons->buttonRole(button) != QDialogButtonBox::AcceptRole ||
                               !file->isEnabled() || !NamesLiveDatabase(&dialog, file->text()))
                               return;
                           buttons->blockSignals(true);
                           QMetaObject::invokeMethod(
                               buttons, [buttons] { buttons->blockSignals(false); },
                               Qt::QueuedConnection);
                       });
}

} // namespace

int ExecPrintDialog(QPrintDialog &dialog)
{
    // The file dialog of its "..." button, which may start in the data folder, and the
    // completer of its output file read none of the files they list.
    const NameOnlyFileDialogs fileDialogs;
    RefuseLiveOutputFile(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QDialog::Rejected;
    QPrinter *printer = dialog.printer();
    if (printer != nullptr && printer->outputFormat() == QPrinter::PdfFormat &&
        RefusedAsLiveDatabase(dialog.parentWidget(), printer->outputFileName()))
        return QDialog::Rejected;
    return QDialog::Accepted;
}

void PreparePrinting()
{
    // A dialog like the windows' own, made, shown where no one sees it and painted once:
    // that loads the print support and the printer list (libcups), the dialog's parts and
    // its file list, the icons and the fonts it paints with. All of it stays loaded.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    dialog.setMinMax(1, 2);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange); // the page range's boxes too
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.winId();
    dialog.show();
    dialog.grab();
    dialog.hide();
}

} // namespace hall
