// The configuration program's message boxes: the program's name as the title, the system's
// fixed English texts, the icon each message calls for.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace hall {

// One box with an OK button; its icon (NoIcon for the plain box).
void ShowCfgBox(QWidget *parent, QMessageBox::Icon icon, const QString &text);
// A question with Yes and No (the exclamation icon); true for Yes.
bool AskCfgYesNo(QWidget *parent, const QString &text);

} // namespace hall
