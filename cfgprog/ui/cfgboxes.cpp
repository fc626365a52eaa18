// The configuration program's message boxes.
#include "cfgprog/ui/cfgboxes.h"

#include <QCoreApplication>

namespace hall {

// Modal: returns once OK is pressed; the title is the program's name.
void ShowCfgBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool AskCfgYesNo(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default, so Enter answers No; every result but Yes, a closed box included, gives
    // false.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace hall
