// Lookups and number-series rules over the service and queue-object tables. No I/O.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace hall {

struct HallTables;

// A route list normalised to ";NN" per service number: split on ";" when the list holds
// one, else on ","; each part as its last two characters after "00". "1;12" and "1,12"
// give ";01;12", "5" gives ";05", "123" gives ";23", "" gives "".
QByteArray FormatServiceList(const QByteArray &list);

// Numbers the series of services 0 to count - 1. Without `routedSeries` each service owns
// its series (SeriesNo = SeriesIdx = its index). With it, the services without a route
// number their series 0, 1, ... in index order, and a routed service draws from the series
// of its route target (that of series 0 when no loaded service has the number).
void AssignTicketSeries(HallTables &tables, int16_t count, bool routedSeries);

// False when one of the queue objects 0 to `last` already has bus address `address`.
bool IsAddressFree(const HallTables &tables, int16_t last, uint8_t address);

// The first QObjects index (below QObjectCount) with this d_Id; -1 when none.
int16_t FindQObjectById(const HallTables &tables, int32_t id);

} // namespace hall
