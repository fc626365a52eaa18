// The password prompt.
#include "setup/ui/frmpassword.h"

#include "ui_frmpassword.h"

#include "setup/adminpassword.h"
#include "setup/ui/maintenancebox.h"

#include <QLineEdit>

namespace hall {

frmPassword::frmPassword(const SystemOptions &options, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmPassword), m_options(options)
{
    m_ui->setupUi(this);
    // The check runs on Enter only: a hash check holds the program's one thread for a
    // moment, which must not happen at every key.
    connect(m_ui->Text1, &QLineEdit::returnPressed, this, &frmPassword::OnEnter);
}

frmPassword::~frmPassword()
{
    delete m_ui;
}

void frmPassword::OnEnter()
{
    if (AdminPasswordAccepted(m_ui->Text1->text().toUtf8(), m_options)) {
        accept();
        return;
    }
    ShowMessage(this, passwordtext::kWrong);
    m_ui->Text1->clear();
}

bool PasswordAccepted(const SystemOptions &options, QWidget *parent)
{
    frmPassword prompt(options, parent);
    return prompt.exec() == QDialog::Accepted;
}

} // namespace hall
