// The dispenser choice of the configuration send.
#include "setup/dispenserchoice.h"

#include "engine/queue/halltables.h"
#include "engine/vni/univni.h"

namespace hall {

QString PrinterOkText(const QString &name)
{
    return QStringLiteral("Set config to %1 OK.").arg(name);
}

QString PrinterFailText(const QString &name)
{
    return QStringLiteral("Set config to %1 fail.").arg(name);
}

std::vector<PrinterChoice> PrinterChoices(const HallTables &tables, const UniVniTable &uniVni,
                                          PrinterList list)
{
    // "All" with kAllPrinters is always the first entry, so the list is never empty, even when no
    // dispenser is loaded.
    std::vector<PrinterChoice> choices{{printertext::kAll, kAllPrinters}};
    // Index i is the QObjects position the chooser hands back, so entries keep table order, and
    // each number is valid for as long as the tables stay as they are.
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        const hall::QObject &object = tables.QObjects[i];
        const QString name = VniToUnicode(uniVni, object.d_name);
        if (list == PrinterList::BusDispensersByName) {
            // BusDispensersByName keeps only DeviceType::BusDispenser; the other list takes every
            // type IsDispenserType accepts and adds the address, e.g. "Entrance (12)".
            if (object.d_Type == DeviceType::BusDispenser)
                choices.push_back({name, i});
        } else if (IsDispenserType(object.d_Type)) {
            choices.push_back({QStringLiteral("%1 (%2)").arg(name).arg(object.d_Address), i});
        }
    }
    return choices;
}

bool AskForPrinter(const HallTables &tables)
{
    // The loader's count of the bus dispensers, types 1 and 5.
    return tables.DispenserCount > 1;
}

} // namespace hall
