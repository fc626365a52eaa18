// The serial port dialog.
#include "setup/ui/frmsetport.h"

#include "ui_frmsetport.h"

namespace hall {

frmSetPort::frmSetPort(const PortTarget &target, QWidget *parent, SetPortOptions options)
    : QDialog(parent), m_ui(new Ui::frmSetPort), m_target(target), m_options(options)
{
    m_ui->setupUi(this);
    // The port of the settings is listed even when the machine does not report it.
    FillPortLists(m_ui->cboModems, m_ui->cboBaud, m_target.comm);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmSetPort::Apply);
}

frmSetPort::~frmSetPort()
{
    delete m_ui;
}

bool frmSetPort::Apply()
{
    const bool opened = ApplyPortChoice(this, m_ui->cboModems, m_ui->cboBaud, m_target);
    if (opened && m_options.hideOnceOpened)
        hide();
    return opened;
}

} // namespace hall
