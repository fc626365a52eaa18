// The change-password window.
#include "setup/ui/frmchangepsw.h"

#include "ui_frmchangepsw.h"

#include "engine/shared/inifile.h"
#include "setup/adminpassword.h"
#include "setup/ui/maintenancebox.h"

namespace hall {

// The references are stored as they are given, so whatever ChangeAdminPassword changes in
// m_options is the running program's own options.
frmChangePsw::frmChangePsw(SystemOptions &options, const IniFile &corsys, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmChangePsw), m_options(options), m_corsys(corsys)
{
    m_ui->setupUi(this);
    connect(m_ui->Command1, &QPushButton::clicked, this, &frmChangePsw::OnChangeClicked);
    connect(m_ui->Command2, &QPushButton::clicked, this, &QDialog::reject);
}

frmChangePsw::~frmChangePsw()
{
    delete m_ui;
}

void frmChangePsw::OnChangeClicked()
{
    // Each box is passed as UTF-8 bytes, and ChangeAdminPassword alone decides the outcome. The
    // text shown is built from that outcome and the path of Corsys.ini.
    const PasswordChange outcome =
        ChangeAdminPassword(m_ui->txtOld->text().toUtf8(), m_ui->txtNew1->text().toUtf8(),
                            m_ui->txtNew2->text().toUtf8(), m_options, m_corsys);
    const QString text = PasswordChangeText(outcome, m_corsys.Path());
    // A failed write gets a critical box and keeps the window open. Any other outcome gets a plain
    // message, and only Changed closes the window as accepted, so a refused old password or two
    // different new ones leave the window open for another try.
    if (outcome == PasswordChange::WriteFailed) {
        ShowCritical(this, text);
        return;
    }
    ShowMessage(this, text);
    if (outcome == PasswordChange::Changed)
        accept();
}

} // namespace hall
