// Power-up, clocks and the system reset.
#include "engine/qman/powerup.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/unitclock.h"
#include "engine/qman/engine.h"
#include "engine/qman/objectsend.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/hubtable.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/waitingcounts.h"
#include "engine/shared/systemoptions.h"

#include <algorithm>

namespace hall {

namespace {

constexpr char kClockLetter = 'S';
constexpr char kShowLetter = 'H';
constexpr char kResetLetter = 'R';
constexpr char kRoutedLetter = 'N';
constexpr int kSlotBase = '0';
constexpr qsizetype kCounterTimeSize = 3; // hour, minute, second of clock7
constexpr int kDisplayDigits = 4;
// Where the regular refresh sends the mask of new rows, the first contents send zeros.
const QByteArray kNoNewRows = "0000";
const QByteArray kNoTicketText = "----";
const QByteArray kBlankText = "0>><";

// The unit's latest contents on the object map: a main display its table, any other unit
// its ticket.
void Redraw(QueueEngine &e, int16_t i)
{
    const hall::QObject &unit = e.tables.QObjects[i];
    if (IsMainDisplayType(unit.d_Type))
        e.UpdateQObjectView(
            i, 0, unit.InfTbl ? unit.InfTbl->GetStrInf(e.options.MainDisplayType) : QByteArray());
    else
        e.UpdateQObjectView(i, unit.CurTicket.TicketNo, {});
}

// `letter` + `data` to a counter: a software counter through its client, a keypad behind a
// bus hub through the hub with "N" and its slot, any other on the bus.
bool SendToCounter(QueueEngine &e, int16_t i, char letter, const QByteArray &data)
{
    const hall::QObject &counter = e.tables.QObjects[i];
    if (counter.d_Type == DeviceType::NetCounter)
        return e.NetSendCommand(counter.d_Number, QByteArray(1, letter), data);
    QByteArray reply;
    if (counter.d_Hubid == 0)
        return e.bus.SendCommand(counter.d_Address, letter, data, reply, kCommandTimeout, 1);
    int16_t hub = -1;
    int16_t slot = -1;
    if (!IsCounterOnHub(e.tables, i, hub, slot) ||
        e.tables.QObjects[hub].d_Type != DeviceType::BusHub)
        return false;
    const QByteArray routed = static_cast<char>(slot + kSlotBase) + (letter + data);
    return e.bus.SendCommand(e.tables.QObjects[hub].d_Address, kRoutedLetter, routed, reply,
                             kHubTimeout, 1);
}

} // namespace

bool SetDeviceClock(QueueEngine &e, int16_t i)
{
    if (!IsLoadedObject(e.tables, i) || !IsCounterType(e.tables.QObjects[i].d_Type))
        return false;
    const bool ok = SendToCounter(e, i, kClockLetter, clock7(e.clock).left(kCounterTimeSize));
    Redraw(e, i);
    return ok;
}

bool SetPrinterClock(QueueEngine &e, int16_t i)
{
    if (!IsLoadedObject(e.tables, i) || !IsDispenserType(e.tables.QObjects[i].d_Type))
        return false;
    QByteArray reply;
    const bool ok = SendDirectOrG(e, i, kClockLetter, clock7(e.clock), reply);
    Redraw(e, i);
    return ok;
}

bool PowerOnDevice(QueueEngine &e, int16_t i)
{
    if (!IsLoadedObject(e.tables, i))
        return false;
    const DeviceType type = e.tables.QObjects[i].d_Type;
    if (type == DeviceType::NetMainDisplay)
        return true;
    if (type != DeviceType::BusMainDisplay)
        return false;
    QByteArray reply;
    const bool ok = SendDirectOrG(e, i, kClockLetter, {}, reply);
    Redraw(e, i);
    return ok;
}

bool ResetDevice(QueueEngine &e, int16_t i)
{
    if (!IsLoadedObject(e.tables, i) || e.tables.QObjects[i].d_Type != DeviceType::BusHub)
        return false;
    QByteArray reply;
    const bool ok = e.bus.SendCommand(e.tables.QObjects[i].d_Address, kResetLetter, {}, reply,
                                      kCommandTimeout, 1);
    Redraw(e, i);
    return ok;
}

bool InitCounterDisplay(QueueEngine &e, int16_t i, int16_t n)
{
    if (!IsLoadedObject(e.tables, i) || !IsCounterType(e.tables.QObjects[i].d_Type))
        return false;
    QByteArray text = LastDigits(n, kDisplayDigits);
    if (n == 0)
        text = e.options.DisplayType == 0 ? kBlankText : kNoTicketText;
    const bool ok = SendToCounter(e, i, kShowLetter, text);
    e.UpdateQObjectView(i, n, {});
    return ok;
}

bool InitMainDisplay(QueueEngine &e, int16_t i, const QByteArray &text)
{
    if (!IsLoadedObject(e.tables, i) || !IsMainDisplayType(e.tables.QObjects[i].d_Type))
        return false;
    QByteArray contents = text;
    if (contents.isEmpty()) {
        clsInfTbl empty;
        empty.Init(e.options.InfoNumLine);
        contents = empty.GetStrInf(e.options.MainDisplayType);
    }
    bool ok = false;
    if (e.tables.QObjects[i].d_Type == DeviceType::NetMainDisplay) {
        // A main-display PC is a client: the bus has no unit at its address.
        ok = e.seams.network && e.seams.network->SendInfoMainLCD(i, kNoNewRows + contents);
    } else {
        QByteArray reply;
        ok = SendShowToQObject(e, i, kNoNewRows + contents, reply);
    }
    e.UpdateQObjectView(i, 0, contents);
    return ok;
}

bool PowerUpAll(QueueEngine &e, const UnitPauses &pauses)
{
    // No handler's exchange may land between the reset and the units' set-up.
    Bus::Hold hold(e.bus);
    QByteArray reply;
    // A broadcast has no reply to wait for; a closed port fails each unit's set-up below.
    (void)e.bus.SendCommand(kBroadcastAddress, kResetLetter, clock7(e.clock), reply,
                            kCommandTimeout, 1);
    UnitPause(e.bus, pauses, pauses.afterResetBroadcast);
    bool ok = true;
    for (int16_t i = 0; i < LoadedObjectCount(e.tables); ++i) {
        if (e.tables.QObjects[i].d_Type == DeviceType::BusHub)
            ok = ResetDevice(e, i) && ok;
    }
    for (int16_t i = 0; i < LoadedObjectCount(e.tables); ++i) {
        const DeviceType type = e.tables.QObjects[i].d_Type;
        if (IsCounterType(type))
            ok = SetDeviceClock(e, i) && ok;
        else if (IsDispenserType(type))
            ok = SetPrinterClock(e, i) && ok;
        else if (IsMainDisplayType(type))
            ok = PowerOnDevice(e, i) && ok;
    }
    return ok;
}

QByteArray SystemResetText(SystemResetResult result)
{
    switch (result) {
    case SystemResetResult::Refused:
        break;
    case SystemResetResult::Done:
        return "System reset done. Please restart Orvin.";
    case SystemResetResult::DatabaseFailed:
        return "System reset failed: the tickets of today could not be deleted. The queues "
               "are kept; see the log.";
    }
    return {};
}

SystemResetResult SystemReset(QueueEngine &e,
                              const std::function<bool(const QByteArray &question)> &confirm,
                              const UnitPauses &pauses)
{
    if (!confirm || !confirm(kSystemResetQuestion))
        return SystemResetResult::Refused;
    PowerUpAll(e, pauses);
    return ResetQueues(e) ? SystemResetResult::Done : SystemResetResult::DatabaseFailed;
}

bool ResetQueues(QueueEngine &e)
{
    if (!RecordClearTickets(e))
        return false;
    // A renew later builds its new day from the events recorded since its ResetAt: none of
    // before the reset is one of its tickets. Only a reset between the day's end and a renew
    // that runs after it (the renew's pass held past ResetAt) leaves such events: without
    // this that renew's new day would bring back the tickets of the stretch the clear deleted.
    e.dayEvents.clear();
    e.dayIds.clear();
    RingInit(e.tables.AnnounceRing);
    for (int16_t s = 0; s < std::min<int16_t>(e.tables.ServiceCount, kServiceSlots); ++s) {
        QService &service = e.tables.QServices[s];
        RingInit(service.NormalQ);
        RingInit(service.EmergencyQ);
        service.NextTicketNo = service.q_Series + 1;
        // The day's counts go with its rows, as a start after the reset reads them: the
        // dispensers' waiting counts and the issue limit begin again too.
        service.IssuedCount = 0;
        service.CountTicket = 0;
        service.CountTicketServ = 0;
    }
    for (int16_t i = 0; i < LoadedObjectCount(e.tables); ++i)
        e.tables.QObjects[i].CountServed = 0;
    e.run.WaitingChanged = true;
    for (int16_t i = 0; e.profile.resetClearsCounters && i < LoadedObjectCount(e.tables); ++i) {
        hall::QObject &object = e.tables.QObjects[i];
        RingInit(object.EmergencyQ);
        RingInit(object.NormalQ);
        object.CurTicket.TicketNo = 0;
        object.CurTicket.SvcIdx = kUnknownServiceIdx;
    }
    e.run.GlobalTicketNo = e.profile.singleSeriesAfterReset;
    return true;
}

void ActivateAllQObjects(QueueEngine &e)
{
    for (int16_t i = 0; i < LoadedObjectCount(e.tables); ++i) {
        hall::QObject &object = e.tables.QObjects[i];
        if (!object.Alive)
            object.Active = true;
    }
}

} // namespace hall
