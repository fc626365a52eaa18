// The configuration program's designer, maintenance and about windows.
#include "cfgprog/ui/cfgdesignwindows.h"

#include "cfgprog/cfgprogram.h"
#include "cfgprog/deviceupload.h"
#include "engine/queue/runstate.h"
#include "engine/shared/ui/frmabout.h"
#include "setup/ui/frmsetport.h"
#include "setup/ui/frmutils.h"
#include "ticket/ui/frmdesignticket.h"

#include <QCoreApplication>

namespace hall {

// BirchFamily clears ZR and T81 but keeps PortDB25; the two port items also set PortDB25, so
// Db9Port turns it off and Db25Port turns it on.
void ChooseDesignPrinter(RunState &run, DesignPrinter item)
{
    switch (item) {
    case DesignPrinter::ZoneRich:
        run.PrinterZR = true;
        run.PrinterT81 = false;
        return;
    case DesignPrinter::BirchFamily:
    case DesignPrinter::Db9Port:
    case DesignPrinter::Db25Port:
        run.PrinterZR = false;
        run.PrinterT81 = false;
        // BirchFamily alone leaves the port as chosen before.
        if (item != DesignPrinter::BirchFamily)
            run.PortDB25 = item == DesignPrinter::Db25Port;
        return;
    case DesignPrinter::EpsonT81:
        run.PrinterT81 = true;
        run.PrinterZR = false;
        return;
    }
}

void OpenCfgTicketDesigner(CfgProgram &program, QWidget *parent)
{
    // Built and shown modally on each call, with this program's pauses and design profile; it is
    // destroyed when closed.
    frmDesignTicket window(program.Engine(), program.Options(), program.Corsys(), program.Vni(),
                           program.UniVni(), program.ProgramFolder(), CfgUnitPauses(), parent,
                           CfgDesignProfile());
    window.exec();
}

void OpenCfgDataMaintenance(CfgProgram &program, QWidget *parent)
{
    frmUtils window(program.Db(), program.Options(), program.Corsys(), parent);
    window.exec();
}

void OpenCfgAbout(QWidget *parent)
{
    // The version shown is the one set on the application at start.
    frmAbout about(QStringLiteral("Orvincfg"), QCoreApplication::applicationVersion(), parent);
    about.exec();
}

SetPortOptions CfgSetPortOptions()
{
    SetPortOptions options;
    // The port dialog hides itself once the port is open.
    options.hideOnceOpened = true;
    return options;
}

void OpenCfgSetPort(CfgProgram &program, CommStatusView &view, QWidget *parent)
{
    frmSetPort dialog({program.Comm(), program.Corsys(), program.Port(), view}, parent,
                      CfgSetPortOptions());
    dialog.exec();
}

} // namespace hall
