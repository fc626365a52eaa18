// The kiosk layout rows.
#include "engine/db/printeritems.h"

#include "engine/db/dbwork.h"

#include <QSqlQuery>

namespace hall {

namespace {

// The layout columns in the kiosks' order, then PrinterID.
const QString kItemColumns = QStringLiteral(
    R"("Type", "pos_Left", "pos_Top", "pos_Width", "pos_Height", "content", "font_Name",
       "font_Size", "font_Bold", "font_Italic", "color_Back", "color_Front",
       "color_Transparent", "ticketID", "ServiceId", "IddleTime", "PrinterID")");

// Copies only the first kPrinterItemColumns values, so the trailing PrinterID of kItemColumns
// (index 16) never enters the row.
PrinterItemRow ItemRow(const QSqlQuery &query)
{
    PrinterItemRow row;
    for (int i = 0; i < kPrinterItemColumns; ++i)
        row[i] = query.value(i);
    return row;
}

} // namespace

bool ReadPrinterItems(Database &db, int32_t printerId, std::vector<PrinterItemRow> &rows)
{
    // Cleared first, so a failed statement leaves the vector empty.
    rows.clear();
    DbWork work(db, "ReadPrinterItems");
    if (work.Exec(QStringLiteral(R"(SELECT %1 FROM "Printer" WHERE "PrinterID" = ? ORDER BY "ID")")
                      .arg(kItemColumns),
                  {printerId})) {
        while (work.Query().next())
            rows.push_back(ItemRow(work.Query()));
    }
    // The commit decides the result; when it fails, any rows already gathered are dropped, so
    // false always comes with an empty vector.
    if (!work.Commit()) {
        rows.clear();
        return false;
    }
    return true;
}

// Runs inside the caller's work and does not commit it; the map is cleared first.
bool ReadAllPrinterItems(DbWork &work, std::map<int32_t, std::vector<PrinterItemRow>> &items)
{
    items.clear();
    if (!work.Exec(QStringLiteral(R"(SELECT %1 FROM "Printer" ORDER BY "ID")").arg(kItemColumns)))
        return false;
    while (work.Query().next()) {
        // Index kPrinterItemColumns is the extra PrinterID column at the end of kItemColumns, past
        // the values ItemRow copies.
        const QVariant printer = work.Query().value(kPrinterItemColumns);
        // A row of no kiosk is no kiosk's layout.
        if (!printer.isNull())
            items[ValueInt(printer, 0)].push_back(ItemRow(work.Query()));
    }
    // The result is the work's state after every row has been stepped through, so a failure while
    // reading also shows as false.
    return work.Ok();
}

} // namespace hall
