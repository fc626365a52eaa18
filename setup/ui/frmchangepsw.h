// The window "Change Password": the old password (or a master password), the new one
// twice; "Change" stores it hashed in Corsys.ini and in the running options. Made empty for
// every use, like the password prompt.
#pragma once

#include <QDialog>

namespace Ui {
class frmChangePsw;
}

namespace hall {

class IniFile;
struct SystemOptions;

class frmChangePsw : public QDialog
{
    Q_OBJECT

public:
    // `options` (the running program's, changed in place) and `corsys` must outlive the
    // window.
    frmChangePsw(SystemOptions &options, const IniFile &corsys, QWidget *parent = nullptr);
    ~frmChangePsw() override;

private:
    void OnChangeClicked();

    Ui::frmChangePsw *m_ui = nullptr;
    SystemOptions &m_options;
    const IniFile &m_corsys;
};

} // namespace hall
