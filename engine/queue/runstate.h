// The run state of a program of the hall: the flags and counters the engine's routines and
// the windows share beside the hall's tables. One per run (the start routine owns it), one per
// test. Plain values with no behaviour; whoever adds a flag of the running program adds it here,
// never as a global.
#pragma once

#include "engine/queue/printschedule.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>

namespace hall {

struct RunState
{
    // The queue is being served: the scan and the network service run while it is set.
    bool QueueStarted = false;
    // The program is ending: every loop stops at its next check.
    bool Terminate = false;
    // Seconds since the last successful bus exchange; the one-second timer counts it up,
    // every answered poll sets it back to 0.
    int32_t SilentSeconds = 0;
    // Polling is allowed at this time of day (with RunOverNight, off from 23:59:00 to
    // midnight).
    bool DayFlag = true;
    // Time for the next renew check: the one-second timer raises it every 16 ticks, the
    // main loop's pass clears it.
    bool RenewTick = false;
    // The operator pressed Cancel of the main window's progress panel: the main program's
    // initialisation of the units, or the configuration program's cancellable run of sends
    // over the units, stops at its next unit. Each such run clears it first.
    bool InitCancelled = false;

    // Next number of the hall's single ticket series (MultiTicketSeries off); the
    // configuration program's NextSingleTicketNo, which its system reset sets to 1001.
    int16_t GlobalTicketNo = 1;
    // A ticket joined a queue since the network main displays last got the queue details.
    bool WaitingChanged = false;

    // The printing schedule: issuing is forbidden now; the mark every dispenser's number
    // data carries as its last character.
    bool IssuingInhibited = false;
    bool AfterMorningMark = false;
    // Neither the database nor the journal of the waiting work can keep a new ticket:
    // dispensers and kiosks are refused numbers as while issuing is inhibited.
    bool TicketsNotStorable = false;
    // A start has not yet heard every dispenser: one may hold a ticket the last run
    // reserved and printed that it has not reported, whose number the restored series would
    // give again. Dispensers and kiosks are refused numbers until the first walk after the
    // units' set-up has polled each (or, with no bus, until the set-up's turn passed).
    bool UnitsUnheard = false;
    // A close was asked: no number is offered or reserved any more (the ticket reports that
    // have come are still taken before the program ends).
    bool CloseAsked = false;
    // The windows and switches of [SCHEDULE] (LoadSchedule), and the IssuingInhibited last
    // reported to the kiosks.
    PrintSchedule Schedule;
    bool LastIssuingState = false;
    // The daily power-off is armed: a check found the time of day before ShutDownTime.
    // Never cleared in a run, so a program started after the day's time waits for the next.
    bool ShutdownArmed = false;

    // The date of the day the last renew of this run ended (its ResetAt). The date in
    // Corsys.ini says the same; this one stands when the file could not be written, so the
    // day is never renewed twice.
    QDate RenewedOn;
    // The renew date the database keeps, as the start read it (ReadRenewRecord) or the renew
    // recorded it: a check while the hall runs takes it from here and never reads the
    // database on the hall's thread. Invalid when none is kept. RenewDateKnown: it was read
    // (or a renew recorded it); until then a check decides nothing (a failed read is not
    // known, never "no date").
    QDate RenewDateKept;
    // What that renew recorded: the moment its day ended and the highest row ID stored
    // before its archive (RenewRecord). Invalid and -1 for a date kept without them (one
    // written before they were recorded) or a renew whose archive waits: its end alone.
    QDateTime RenewEndKept;
    int32_t RenewLastIdKept = -1;
    // The clock when a check found the kept renew made under a wrong clock (its end further
    // ahead than a daylight-saving step): the day renews at the first ResetAt after it.
    // Invalid otherwise.
    // Recorded with the renew's record (RecordWrongClock); a start reads it back with it.
    QDateTime WrongClockSeen;
    bool RenewDateKnown = false;
    bool RenewDateUnread = false; // a read failed (logged once until one succeeds)
    // This start read the record (the kept fields above are the database's while no renew
    // ran or waits since), which the start's move of earlier days' rows takes instead of a
    // read of its own.
    bool RenewDateReadAtStart = false;
    // The counters' current tickets are those in memory (a renew built the new day's hall
    // there): the units' set-up shows them and reads nothing from the database.
    bool CountersInMemory = false;

    // One-second ticks until the date and time broadcast may go out again; 0 at start,
    // so the first walk broadcasts.
    int16_t ClockCountdown = 0;
    // The scan walk: the ScanPlan entry the next step looks at first.
    int16_t ScanPosition = 0;
    // The dispenser whose form upload returns to the event loop between its steps (-1:
    // none): the walk passes it by and the date broadcast waits until the upload has ended,
    // so nothing but the upload reaches a dispenser in upload mode.
    int16_t UploadTarget = -1;
    // A scan step or a main-loop pass is running: another must not start (a timer firing
    // inside one of its waits finds it set).
    bool EngineBusy = false;

    // The device test window is loaded: the bus traffic goes to its log box.
    bool TestWindowOpen = false;
    // The windows' flags, set and read by the windows of the configuration program.
    bool StatusView = false;         // the main window's "Show Status" box is ticked
    bool QueueConfigChanged = false; // the queue configuration window changed the configuration
    // The printer model chosen in the queue configuration window's Commands menu, read by
    // the ticket compiler and the font upload.
    bool PrinterZR = false;
    bool PrinterT81 = false;
    bool PortDB25 = false;
};

// Marks the engine busy for its lifetime: a scan step, or a part of the main loop's pass.
class EngineBusyScope
{
public:
    explicit EngineBusyScope(RunState &run) : m_run(run) { m_run.EngineBusy = true; }
    ~EngineBusyScope() { m_run.EngineBusy = false; }
    EngineBusyScope(const EngineBusyScope &) = delete;
    EngineBusyScope &operator=(const EngineBusyScope &) = delete;

private:
    RunState &m_run;
};

} // namespace hall
