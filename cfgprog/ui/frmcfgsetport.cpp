// The configuration program's port dialog.
#include "cfgprog/ui/frmcfgsetport.h"

#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "engine/bus/commstatus.h"
#include "engine/shared/inifile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace hall {

namespace {

// Shows a critical box titled with the application's name, over `parent`.
void ShowCritical(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

} // namespace

// Apply stores the chosen text as it stands. A stored Baud missing from these nine, such as "300",
// makes findText return -1. The speed list then opens with nothing chosen, and Apply refuses until
// one is picked.
QStringList CfgBaudRateNames()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
            QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

frmCfgSetPort::frmCfgSetPort(CommSettings &comm, const IniFile &corsys, BusPort &port,
                             CommStatusView &view, QWidget *parent)
    : QDialog(parent), m_comm(comm), m_corsys(corsys), m_port(port), m_view(view)
{
    setObjectName(QStringLiteral("frmSetPort"));
    setWindowTitle(QStringLiteral("Set COM Port"));
    m_cboModems = new QComboBox(this);
    m_cboModems->setObjectName(QStringLiteral("cboModems"));
    m_cboBaud = new QComboBox(this);
    m_cboBaud->setObjectName(QStringLiteral("cboBaud"));
    m_cmdOK = new QPushButton(QStringLiteral("&Set"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));

    // The port in use is listed even when the machine does not report it.
    QStringList ports = PortListNames();
    // The saved device is added to the list only when it is non-empty, missing from PortListNames
    // and accepted by IsPortDevicePath. Otherwise findText below gives -1 and no port is chosen.
    const QString device = QString::fromLocal8Bit(m_comm.Device.trimmed());
    if (!device.isEmpty() && !ports.contains(device) && IsPortDevicePath(m_comm.Device.trimmed()))
        ports.append(device);
    m_cboModems->addItems(ports);
    // The device is decoded as local 8-bit here, and Apply encodes it the same way, so an
    // unchanged choice writes back the same bytes.
    m_cboModems->setCurrentIndex(m_cboModems->findText(device));
    m_cboBaud->addItems(CfgBaudRateNames());
    m_cboBaud->setCurrentIndex(m_cboBaud->findText(QString::fromLatin1(m_comm.Baud.trimmed())));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("COM Port"), m_cboModems);
    form->addRow(QStringLiteral("Baud Rate"), m_cboBaud);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cmdOK, QDialogButtonBox::AcceptRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_cmdOK->setAutoDefault(false);
    setMinimumWidth(280);
    // Set is the only button. The dialog leaves only through Apply's hide on success, or through
    // its window frame.
    connect(m_cmdOK, &QPushButton::clicked, this, &frmCfgSetPort::Apply);
}

bool frmCfgSetPort::Apply()
{
    if (m_cboModems->currentIndex() < 0 || m_cboBaud->currentIndex() < 0) {
        ShowCritical(this, QStringLiteral("Please select a Device and Baudrate!"));
        return false;
    }
    // The settings are changed before the write and the open, so a failed write still leaves the
    // new choice in memory for the open below.
    m_comm.Device = m_cboModems->currentText().toLocal8Bit();
    m_comm.Baud = m_cboBaud->currentText().toLatin1();
    if (!SaveCommSettings(m_corsys, m_comm))
        ShowCritical(
            this,
            QStringLiteral("Could not write [Comm] Device, Baud to %1.").arg(m_corsys.Path()));
    // The port is opened again even when the write failed, so the choice works for this run at
    // least.
    const bool opened = m_port.OpenPort(m_comm);
    if (!opened)
        ShowCritical(this, m_port.LastErrorText());
    // The link display is told in both cases, with the new device and speed and whether the open
    // worked.
    m_view.SetCommStatus(m_comm.Device, m_comm.Baud, opened);
    if (opened)
        hide();
    return opened;
}

} // namespace hall
