// The menu's configuration send to the dispensers.
#include "setup/ui/sendconfig.h"

#include "engine/qman/engine.h"
#include "engine/qman/printerconfig.h"
#include "engine/queue/halltables.h"
#include "engine/vni/univni.h"
#include "setup/dispenserchoice.h"
#include "setup/ui/frmselecttd.h"
#include "setup/ui/maintenancebox.h"

#include <QApplication>
#include <QCursor>

namespace hall {

void SendConfigFromMenu(QWidget *parent, QueueEngine &e, const UniVniTable &uniVni,
                        const QString &dataFolder, const UnitPauses &pauses)
{
    // Without a chooser the send goes to every printer. With one, its SelectedPrinter decides, and
    // kNoPrinter ends the call with nothing sent and no message.
    int16_t target = kAllPrinters;
    if (AskForPrinter(e.tables)) {
        frmSelectTD chooser(e.tables, uniVni, parent);
        chooser.exec();
        target = chooser.SelectedPrinter();
    }
    if (target == kNoPrinter)
        return;
    // The tables may have been rebuilt while the dialog was open.
    if (target != kAllPrinters &&
        (!IsLoadedObject(e.tables, target) || !IsDispenserType(e.tables.QObjects[target].d_Type)))
        return;

    // The wait pointer is set only after the chooser has closed, so it does not cover the dialog.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (target == kAllPrinters) {
        if (SendConfigToPrinters(e, dataFolder, pauses))
            ShowInformation(parent, printertext::kAllOk);
        else
            ShowExclamation(parent, printertext::kAllFailed);
    } else {
        // The object's name is converted from VNI for the result message only.
        const QString name = VniToUnicode(uniVni, e.tables.QObjects[target].d_name);
        if (SendPrinterConfig(e, target, true, dataFolder, pauses))
            ShowInformation(parent, PrinterOkText(name));
        else
            ShowExclamation(parent, PrinterFailText(name));
    }
    QApplication::restoreOverrideCursor();
}

} // namespace hall
