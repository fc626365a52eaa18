// Lookups and number series over the hall's tables.
#include "engine/queue/tablelookups.h"

#include "engine/queue/halltables.h"

#include <QList>

namespace hall {

QByteArray FormatServiceList(const QByteArray &list)
{
    if (list.isEmpty())
        return {};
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
    for (int16_t i = 0; i <= last && i < kQObjectSlots; ++i) {
        if (tables.QObjects[i].d_Address == address)
            return false;
    }
    return true;
}

int16_t FindQObjectById(const HallTables &tables, int32_t id)
{
    for (int16_t i = 0; i < tables.QObjectCount && i < kQObjectSlots; ++i) {
        if (tables.QObjects[i].d_id == id)
            return i;
    }
    return -1;
}

} // namespace hall
