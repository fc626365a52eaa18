// "Set COM Port" of the configuration program: the bus port and its speed, stored in
// [Comm] and applied at once by opening the port again; the dialog hides once the port is
// open and stays for another choice when it is not.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace hall {

class BusPort;
class CommStatusView;
class IniFile;
struct CommSettings;

class frmCfgSetPort : public QDialog
{
    Q_OBJECT

public:
    // Everything given must outlive the dialog: the program's port settings, Corsys.ini,
    // the bus port and the main window's link display. The lists show the settings as
    // they are when the dialog is made.
    frmCfgSetPort(CommSettings &comm, const IniFile &corsys, BusPort &port, CommStatusView &view,
                  QWidget *parent = nullptr);

    // "&Set": without a port and a speed chosen the critical box "Please select a Device
    // and Baudrate!" and nothing changes. Otherwise the choice goes into the settings and
    // [Comm] (a failed write is shown; the port is opened all the same), the port is
    // opened again with it (a failure shown as a critical box), the main window is told,
    // and the dialog hides when the port is open. True when it is.
    bool Apply();

private:
    CommSettings &m_comm;
    const IniFile &m_corsys;
    BusPort &m_port;
    CommStatusView &m_view;
    QComboBox *m_cboModems = nullptr;
    QComboBox *m_cboBaud = nullptr;
    QPushButton *m_cmdOK = nullptr;
};

// The speeds the list offers.
QStringList CfgBaudRateNames();

} // namespace hall
