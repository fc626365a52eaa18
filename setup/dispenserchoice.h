// The choice of the dispensers that receive the button and service tables ("Select
// Printer") and the messages of the send: which dispensers are listed, when the menu asks,
// what it reports. No window here.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace hall {

struct HallTables;
struct UniVniTable;

// What the chooser gives back: every dispenser, none (Cancel or the window's frame), or
// a QObjects index.
inline constexpr int16_t kAllPrinters = -1;
inline constexpr int16_t kNoPrinter = -2;

namespace printertext {
inline const QString kCaption = QStringLiteral("Select Printer");
inline const QString kAll = QStringLiteral("All");
inline const QString kAllOk = QStringLiteral("Set config to all objects OK.");
inline const QString kAllFailed = QStringLiteral("Error on setting config to all objects.");
} // namespace printertext

// "Set config to <name> OK." / "Set config to <name> fail."
QString PrinterOkText(const QString &name);
QString PrinterFailText(const QString &name);

struct PrinterChoice
{
    QString text;
    int16_t number = kAllPrinters;
};

enum class PrinterList {
    AllWithAddress,      // every dispenser (d_Type 1 or 5) as name + " (" + address + ")"
    BusDispensersByName, // the dispensers of d_Type 1 by name alone
};

// "All", then the loaded ticket dispensers the list kind names, in table order, each with
// its index.
std::vector<PrinterChoice> PrinterChoices(const HallTables &tables, const UniVniTable &uniVni,
                                          PrinterList list = PrinterList::AllWithAddress);

// The menu asks only when it lists more than one dispenser; otherwise it sends to all.
bool AskForPrinter(const HallTables &tables);

} // namespace hall
