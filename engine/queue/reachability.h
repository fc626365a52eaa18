// Whether a unit is exchanged with, and how answers and failures move its Alive, Active and
// FailCount. Plain logic; the polls decide which rule applies.
//
// A unit is exchanged with only while Alive (it answered its last exchange) or Active (one
// more try is wanted although it is not Alive: set at load, by the wake-up, a click on its
// picture, a client registration). A unit declared dead has both clear until it is woken.
#pragma once

#include "engine/queue/queueobject.h"

#include <cstdint>

namespace hall {

inline bool IsReachable(const hall::QObject &object)
{
    return object.Alive || object.Active;
}

// The unit answered: FailCount 0, Alive, no longer Active.
void MarkAnswered(hall::QObject &object);

// The counter keypad's rule: an online keypad is declared dead at its (maxTxFail + 1)-th
// failure in a row, a keypad that was only being retried at its first. True when it was
// declared dead now (FailCount 0, Alive and Active clear).
bool CountKeypadFailure(hall::QObject &object, int16_t maxTxFail);

// The rule of dispensers, hubs and network main displays: dead when FailCount passes
// maxTxFail, whether it was online or only being retried. True when declared dead now.
bool CountUnitFailure(hall::QObject &object, int16_t maxTxFail);

} // namespace hall
