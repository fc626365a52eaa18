// The hub membership rules.
#include "setup/hubassignment.h"

#include "engine/db/setupedits.h"
#include "setup/queuesetup.h"

namespace hall {

HubAddOutcome AddHubCounter(Database &db, int32_t hubId, int32_t dId)
{
    // The lists report no selection as an id below 1. This check comes before the database is
    // touched, so such a call writes nothing.
    if (hubId < 1 || dId < 1)
        return HubAddOutcome::NoSelection;
    // Added and HubFull map one to one; Failed breaks out to the return below, which also covers
    // any value outside the enum.
    switch (PutBehindHub(db, hubId, dId)) {
    case HubAddResult::Added:
        return HubAddOutcome::Added;
    case HubAddResult::HubFull:
        return HubAddOutcome::HubFull;
    case HubAddResult::Failed:
        break;
    }
    return HubAddOutcome::Failed;
}

QString HubAddOutcomeText(HubAddOutcome outcome)
{
    switch (outcome) {
    case HubAddOutcome::Added:
        // Added has no message, so the tab shows nothing on success.
        return {};
    case HubAddOutcome::NoSelection:
        return setuptext::kSelectBoth;
    case HubAddOutcome::HubFull:
        return hubtext::kHubFull;
    case HubAddOutcome::Failed:
        break;
    }
    return hubtext::kAddFailed;
}

} // namespace hall
