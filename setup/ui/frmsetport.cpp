// The serial port dialog.
#include "setup/ui/frmsetport.h"

#include "ui_frmsetport.h"

namespace hall {

frmSetPort::frmSetPort(const PortTarget &target, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmSetPort), m_target(target)
{
    m_ui->setupUi(this);
    FillPortLists(m_ui->cboModems, m_ui->cboBaud, m_target.comm);
    connect(m_ui->cmdOK, &QPushButton::clicked, this,
            [this] { ApplyPortChoice(this, m_ui->cboModems, m_ui->cboBaud, m_target); });
}

frmSetPort::~frmSetPort()
{
    delete m_ui;
}

} // namespace hall
