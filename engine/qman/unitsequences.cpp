// The loop of the uploads to every dispenser.
#include "engine/qman/unitsequences.h"

#include "engine/bus/bus.h"
#include "engine/queue/halltables.h"

namespace hall {

void UnitPause(Bus &bus, const UnitPauses &pauses, std::chrono::milliseconds duration)
{
    // With a recorder set, the pause is only reported to it and the bus is never paused, so a
    // test's sequence runs without waiting.
    if (pauses.recorder)
        pauses.recorder->Paused(duration);
    else
        bus.Pause(duration);
}

QByteArray UploadFailedQuestion(const HallTables &tables, const QByteArray &what, int16_t i)
{
    return what + " to printer #" + tables.QObjects[i].d_name + " error! Do you want to continue?";
}

bool UploadToAllDispensers(const HallTables &tables, const QByteArray &what,
                           const DispenserUpload &upload, const AskToContinue &ask)
{
    bool ok = true;
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        if (!IsDispenserType(tables.QObjects[i].d_Type))
            continue;
        QByteArray problem;
        if (upload(i, problem))
            continue;
        // One failure makes the whole result false, even when later dispensers succeed. An empty
        // `ask` never stops the loop; only a No from it breaks out, and the remaining dispensers
        // then get no upload.
        ok = false;
        if (ask && !ask(problem, UploadFailedQuestion(tables, what, i)))
            break;
    }
    return ok;
}

} // namespace hall
