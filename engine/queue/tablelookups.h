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

// The lookups by number and id. Each scans the loaded entries (below ServiceCount or
// QObjectCount) and answers the first match.
//
// The first QObjects index with this d_Id (QObjectIndexById); -1 when none.
int16_t FindQObjectById(const HallTables &tables, int32_t id);
// The first QObjects index with this d_Number; -1 when none.
int16_t FindQObjectByNumber(const HallTables &tables, int16_t number);
// The first counter (bus or software, IsCounterType) with this d_Number; -1 when none. A
// transfer's target: main displays and dispensers may share the counters' numbers and
// never call a ticket.
int16_t FindCounterByNumber(const HallTables &tables, int16_t number);

// The service with this q_Number: -1 when none (FindServiceByNumber), or `ifNone`
// (ServiceIndexByNumber): the pseudo-service 63, or in the configuration program, which has
// none, slot 0 (ProgramProfile::NoServiceSlot).
int16_t FindServiceByNumber(const HallTables &tables, int16_t number);
int16_t ServiceIndexByNumber(const HallTables &tables, int16_t number);
int16_t ServiceIndexByNumber(const HallTables &tables, int16_t number, int16_t ifNone);
// The service whose tickets a key for service number `number` reaches: that service, or,
// when it is routed (q_route not 0), its route target (63 when no loaded service has the
// route number); -1 when no service has the number.
int16_t FindServiceByNumberRouted(const HallTables &tables, int16_t number);
// The service whose waiting counts (CountTicket, and CountTicketServ once it is called) hold
// a ticket whose row names loaded service `s` and was made with `flags`: the service whose
// queue the ticket joined with that row. An issued ticket (0) and a transferred one (1: its
// row names the service keyed, or for a transfer to a counter the ticket's own) count in
// the route target of a routed service, one routed on along its chain (3) in the service
// itself; a number called from no queue (2), and a row of no loaded service, nowhere: -1.
// The running engine and a start's count of the rows both count by it.
int16_t CountingService(const HallTables &tables, int16_t s, int16_t flags);
// The service with this q_Id: -1 (FindServiceById) or 63 (ServiceIndexById) when none.
int16_t FindServiceById(const HallTables &tables, int32_t id);
int16_t ServiceIndexById(const HallTables &tables, int32_t id);
// The service whose q_Id is the ServiceId of queue object `objectIdx`; -1 when none.
int16_t QObjectServiceIndex(const HallTables &tables, int16_t objectIdx);

// Every loaded object's ServiceIdx: the service whose q_Id is its ServiceId, -1 when none
// (after every load of the objects or the services).
void MapQObjectServices(HallTables &tables);

// The direction in which main display `displayId` (d_Id) shows the calls of counter
// `counterId` (d_Id): the Dir_Id of the first Info-Direction row for the pair; 0 (not
// shown) when there is none.
int16_t FindInfoDirection(const HallTables &tables, int32_t displayId, int32_t counterId);

} // namespace hall
