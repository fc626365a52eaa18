// The screen layout of a network kiosk: the rows of table Printer it is drawn from.
#pragma once

#include <QVariant>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace hall {

class Database;
class DbWork;

// The columns of one layout item, in the order the kiosks read them: Type, pos_Left,
// pos_Top, pos_Width, pos_Height, content, font_Name, font_Size, font_Bold, font_Italic,
// color_Back, color_Front, color_Transparent, ticketID, ServiceId, IddleTime.
inline constexpr int kPrinterItemColumns = 16;
// The position of `content` among them, the one column sent as Unicode.
inline constexpr int kPrinterItemContent = 5;
// A null column is a null QVariant.
using PrinterItemRow = std::array<QVariant, kPrinterItemColumns>;

// The rows of kiosk `printerId` (PrinterID; a kiosk has many) in the order of their own
// key, ID. False (logged) when they cannot be
// read; `rows` is then empty.
bool ReadPrinterItems(Database &db, int32_t printerId, std::vector<PrinterItemRow> &rows);
// Every kiosk's rows, by PrinterID, each kiosk's in the order of their ID, read in `work`
// (rows of no PrinterID are left out). False when the read failed (the work is spoilt).
bool ReadAllPrinterItems(DbWork &work, std::map<int32_t, std::vector<PrinterItemRow>> &items);

} // namespace hall
