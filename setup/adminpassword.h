// The administrator password of the main program's gated menu entries: the check of the
// password prompt and the change of the change-password window. The password ([Setup]
// Psd) and the two master passwords ([Setup] MasterPsd1 and MasterPsd2) are stored
// hashed; only CheckPassword looks at them. No window here.
#pragma once

#include <QByteArray>
#include <QString>

namespace hall {

class IniFile;
struct SystemOptions;

namespace passwordtext {
inline const QString kPromptCaption = QStringLiteral("         Enter password");
inline const QString kWrong = QStringLiteral("Password wrong. Try again !!!");
inline const QString kChangeCaption = QStringLiteral("Change Password");
inline const QString kMismatch = QStringLiteral("New password and confirm password must same !!!");
inline const QString kOldWrong = QStringLiteral("Old password is not correct ! Try another.");
inline const QString kChanged = QStringLiteral("Password change complete !");
} // namespace passwordtext

// True when `entry`, exactly as typed, is the administrator password or one of the master
// passwords. An empty master setting is skipped (it accepts nothing), so while Psd is set
// an empty entry passes only if Psd is the empty password; an empty Psd takes the empty
// entry.
bool AdminPasswordAccepted(const QByteArray &entry, const SystemOptions &options);

enum class PasswordChange {
    Changed,
    Mismatch,    // the new password and its confirmation differ
    OldWrong,    // the old password is none of the accepted ones
    WriteFailed, // [Setup] Psd could not be written: nothing changed
};
// The change window's "Change", each text trimmed of blanks first: the new password,
// hashed, into [Setup] Psd of `corsys` and into `options.Psd`. The checks come in this
// order; the first that fails decides.
PasswordChange ChangeAdminPassword(const QByteArray &oldPassword, const QByteArray &newPassword,
                                   const QByteArray &confirmation, SystemOptions &options,
                                   const IniFile &corsys);
// The message of a change's outcome.
QString PasswordChangeText(PasswordChange outcome, const QString &corsysPath);

} // namespace hall
