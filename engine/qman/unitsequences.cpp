// The loop of the uploads to every dispenser.
#include "engine/qman/unitsequences.h"

#include "engine/queue/halltables.h"

namespace hall {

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
        ok = false;
        const QByteArray question =
            what + " to printer #" + tables.QObjects[i].d_name + " error! Do you want to continue?";
        if (ask && !ask(problem, question))
            break;
    }
    return ok;
}

} // namespace hall
