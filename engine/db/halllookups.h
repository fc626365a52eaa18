// The small tables the running hall answers from memory: the counters' message texts, the
// operators' row IDs, the counters linked to each service and the kiosks' screen layouts.
// Loaded whole with the start's tables (InitQman) and again by the reload and after the
// main program's own edits of them, so no key, unit reply, client request or view reads
// the database on the hall's thread.
#pragma once

#include "engine/db/printeritems.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <vector>

namespace hall {

class Database;

struct HallLookups
{
    // Message: MsgText by ID, as stored (VNI).
    std::map<int16_t, QByteArray> messages;
    // Users: the lowest DbId of each UserId.
    std::map<int16_t, int32_t> userDbIds;
    // Queue-Display joined with Display, in the links' own order (their ID); links to an
    // object without a number are left out.
    struct DisplayLink
    {
        int32_t qId = 0;
        int32_t number = 0; // d_Number
        int32_t type = -1;  // d_Type; -1 when null
    };
    std::vector<DisplayLink> displayLinks;
    // Printer: the layout rows of each PrinterID, in the order of their ID.
    std::map<int32_t, std::vector<PrinterItemRow>> printerItems;
};

// Reads the four tables in one transaction. False (logged) when any read fails; `lookups`
// is then left as it was.
bool LoadHallLookups(Database &db, HallLookups &lookups);

// The message text of `id`; empty when there is none.
QByteArray MessageTextOf(const HallLookups &lookups, int16_t id);
// The DbId of the operator whose UserId is `userId`; 0 when there is none.
int32_t UserDbIdOf(const HallLookups &lookups, int16_t userId);
// As GetServiceDisplays (lookups.h) gives them from the database: the numbers of the
// counter units and software counters (d_Type 0 or 6; with `allTypes` every object) linked
// to service `qId`, in link order, as "3, 12"; empty when none.
QByteArray ServiceDisplaysOf(const HallLookups &lookups, int32_t qId, bool allTypes = false);
// The layout rows of kiosk `printerId`; empty when it has none.
const std::vector<PrinterItemRow> &PrinterItemsOf(const HallLookups &lookups, int32_t printerId);

} // namespace hall
