// The administrator password's check and change.
#include "setup/adminpassword.h"

#include "engine/shared/inifile.h"
#include "engine/shared/password.h"
#include "engine/shared/systemoptions.h"

namespace hall {

bool AdminPasswordAccepted(const QByteArray &entry, const SystemOptions &options)
{
    // Psd is tried first, with no empty-value guard, so an empty stored Psd accepts an empty
    // entry.
    if (CheckPassword(entry, options.Psd))
        return true;
    // CheckPassword takes an empty stored value for the empty password: an unset master
    // must not.
    for (const QByteArray *master : {&options.MasterPsd1, &options.MasterPsd2}) {
        if (!master->isEmpty() && CheckPassword(entry, *master))
            return true;
    }
    return false;
}

PasswordChange ChangeAdminPassword(const QByteArray &oldPassword, const QByteArray &newPassword,
                                   const QByteArray &confirmation, SystemOptions &options,
                                   const IniFile &corsys)
{
    // The new password is compared with the confirmation before the old password is checked. So a
    // mismatch is reported even when the old password is also wrong.
    const QByteArray wanted = newPassword.trimmed();
    if (wanted != confirmation.trimmed())
        return PasswordChange::Mismatch;
    if (!AdminPasswordAccepted(oldPassword.trimmed(), options))
        return PasswordChange::OldWrong;
    const QByteArray stored = HashPassword(wanted);
    // The file is written before options.Psd is changed, so a failed write leaves the options as
    // they were.
    if (!corsys.WriteIni("Setup", "Psd", stored))
        return PasswordChange::WriteFailed;
    options.Psd = stored;
    return PasswordChange::Changed;
}

QString PasswordChangeText(PasswordChange outcome, const QString &corsysPath)
{
    switch (outcome) {
    case PasswordChange::Changed:
        return passwordtext::kChanged;
    case PasswordChange::Mismatch:
        return passwordtext::kMismatch;
    case PasswordChange::OldWrong:
        return passwordtext::kOldWrong;
    case PasswordChange::WriteFailed:
        // WriteFailed falls through to the message that names the corsys path.
        break;
    }
    return QStringLiteral("The password could not be written to [Setup] Psd of ") + corsysPath +
           QStringLiteral(". It was not changed.");
}

} // namespace hall
