// The message boxes of the maintenance windows: the main program's title, the fixed
// English texts, the icon the message calls for.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace hall {

// The title every message box of the main program carries.
inline const QString kMainProgramTitle = QStringLiteral("Orvin");

// A message without an icon, a refusal or a warning (the exclamation icon), an error
// (critical), a report of success (information); each with an OK button.
void ShowMessage(QWidget *parent, const QString &text);
void ShowExclamation(QWidget *parent, const QString &text);
void ShowCritical(QWidget *parent, const QString &text);
void ShowInformation(QWidget *parent, const QString &text);
// A key of an INI file that could not be written: "[section] key" and the file's path.
void ShowIniWriteFailure(QWidget *parent, const QByteArray &key, const QString &path);
// A question before deleting or overwriting: exclamation icon, Yes and No; true for Yes.
bool AskYesNo(QWidget *parent, const QString &text);

} // namespace hall
