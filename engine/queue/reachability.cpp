// Answer and failure rules of the units.
#include "engine/queue/reachability.h"

namespace hall {

namespace {

// Both flags clear makes IsReachable false until something sets Active again.
void MarkDead(hall::QObject &object)
{
    object.FailCount = 0;
    object.Alive = false;
    object.Active = false;
}

} // namespace

void MarkAnswered(hall::QObject &object)
{
    object.FailCount = 0;
    object.Alive = true;
    object.Active = false;
}

bool CountKeypadFailure(hall::QObject &object, int16_t maxTxFail)
{
    ++object.FailCount;
    // With maxTxFail 2, an Alive keypad survives failures 1 and 2 and dies at the third; one not
    // Alive dies at its first.
    if (object.FailCount <= maxTxFail && object.Alive)
        return false;
    MarkDead(object);
    return true;
}

bool CountUnitFailure(hall::QObject &object, int16_t maxTxFail)
{
    ++object.FailCount;
    // Alive plays no part here.
    if (object.FailCount <= maxTxFail)
        return false;
    MarkDead(object);
    return true;
}

} // namespace hall
