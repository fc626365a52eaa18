// The rules of the service weights window.
#include "setup/serviceweights.h"

#include "engine/db/database.h"
#include "engine/db/serviceedits.h"
#include "engine/shared/convert.h"

namespace hall {

namespace {

SetAllResult SetAll(Database &db, const QString &text, int16_t least,
                    bool (*write)(Database &, int16_t))
{
    int16_t value = 0;
    if (!ReadItemsValue(text, least, value))
        return SetAllResult::Invalid;
    return SavedOnFreshSession(db, [&] { return write(db, value); }) ? SetAllResult::Done
                                                                     : SetAllResult::Failed;
}

} // namespace

bool ReadItemsValue(const QString &text, int16_t least, int16_t &value)
{
    // A sign or digit beyond Latin-1 is no number: it becomes "?", which ends the number.
    int16_t read = 0;
    if (!RoundToInt16(LeadingNumber(text.toLatin1()), read) || read < least)
        return false;
    value = read;
    return true;
}

SetAllResult SetDelayToAll(Database &db, const QString &text)
{
    return SetAll(db, text, kLeastDelay, &SetAllServiceDelays);
}

SetAllResult SetWeightToAll(Database &db, const QString &text)
{
    return SetAll(db, text, kLeastWeight, &SetAllServiceWeights);
}

} // namespace hall
