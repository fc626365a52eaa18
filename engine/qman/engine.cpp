// The engine's seams and shared conversions.
#include "engine/qman/engine.h"

#include "engine/queue/halltables.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

#include <limits>

namespace hall {

void QueueEngine::UpdateQObjectView(int16_t index, int16_t ticket, const QByteArray &text)
{
    // The index check keeps tables.QObjects from being read out of range: with no object map, or
    // an index outside 0 to kQObjectSlots - 1, the call does nothing.
    if (seams.objectMap && index >= 0 && index < kQObjectSlots)
        seams.objectMap->UpdateQObjectView(index, tables.QObjects[index].d_Type, ticket, text);
}

bool QueueEngine::NetSendCommand(int16_t workstation, const QByteArray &letters,
                                 const QByteArray &data)
{
    // With no network seam the send reports failure (false), so callers never take an unsent
    // command as delivered.
    return seams.network && seams.network->NetSendCommand(workstation, letters, data);
}

void QueueEngine::DispatchAnnouncements()
{
    if (seams.announcer)
        seams.announcer->DispatchAnnouncements();
}

float QueueEngine::SecondsOfDay() const
{
    return clock.SecondsOfDay();
}

int16_t DbId16(int32_t id, const char *what)
{
    // Example: an id of 40000 is above 32767, so a warning naming `what` is logged and the ticket
    // routines get 0.
    if (id < std::numeric_limits<int16_t>::min() || id > std::numeric_limits<int16_t>::max()) {
        AddLog(QByteArray(what) + " " + QByteArray::number(id) +
                   " does not fit the ticket routines; 0 is recorded.",
               LogStyle::Warning);
        return 0;
    }
    return static_cast<int16_t>(id);
}

} // namespace hall
