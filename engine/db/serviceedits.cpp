// The Queue statements of the service weights and queue tiles windows.
#include "engine/db/serviceedits.h"

#include "engine/db/dbwork.h"

namespace hall {

// Runs one UPDATE with no WHERE clause, so every Queue row gets the same q_Delay. The int16_t is
// widened to int for binding.
bool SetAllServiceDelays(Database &db, int16_t delay)
{
    return RunStatement(db, "SetAllServiceDelays",
                        QStringLiteral(R"(UPDATE "Queue" SET "q_Delay" = ?)"), {int(delay)});
}

// As with the delays, every Queue row gets the same q_Weight.
bool SetAllServiceWeights(Database &db, int16_t weight)
{
    return RunStatement(db, "SetAllServiceWeights",
                        QStringLiteral(R"(UPDATE "Queue" SET "q_Weight" = ?)"), {int(weight)});
}

bool SetServiceIssueEnabled(Database &db, int32_t qId, bool enabled)
{
    // The bound value inverts `enabled`: true writes 0 and false writes 1.
    return RunStatement(
        db, "SetServiceIssueEnabled",
        QStringLiteral(R"(UPDATE "Queue" SET "q_disablenewticket" = ? WHERE "q_Id" = ?)"),
        {enabled ? 0 : 1, qId});
}

} // namespace hall
