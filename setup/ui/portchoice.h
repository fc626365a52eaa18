// The port and speed lists of the main window's port panel and of "Set COM Port", and
// their "&Set": the choice stored in [Comm], the bus port opened again with it, the result
// shown in the main window's status bar.
#pragma once

class QComboBox;
class QWidget;

namespace hall {

class BusPort;
class CommStatusView;
class IniFile;
struct CommSettings;

// What "&Set" changes. Everything must outlive the panel.
struct PortTarget
{
    CommSettings &comm; // the program's port settings
    const IniFile &corsys;
    BusPort &port;        // the bus port, opened again
    CommStatusView &view; // the status bar, and the one-second timer that follows the link
};

// Fills the lists (the port names, then the speeds) and selects the settings' entries; a
// configured device path that the port names lack is added to them. Any other name or
// speed that is not listed leaves its list without a selection.
void FillPortLists(QComboBox *ports, QComboBox *speeds, const CommSettings &comm);

// "&Set": without a selection in both lists the critical box "Please select a Device and
// Baudrate!" and nothing changes. Otherwise the choice goes into the settings and
// Corsys.ini (a failed write is reported, the port is opened all the same, as the file is
// only read at the next start), the port is closed and opened with it (a failure shown
// as a critical box), and the view is told. True when the port is open.
bool ApplyPortChoice(QWidget *parent, const QComboBox *ports, const QComboBox *speeds,
                     const PortTarget &target);

} // namespace hall
