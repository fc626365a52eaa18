// The printer's port dialog.
#include "tools/pimbrel/frmsetport.h"

#include "ui_frmsetport.h"

#include <QMessageBox>

namespace hall::pimbrel {

namespace {

constexpr int kListedPorts = 8; // COM1..COM8

} // namespace

frmSetPort::frmSetPort(const QString &current, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::frmSetPort)
{
    m_ui->setupUi(this);
    for (int n = 1; n <= kListedPorts; ++n)
        m_ui->cboModems->addItem(QStringLiteral("COM%1").arg(n));
    // A device path in use stays choosable; a COM port past the list shows no choice.
    if (!current.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        m_ui->cboModems->addItem(current);
    m_ui->cboModems->setCurrentIndex(m_ui->cboModems->findText(current));
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmSetPort::OnSetClicked);
}

frmSetPort::~frmSetPort()
{
    delete m_ui;
}

void frmSetPort::OnSetClicked()
{
    if (m_ui->cboModems->currentIndex() < 0) {
        QMessageBox::critical(this, QCoreApplication::applicationName(),
                              QStringLiteral("Please select a Device and Baudrate!"));
        return;
    }
    emit SetRequested(m_ui->cboModems->currentText());
}

} // namespace hall::pimbrel
