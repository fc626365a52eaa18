// The initialisation of the units before the queue runs (InitQObjects): the reset
// broadcast with the date and time, the hubs' member lists, each counter's display with
// the ticket it served when the program last stopped, each dispenser's clock (and, with
// SendConfigOnStart, its tables and its stored Ticket<n>.bin), each main display's first
// contents; then the queue starts. The start routine runs it when the port opened, the
// daily renew after its rebuild. The bus is held for the whole run, so a key or request
// posted meanwhile runs after it.
#pragma once

#include "engine/qman/unitsequences.h"

#include <QString>

#include <chrono>

namespace hall {

struct QueueEngine;

// The fixed pauses of a run; tests pass NoPauses() so a run goes at the speed of its
// exchanges.
struct InitPauses
{
    std::chrono::milliseconds afterResetBroadcast{250}; // the units restart
    std::chrono::milliseconds afterPrinterClock{1500};  // a dispenser sets its clock
    std::chrono::milliseconds afterEachObject{100};
    std::chrono::milliseconds atEnd{2000};
    UnitPauses units; // of the dispenser tables and the form upload

    static InitPauses NoPauses()
    {
        using std::chrono::milliseconds;
        InitPauses p;
        p.afterResetBroadcast = p.afterPrinterClock = p.afterEachObject = p.atEnd = milliseconds{0};
        p.units = UnitPauses::NoPauses();
        return p;
    }
};

struct InitResult
{
    bool hubOnBus = false; // a hub on the bus got its list: "&Init Hub" is enabled
    bool started = false;  // the run completed and the queue runs (not cancelled)
};

// Runs the initialisation over every loaded object in table order, showing its progress on
// the engine's progress seam. RunState::InitCancelled is cleared at the start; once it is
// set (the progress frame's Cancel) the run stops after the object in progress and the
// queue stays as it was. A form file that is missing is skipped; one that is refused is
// logged by its reader and skipped. `dataPath` holds TDSVCfg.log and the form files.
InitResult InitQObjects(QueueEngine &e, const QString &dataPath,
                        const InitPauses &pauses = InitPauses{});

} // namespace hall
