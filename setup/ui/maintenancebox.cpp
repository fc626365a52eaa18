// Message boxes of the maintenance windows.
#include "setup/ui/maintenancebox.h"

#include <QMessageBox>

namespace hall {

// Builds the box by hand because the static QMessageBox helpers each set an icon. The box stays
// without one, and exec blocks until OK is pressed.
void ShowMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kMainProgramTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void ShowExclamation(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, kMainProgramTitle, text);
}

void ShowCritical(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, kMainProgramTitle, text);
}

void ShowInformation(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, kMainProgramTitle, text);
}

// The key's bytes are read as Latin-1, so a key such as "[Comm] Device, Baud" appears in the text
// as written, followed by the file's path.
void ShowIniWriteFailure(QWidget *parent, const QByteArray &key, const QString &path)
{
    ShowCritical(parent,
                 QStringLiteral("Could not write %1 to %2.").arg(QString::fromLatin1(key), path));
}

// Any answer but Yes gives false, including a box closed without a button.
bool AskYesNo(QWidget *parent, const QString &text)
{
    return QMessageBox::warning(parent, kMainProgramTitle, text,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace hall
