// Waiting counts and status texts.
#include "engine/queue/waitingcounts.h"

#include "engine/queue/halltables.h"

#include <algorithm>

namespace hall {

namespace {

constexpr int kCountDigits = 4;
constexpr int kServiceCountDigits = 3;
constexpr int kServiceIdDigits = 2;

int32_t RingsCount(const TicketRing &normal, const TicketRing &emergency)
{
    return normal.Count + emergency.Count;
}

QByteArray Padded(const QByteArray &digits, int width)
{
    // Pads on the left and then keeps the last `width` characters, so a longer value loses its
    // leading digits: 12345 at width 4 gives "2345".
    return (QByteArray(width, '0') + digits).right(width);
}

} // namespace

QByteArray LastDigits(int64_t value, int width)
{
    return Padded(QByteArray::number(value), width);
}

QByteArray LastHexDigits(int64_t value, int width)
{
    // Uses uppercase hex: 300 at width 2 gives "12C", which is cut to "2C".
    return Padded(QByteArray::number(value, 16).toUpper(), width);
}

int32_t ServicesWaitingCount(const HallTables &tables, int16_t q)
{
    const hall::QObject &object = tables.QObjects[q];
    int32_t count = 0;
    // Any SvcCount beyond kMaxServiceLinks is ignored.
    for (int16_t i = 0; i < object.SvcCount && i < kMaxServiceLinks; ++i) {
        const QService &service = tables.QServices[object.SvcList[i]];
        count += RingsCount(service.NormalQ, service.EmergencyQ);
    }
    return count;
}

int32_t OwnWaitingCount(const HallTables &tables, int16_t q)
{
    const hall::QObject &object = tables.QObjects[q];
    return RingsCount(object.NormalQ, object.EmergencyQ);
}

QByteArray WaitingCountText(const HallTables &tables, int16_t q)
{
    // Example: 3 tickets in the counter's own rings and 10 in its services' rings give "0013".
    return LastDigits(OwnWaitingCount(tables, q) + ServicesWaitingCount(tables, q), kCountDigits);
}

QByteArray PrinterServicesText(const HallTables &tables, int16_t q)
{
    const hall::QObject &object = tables.QObjects[q];
    const int16_t count = std::min<int16_t>(object.SvcCount, kMaxServiceLinks);
    // Three decimal digits for the count come first, then 14 hex characters per service: q_Id (2),
    // CountTicketServ (4), normal waiting (4) and emergency waiting (4). Two services give 31
    // characters.
    QByteArray text = QByteArray::number(count).rightJustified(kServiceCountDigits, '0');
    for (int16_t i = 0; i < count; ++i) {
        const QService &service = tables.QServices[object.SvcList[i]];
        text += LastHexDigits(service.q_Id, kServiceIdDigits);
        text += LastHexDigits(service.CountTicketServ, kCountDigits);
        text += LastHexDigits(service.NormalQ.Count, kCountDigits);
        text += LastHexDigits(service.EmergencyQ.Count, kCountDigits);
    }
    return text;
}

QByteArray HubWaitingText(const HallTables &tables, int16_t hub)
{
    const HubRow &row = tables.HubTable[hub];
    QByteArray text;
    // Slot 0 of a hub row holds how many members follow in slots 1 onward, and each member adds
    // four hex digits, so three members give 12 characters.
    for (int16_t k = 0; k < row[0] && k < kHubMembers; ++k) {
        const int16_t member = row[k + 1];
        text += LastHexDigits(
            OwnWaitingCount(tables, member) + ServicesWaitingCount(tables, member), kCountDigits);
    }
    return text;
}

} // namespace hall
