// The serial port dialog.
#include "setup/ui/frmsetport.h"

#include "ui_frmsetport.h"

#include "engine/bus/commsettings.h"

namespace hall {

frmSetPort::frmSetPort(const PortTarget &target, QWidget *parent, SetPortOptions options)
    : QDialog(parent), m_ui(new Ui::frmSetPort), m_target(target), m_options(options)
{
    m_ui->setupUi(this);
    FillPortLists(m_ui->cboModems, m_ui->cboBaud, m_target.comm);
    const QByteArray device = m_target.comm.Device.trimmed();
    if (m_options.listPortInUse && m_ui->cboModems->currentIndex() < 0 &&
        IsPortDevicePath(device)) {
        m_ui->cboModems->addItem(QString::fromLocal8Bit(device));
        m_ui->cboModems->setCurrentIndex(m_ui->cboModems->count() - 1);
    }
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
