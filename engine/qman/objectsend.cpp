// Sends to one queue object, directly or through its hub.
#include "engine/qman/objectsend.h"

#include "engine/bus/busframe.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"

namespace hall {

namespace {

// Works out how a queue object is reached and sends a command to it. QObjectRoute reads the
// object's row and, when d_Hubid is set, its hub's row; each of the three send routines starts
// from that route. A printer command goes through the bus's own printer exchange, which handles
// the hub case itself. SendDirectOrG instead wraps the command for the hub here and sends it to
// the hub with 'G'.
constexpr char kShowLetter = 'H';
constexpr char kRoutedShowLetter = 'G';

} // namespace

UnitRoute QObjectRoute(const HallTables &tables, int16_t q)
{
    const hall::QObject &object = tables.QObjects[q];
    UnitRoute route;
    route.address = object.d_Address;
    // A nonzero d_Hubid alone marks the object as behind a hub. The hub's fields are filled only
    // when HubIdx indexes a loaded row within the slot table; otherwise they keep UnitRoute's
    // defaults.
    route.behindHub = object.d_Hubid != 0;
    if (route.behindHub && object.HubIdx >= 0 && object.HubIdx < tables.QObjectCount &&
        object.HubIdx < kQObjectSlots) {
        const hall::QObject &hub = tables.QObjects[object.HubIdx];
        route.hubOnBus = hub.d_Type == DeviceType::BusHub;
        route.hubAddress = hub.d_Address;
    }
    return route;
}

bool SendPrinterCommand(QueueEngine &e, int16_t i, char letter, const QByteArray &data,
                        QByteArray &reply, std::chrono::milliseconds timeout, int attempts)
{
    if (!IsLoadedObject(e.tables, i))
        return false;
    const UnitRoute route = QObjectRoute(e.tables, i);
    int16_t hub = -1;
    int16_t slot = -1;
    // The member-row check applies only with the profile's anyHubMember. The hub and slot it finds
    // are not used here.
    if (route.behindHub && e.profile.anyHubMember && !IsCounterOnHub(e.tables, i, hub, slot))
        return false;
    return e.bus.SendPrinterCommand(route, letter, data, reply, timeout, attempts);
}

bool SendToQObject(QueueEngine &e, int16_t q, char letter, const QByteArray &data,
                   QByteArray &reply)
{
    return e.bus.SendPrinterCommand(QObjectRoute(e.tables, q), letter, data, reply, kPollTimeout,
                                    kPollAttempts, kPollTimeout);
}

bool SendShowToQObject(QueueEngine &e, int16_t q, const QByteArray &data, QByteArray &reply)
{
    return SendDirectOrG(e, q, kShowLetter, data, reply);
}

bool SendDirectOrG(QueueEngine &e, int16_t q, char letter, const QByteArray &data,
                   QByteArray &reply)
{
    const UnitRoute route = QObjectRoute(e.tables, q);
    if (!route.behindHub)
        return e.bus.SendCommand(route.address, letter, data, reply, kPollTimeout, kPollAttempts);
    // Behind a hub that is not a bus hub, nothing is sent and the result is false.
    if (!route.hubOnBus)
        return false;
    // Example: letter 'H' with data "12" becomes the object's address character followed by "H12",
    // sent to the hub's address with 'G'. The reply is the hub's.
    QByteArray routed;
    routed.append(AddressChar(route.address));
    routed.append(letter);
    routed.append(data);
    return e.bus.SendCommand(route.hubAddress, kRoutedShowLetter, routed, reply, kPollTimeout,
                             kPollAttempts);
}

} // namespace hall
