// The programs' file dialogs, which never open the files they list.
#include "engine/shared/ui/filedialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

namespace hall {

namespace {

// QFileIconProvider's own icon() and type() ask QMimeDatabase for the type of each file
// it is shown, and QMimeDatabase reads a file's first bytes whenever its name leaves the
// type open (a ".sqlite" file, a "-wal", a "-shm"). These look at the name and at what
// the listing already knows (file, folder or drive), and read nothing.
class NameOnlyIconProvider final : public QFileIconProvider
{
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Drive");
        if (info.isDir())
            return QStringLiteral("Folder");
        // By the name alone: the types whose patterns match it, the best first.
        const QList<QMimeType> types = m_mimeTypes.mimeTypesForFileName(info.fileName());
        if (!types.isEmpty() && !types.constFirst().comment().isEmpty())
            return types.constFirst().comment();
        return QStringLiteral("File");
    }

private:
    QMimeDatabase m_mimeTypes;
};

// Holds a file model's icon provider for as long as the model lives. Made after the model
// and a child of the model's parent like it (for a dialog's own model, the dialog):
// children are deleted in the order they came, so the model, whose listing thread calls
// the provider until the model is gone, goes first.
class IconProviderHolder final : public ::QObject
{
public:
    explicit IconProviderHolder(::QObject *parent) : ::QObject(parent) {}
    NameOnlyIconProvider provider;
};

bool IsNameOnly(const QAbstractFileIconProvider *provider)
{
    return dynamic_cast<const NameOnlyIconProvider *>(provider) != nullptr;
}

// Every file model of a window that is being shown, its file dialogs' and those no dialog
// knows of (Qt's print dialog keeps one under the completer of its "Output file" box, made
// with Qt's default provider): the model lists nothing before the window is up and a user
// browses or types, so the provider comes in time.
void MakeNameOnlyFileLists(QWidget &window)
{
    if (auto *dialog = qobject_cast<QFileDialog *>(&window))
        MakeNameOnlyFileDialog(*dialog);
    for (QFileDialog *dialog : window.findChildren<QFileDialog *>())
        MakeNameOnlyFileDialog(*dialog);
    for (QFileSystemModel *model : window.findChildren<QFileSystemModel *>()) {
        if (IsNameOnly(model->iconProvider()) || model->parent() == nullptr)
            continue;
        model->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
        auto *holder = new IconProviderHolder(model->parent());
        model->setIconProvider(&holder->provider);
    }
}

QString StartFolder(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : DefaultDialogFolder();
}

QString Chosen(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString DefaultDialogFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void MakeNameOnlyFileDialog(QFileDialog &dialog)
{
    // Qt's own dialog builds its file model when the option is set; the provider must
    // come after the model (see IconProviderHolder) and is handed to it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    if (IsNameOnly(dialog.iconProvider()))
        return;
    auto *holder = new IconProviderHolder(&dialog);
    dialog.setIconProvider(&holder->provider);
}

QString AskOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter)
{
    QFileDialog dialog(parent, caption, StartFolder(folder), filter);
    MakeNameOnlyFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Chosen(dialog);
}

QString AskSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &proposedName, const QString &filter,
                        const QString &defaultSuffix)
{
    QFileDialog dialog(parent, caption, StartFolder(folder), filter);
    MakeNameOnlyFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    return Chosen(dialog);
}

QString AskExistingFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    QFileDialog dialog(parent, caption, StartFolder(folder));
    MakeNameOnlyFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return Chosen(dialog);
}

NameOnlyFileDialogs::NameOnlyFileDialogs()
    : m_nativeWasRefused(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
{
    // The static functions would otherwise show the desktop's dialog where there is one.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::instance()->installEventFilter(this);
}

NameOnlyFileDialogs::~NameOnlyFileDialogs()
{
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, m_nativeWasRefused);
}

bool NameOnlyFileDialogs::eventFilter(::QObject *watched, QEvent *event)
{
    // A dialog's listing comes in through its event loop, which runs only after the show.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            MakeNameOnlyFileLists(*widget);
    }
    return false;
}

} // namespace hall
