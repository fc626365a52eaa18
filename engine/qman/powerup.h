// Bringing the units into their start state: each unit's clock and first contents, the
// power-up of the whole bus, the system reset that also empties every queue, and the
// wake-up of the units that went silent. Each per-unit routine is true when the unit (or
// the hub it sits behind, or its client) answered, and redraws the unit on the object map.
#pragma once

#include "engine/qman/unitsequences.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace hall {

struct QueueEngine;

// "S" + the time (the first three characters of clock7) to a counter keypad, behind its
// bus hub as "N" + slot character + "S" + time; "S" + time to a software counter's client.
bool SetDeviceClock(QueueEngine &e, int16_t i);
// "S" + clock7 to a ticket dispenser, behind its bus hub as "G" + address character + ...
bool SetPrinterClock(QueueEngine &e, int16_t i);
// "S" to a main display on the bus, behind its bus hub with "G". A main-display PC on the
// network has nothing to power on: true, nothing sent.
bool PowerOnDevice(QueueEngine &e, int16_t i);
// "R" to a hub on the bus.
bool ResetDevice(QueueEngine &e, int16_t i);

// "H" with ticket `n` to a counter (its last 4 digits; "0>><" for 0 with DisplayType 0,
// "----" for 0 otherwise), routed as SetDeviceClock; redraws it with `n`.
bool InitCounterDisplay(QueueEngine &e, int16_t i, int16_t n);
// "H" + "0000" + `text` to a main display on the bus (routed with "G"), or "0000" + text to
// a main-display PC. An empty text is InfoNumLine empty lines of MainDisplayType.
bool InitMainDisplay(QueueEngine &e, int16_t i, const QByteArray &text);

// The reset broadcast "R" + clock7, a pause, "R" to every hub, then every unit's clock or
// power-on, all under one Bus::Hold. True when every unit answered.
bool PowerUpAll(QueueEngine &e, const UnitPauses &pauses = {});

enum class SystemResetResult {
    Refused,        // the confirmation said No: nothing changed
    Done,           // units reset, every queue empty, the day's tickets deleted (or their
                    // clear waits in the journal for the database, as other ticket work)
    DatabaseFailed, // the day's tickets could not be deleted: the queues were kept
};
// The message a window shows for each result (Refused: none).
QByteArray SystemResetText(SystemResetResult result);
// The Yes/No question asked before anything is done.
inline constexpr char kSystemResetQuestion[] =
    "Reset system? All tickets of today will be deleted and every queue emptied.";

// After `confirm`(kSystemResetQuestion) says Yes (an empty function says No): PowerUpAll,
// then ResetQueues.
SystemResetResult SystemReset(QueueEngine &e,
                              const std::function<bool(const QByteArray &question)> &confirm,
                              const UnitPauses &pauses = {});

// The queues after a system reset: the day's tickets deleted (RecordClearTickets: ticket
// work after all that waits, so none of it comes back; the writer stores it while the hall
// goes on), then AnnounceRing and every service's rings emptied, every service's next number
// q_Series + 1, the day's counts of services and objects 0 (as a start would read them),
// GlobalTicketNo the profile's singleSeriesAfterReset, and with its resetClearsCounters
// every counter's rings emptied and its ticket cleared. False when a program without the
// writer could not delete them: nothing in memory is touched then, so the queues still
// match the database.
bool ResetQueues(QueueEngine &e);

// Every unit that is not online is marked Active: it will be tried again.
void ActivateAllQObjects(QueueEngine &e);

} // namespace hall
