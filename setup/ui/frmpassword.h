// The password prompt "         Enter password" of the main window's gated menu entries:
// Enter checks the text against the administrator password and the master passwords,
// Esc gives up. Made empty for every use, so an accepted password never waits in it.
#pragma once

#include <QDialog>

namespace Ui {
class frmPassword;
}

namespace hall {

struct SystemOptions;

class frmPassword : public QDialog
{
    Q_OBJECT

public:
    // `options` (its Psd and master passwords) must outlive the prompt.
    explicit frmPassword(const SystemOptions &options, QWidget *parent = nullptr);
    ~frmPassword() override;

private:
    void OnEnter();

    Ui::frmPassword *m_ui = nullptr;
    const SystemOptions &m_options;
};

// The gate of a menu entry: shows the prompt modally; true when the password was accepted
// (false after Esc or a close).
bool PasswordAccepted(const SystemOptions &options, QWidget *parent);

} // namespace hall
