// Lookups and number series over the hall's tables.
#include "engine/queue/tablelookups.h"

#include "engine/queue/halltables.h"

#include <QList>

#include <algorithm>

namespace hall {

QByteArray FormatServiceList(const QByteArray &list)
{
    // An empty list returns nothing here, because splitting it would still give one empty part and
    // so the result ";00".
    if (list.isEmpty())
        return {};
    // A list that holds any ';' is split on ';' alone, so a ',' inside it stays within its part.
    const char separator = list.contains(';') ? ';' : ',';
    QByteArray result;
    for (const QByteArray &part : list.split(separator))
        result += ';' + ("00" + part).right(2);
    return result;
}

void AssignTicketSeries(HallTables &tables, int16_t count, bool routedSeries)
{
    if (count > kServiceSlots)
        count = kServiceSlots;
    if (!routedSeries) {
        for (int16_t i = 0; i < count; ++i) {
            tables.QServices[i].SeriesNo = i;
            tables.QServices[i].SeriesIdx = i;
        }
        return;
    }
    // The first pass numbers every unrouted service before any routed one looks up its target, so
    // a target standing after the service routed to it already has its SeriesNo. Example: service
    // 0 is unrouted, service 1 is routed to number 7, and service 2 is numbered 7 and unrouted.
    // The first pass gives SeriesNo 0 and 1 to services 0 and 2, and the second gives service 1
    // SeriesIdx 1.
    int16_t series = 0;
    for (int16_t i = 0; i < count; ++i) {
        if (tables.QServices[i].q_route == 0)
            tables.QServices[i].SeriesNo = series++;
    }
    for (int16_t i = 0; i < count; ++i) {
        QService &service = tables.QServices[i];
        if (service.q_route == 0) {
            service.SeriesIdx = service.SeriesNo;
            continue;
        }
        service.SeriesIdx = 0;
        // Only the first `count` services are searched, and the first one carrying the route
        // number wins.
        for (int16_t t = 0; t < count; ++t) {
            if (tables.QServices[t].q_Number == service.q_route) {
                service.SeriesIdx = tables.QServices[t].SeriesNo;
                break;
            }
        }
    }
}

bool IsAddressFree(const HallTables &tables, int16_t last, uint8_t address)
{
    // The range includes `last` but never goes past the table's slots; a negative `last` checks
    // nothing and answers true.
    for (int16_t i = 0; i <= last && i < kQObjectSlots; ++i) {
        if (tables.QObjects[i].d_Address == address)
            return false;
    }
    return true;
}

namespace {

// The first loaded object or service for which `match` holds; -1 when none.
template <typename Match> int16_t FirstObject(const HallTables &tables, Match match)
{
    // The loop stops at both the loaded count and the slot count, so a count larger than the table
    // is never read past.
    for (int16_t i = 0; i < tables.QObjectCount && i < kQObjectSlots; ++i) {
        if (match(tables.QObjects[i]))
            return i;
    }
    return -1;
}

template <typename Match> int16_t FirstService(const HallTables &tables, Match match)
{
    for (int16_t i = 0; i < tables.ServiceCount && i < kServiceSlots; ++i) {
        if (match(tables.QServices[i]))
            return i;
    }
    return -1;
}

// Turns the scans' -1 into kUnknownServiceIdx for the variants that answer the pseudo-service when
// nothing matches.
int16_t UnknownWhenNone(int16_t index)
{
    return index == -1 ? kUnknownServiceIdx : index;
}

} // namespace

int16_t FindQObjectById(const HallTables &tables, int32_t id)
{
    return FirstObject(tables, [id](const hall::QObject &o) { return o.d_id == id; });
}

int16_t FindQObjectByNumber(const HallTables &tables, int16_t number)
{
    return FirstObject(tables, [number](const hall::QObject &o) { return o.d_Number == number; });
}

int16_t FindCounterByNumber(const HallTables &tables, int16_t number)
{
    return FirstObject(tables, [number](const hall::QObject &o) {
        // Number and type must match together, so an earlier object with the same number that is
        // not a counter is passed over.
        return o.d_Number == number && IsCounterType(o.d_Type);
    });
}

int16_t FindServiceByNumber(const HallTables &tables, int16_t number)
{
    return FirstService(tables, [number](const QService &s) { return s.q_Number == number; });
}

int16_t ServiceIndexByNumber(const HallTables &tables, int16_t number)
{
    return UnknownWhenNone(FindServiceByNumber(tables, number));
}

int16_t ServiceIndexByNumber(const HallTables &tables, int16_t number, int16_t ifNone)
{
    const int16_t index = FindServiceByNumber(tables, number);
    return index == -1 ? ifNone : index;
}

int16_t FindServiceByNumberRouted(const HallTables &tables, int16_t number)
{
    const int16_t s = FindServiceByNumber(tables, number);
    // Only one step is followed: the target's own q_route is not looked at. An unknown number or
    // an unrouted service returns the scan's answer unchanged.
    if (s == -1 || tables.QServices[s].q_route == 0)
        return s;
    return ServiceIndexByNumber(tables, tables.QServices[s].q_route);
}

int16_t CountingService(const HallTables &tables, int16_t s, int16_t flags)
{
    constexpr int16_t kIssued = 0, kTransferred = 1, kRoutedOn = 3;
    // Rejects unloaded slots and the pseudo-service index, so a row naming 63 is counted nowhere;
    // flags other than 0, 1 or 3 also give -1.
    if (s < 0 || s >= tables.ServiceCount || s >= kUnknownServiceIdx)
        return -1;
    if (flags != kIssued && flags != kTransferred)
        return flags == kRoutedOn ? s : int16_t{-1};
    const int16_t route = tables.QServices[s].q_route;
    // Example: service 4 is routed to number 12, which service 2 carries, so flags 0 or 1 give 2.
    // With no service numbered 12, the answer is kUnknownServiceIdx.
    return route != 0 ? ServiceIndexByNumber(tables, route) : s;
}

int16_t FindServiceById(const HallTables &tables, int32_t id)
{
    return FirstService(tables, [id](const QService &s) { return s.q_Id == id; });
}

int16_t ServiceIndexById(const HallTables &tables, int32_t id)
{
    return UnknownWhenNone(FindServiceById(tables, id));
}

int16_t QObjectServiceIndex(const HallTables &tables, int16_t objectIdx)
{
    // Checks the slot range rather than QObjectCount, so an unloaded slot is looked up as well.
    if (objectIdx < 0 || objectIdx >= kQObjectSlots)
        return -1;
    return FindServiceById(tables, tables.QObjects[objectIdx].ServiceId);
}

void MapQObjectServices(HallTables &tables)
{
    for (int16_t i = 0; i < tables.QObjectCount && i < kQObjectSlots; ++i)
        tables.QObjects[i].ServiceIdx = QObjectServiceIndex(tables, i);
}

int16_t FindInfoDirection(const HallTables &tables, int32_t displayId, int32_t counterId)
{
    const int16_t rows = static_cast<int16_t>(
        std::min<qsizetype>(tables.InfoDirectionCount, tables.InfoDirection.size()));
    for (int16_t i = 0; i < rows; ++i) {
        const InfoDirectionRow &row = tables.InfoDirection[i];
        if (row.inf_Id == displayId && row.d_Id == counterId)
            return row.Dir_Id;
    }
    return 0;
}

} // namespace hall
