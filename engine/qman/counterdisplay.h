// What counters and main displays show after a key: the counter's number display ("H"),
// its blank, its messages ("I"), the "10Fail!" of a refused transfer, the link message of
// software counters, and the calls added to the main displays' information tables. Also
// the object map's refresh and the service text of the dispensers' tables.
#pragma once

#include "engine/queue/ticketring.h"

#include <QByteArray>

#include <cstdint>

namespace hall {

struct QueueEngine;

// Shows ticket `n` ("----" for 0, else its last 4 digits) on counter `q`: a software
// counter through the network, a member of a network hub through its hub ("H" + its
// d_Number in 3 digits + text), a member of a bus hub not at all (its hub's poll carries
// the display), any other unit with "H" on the bus. Then redraws it on the object map.
// (The main displays got the call from the key handling, in its transaction.)
void ShowTicketOnCounter(QueueEngine &e, int16_t q, int16_t n, int32_t ticketDbId);

// "----" to a software counter, "0>><" to any other unit on the bus, unless `skip` (a
// member of a bus hub: its hub carries the display); always redraws it as blank.
void ShowBlankOnCounter(QueueEngine &e, int16_t q, int16_t skip);

// Message -(code + 3) of the Message table as display codes: "I" to the counter, or, with
// `throughHub`, "I" + slot character to bus hub `h`.
void ShowMessageOnCounter(QueueEngine &e, int16_t q, int16_t code, int16_t throughHub, int16_t h,
                          int16_t slot);

// "jY" + text to a software counter or network hub.
void SendCounterLink(QueueEngine &e, int16_t q, const QByteArray &text);

// "L" with "10Fail!" and two NUL bytes to counter `q`'s bus address: its transfer was
// refused.
void SendTransferFail(QueueEngine &e, int16_t q);

// Shows the result of a key as the callers do: a ticket (0 or more), nothing (-1), a
// message or a blank (-2 and below, by [options] DisplayType). With `linkForMinusTwo` (the
// keys of software counters and network hubs) -2 sends the link message instead.
void ShowKeyResult(QueueEngine &e, int16_t q, const TicketItem &result, bool linkForMinusTwo);

// Adds the call of ticket `n` at counter `q` to every main display with an Info-Direction
// row for the counter, then stores every main display's stored text (GetStrInfS) in its
// LastInfo. A counter index outside the object table, or a LastInfo that cannot be
// written, is logged "AddInfoQueue_err:"; the other displays are still written.
void AddInfoQueue(QueueEngine &e, int16_t q, int16_t n);

// Redraws every loaded object's indicator on the object map (blank while the queue is
// stopped) and asks each network hub for its members' status.
void RefreshObjectsView(QueueEngine &e);

// `text` with "$1" replaced by the counters serving service `s` (or its route target); any
// other "$" is dropped.
QByteArray GetServiceCountersText(QueueEngine &e, const QByteArray &text, int16_t s);

} // namespace hall
