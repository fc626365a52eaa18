// The configuration program's ticket designer, data maintenance, about box and port
// dialog, as its menus open them: the main program's windows with this program's profile (the
// printer flags of the queue window's Commands menu, the program folder's Data, the form files in
// the program folder, the hubs paused around each upload, no database line).
#pragma once

class QWidget;

namespace hall {

class CfgProgram;
class CommStatusView;
struct RunState;
struct SetPortOptions;

// The printer items of the Commands menu's "&Design Ticket Form".
enum class DesignPrinter {
    ZoneRich,    // "&ZONE RICH Printer": PrinterZR on, PrinterT81 off
    BirchFamily, // opening "&SAMSUNG-BIRCH-EPSON Printers": both off
    Db9Port,     // its "DB9 Port": both off, PortDB25 off
    Db25Port,    // its "DB25 Port": both off, PortDB25 on
    EpsonT81,    // "&EPSON TM-T81 Printer": PrinterT81 on, PrinterZR off
};
// Sets the run's printer flags for the item; a flag the item does not name keeps its value.
void ChooseDesignPrinter(RunState &run, DesignPrinter item);

// The ticket designer, modal, over `parent`, with the flags as they stand; a new window
// each time, so its dispenser list is that of the objects loaded now.
void OpenCfgTicketDesigner(CfgProgram &program, QWidget *parent);
// "Data Maintenance", modal, on the working database.
void OpenCfgDataMaintenance(CfgProgram &program, QWidget *parent);
// The about box, modal: "About Orvincfg", the program's version.
void OpenCfgAbout(QWidget *parent);
// The main program's "Set COM Port" as this program has it: hidden once the port is open,
// the port in use listed even when the machine does not report it.
SetPortOptions CfgSetPortOptions();
// "Set COM Port", modal, telling `view` (the main window's link display) the result; it
// ends once the port opened or when closed.
void OpenCfgSetPort(CfgProgram &program, CommStatusView &view, QWidget *parent);

} // namespace hall
