// The initialisation of the units.
#include "mainapp/initqobjects.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/bus/unitclock.h"
#include "engine/qman/engine.h"
#include "engine/qman/formupload.h"
#include "engine/qman/hubcommands.h"
#include "engine/qman/powerup.h"
#include "engine/qman/printerconfig.h"
#include "engine/qman/qmaninit.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/ticketform.h"

#include <QDir>

#include <algorithm>
#include <map>

namespace hall {

namespace {

constexpr char kResetLetter = 'R';

void InitObject(QueueEngine &e, int16_t i, const QString &dataPath, const InitPauses &pauses,
                const std::map<int32_t, QByteArray> *lastInfos)
{
    hall::QObject &object = e.tables.QObjects[i];
    switch (object.d_Type) {
    case DeviceType::BusCounter:
    case DeviceType::NetCounter: {
        // After a renew the new day's tickets are in memory already.
        const TicketItem item = e.run.CountersInMemory
                                    ? object.CurTicket
                                    : RestoreCounterTicket(e, object.d_id, lastInfos);
        InitCounterDisplay(e, i, item.TicketNo);
        e.tables.QObjects[i].CurTicket = item;
        // The later build also shows it as its service's number now called: the last
        // counter in table order holding a ticket of a service wins. Nothing restored is
        // the empty item of "Unknown", which touches no real service.
        if (e.profile.restoreServiceCurTicket && item.SvcIdx >= 0 && item.SvcIdx < kServiceSlots)
            e.tables.QServices[item.SvcIdx].CurTicket = item;
        break;
    }
    case DeviceType::BusDispenser:
    case DeviceType::BusDispenserAsking: {
        SetPrinterClock(e, i);
        e.bus.Pause(pauses.afterPrinterClock);
        if (!e.options.SendConfigOnStart)
            break;
        SendPrinterConfig(e, i, false, dataPath, pauses.units);
        TicketForm form;
        const QString file =
            QDir(dataPath).filePath(TicketFormFileName(QString::number(object.d_Number)));
        if (ReadTicketFormFile(file, form) == FormFileStatus::Read)
            SendTicketForm(e, i, form, false, false, pauses.units);
        break;
    }
    case DeviceType::BusMainDisplay:
    case DeviceType::NetMainDisplay:
        InitMainDisplay(e, i, {});
        break;
    default:
        break;
    }
}

} // namespace

InitResult InitQObjects(QueueEngine &e, const QString &dataPath, const InitPauses &pauses)
{
    InitResult result;
    e.run.InitCancelled = false;
    const auto count = static_cast<int16_t>(std::min<int>(e.tables.QObjectCount, kQObjectSlots));
    InitProgressView *progress = e.seams.progress;
    if (progress)
        progress->presetGauge(0, count);
    Bus::Hold hold(e.bus);
    QByteArray reply;
    // A broadcast has no reply to wait for; a closed port fails each unit's set-up below.
    (void)e.bus.SendCommand(kBroadcastAddress, kResetLetter, clock7(e.clock), reply,
                            kCommandTimeout, 1);
    e.bus.Pause(pauses.afterResetBroadcast);
    for (int16_t i = 0; i < count; ++i) {
        if (e.tables.QObjects[i].d_Type != DeviceType::BusHub)
            continue;
        result.hubOnBus = true;
        LoadHubConfig(e, i);
    }
    // Every counter's last ticket from one read, not a read a counter (a server far away);
    // none after a renew, whose counters' tickets are in memory: the bus is held here, so a
    // read waiting for the database would hold the whole hall.
    std::map<int32_t, QByteArray> lastInfos;
    const bool lastInfosRead = !e.run.CountersInMemory && ReadLastInfos(e, lastInfos);
    for (int16_t i = 0; i < count; ++i) {
        InitObject(e, i, dataPath, pauses, lastInfosRead ? &lastInfos : nullptr);
        if (e.run.InitCancelled)
            break;
        if (progress)
            progress->UpdateGauge(static_cast<int16_t>(i + 1));
        e.bus.Pause(pauses.afterEachObject);
    }
    e.bus.Pause(pauses.atEnd);
    if (progress)
        progress->closeGauge();
    if (!e.run.InitCancelled) {
        e.run.QueueStarted = true;
        e.bus.SetRetryCount(1);
        result.started = true;
    }
    return result;
}

} // namespace hall
