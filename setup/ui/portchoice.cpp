// The port panels' lists and "&Set".
#include "setup/ui/portchoice.h"

#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "engine/bus/commstatus.h"
#include "engine/shared/inifile.h"
#include "setup/ui/maintenancebox.h"

#include <QComboBox>
#include <QFile>

namespace hall {

void FillPortLists(QComboBox *ports, QComboBox *speeds, const CommSettings &comm)
{
    ports->clear();
    ports->addItems(PortListNames());
    // A device path the list does not hold (a /dev/serial/by-id link, a pseudo-terminal) is
    // still the port in use: listed, so the panel shows it and "&Set" keeps it.
    const QByteArray device = comm.Device.trimmed();
    const QString current = QFile::decodeName(device);
    if (ports->findText(current) < 0 && IsPortDevicePath(device))
        ports->addItem(current);
    ports->setCurrentIndex(ports->findText(current));
    speeds->clear();
    speeds->addItems(BaudRateNames());
    speeds->setCurrentIndex(BaudRateIndex(comm.Baud));
}

bool ApplyPortChoice(QWidget *parent, const QComboBox *ports, const QComboBox *speeds,
                     const PortTarget &target)
{
    if (ports->currentIndex() < 0 || speeds->currentIndex() < 0) {
        ShowCritical(parent, QStringLiteral("Please select a Device and Baudrate!"));
        return false;
    }
    target.comm.Device = ports->currentText().toLocal8Bit();
    target.comm.Baud = speeds->currentText().toLatin1();
    if (!SaveCommSettings(target.corsys, target.comm))
        ShowIniWriteFailure(parent, "[Comm] Device, Baud", target.corsys.Path());
    const bool opened = target.port.OpenPort(target.comm);
    if (!opened)
        ShowCritical(parent, target.port.LastErrorText());
    target.view.SetCommStatus(target.comm.Device, target.comm.Baud, opened);
    return opened;
}

} // namespace hall
