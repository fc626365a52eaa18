// The kiosk layout rows.
#include "engine/db/printeritems.h"

#include "engine/db/dbwork.h"

#include <QSqlQuery>

namespace hall {

bool ReadPrinterItems(Database &db, int32_t printerId, std::vector<PrinterItemRow> &rows)
{
    rows.clear();
    DbWork work(db, "ReadPrinterItems");
    if (work.Exec(QStringLiteral(
                      R"(SELECT "Type", "pos_Left", "pos_Top", "pos_Width", "pos_Height",
                             "content", "font_Name", "font_Size", "font_Bold", "font_Italic",
                             "color_Back", "color_Front", "color_Transparent", "ticketID",
                             "ServiceId", "IddleTime"
                         FROM "Printer" WHERE "PrinterID" = ? ORDER BY "ID")"),
                  {printerId})) {
        while (work.Query().next()) {
            PrinterItemRow row;
            for (int i = 0; i < kPrinterItemColumns; ++i)
                row[i] = work.Query().value(i);
            rows.push_back(row);
        }
    }
    if (!work.Commit()) {
        rows.clear();
        return false;
    }
    return true;
}

} // namespace hall
