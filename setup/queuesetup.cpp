// Rules of the queue configuration window.
#include "setup/queuesetup.h"

#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/loaders.h"
#include "engine/db/setuplists.h"
#include "engine/qman/engine.h"
#include "engine/qman/objectreload.h"
#include "engine/shared/programprofile.h"

namespace hall {

namespace {

// Other units per block of the automatic plan, after the dispensers.
constexpr int32_t kUnitsPerBlock = 7;

} // namespace

QString RemoveCounterQuestion(const QString &counterName)
{
    return QStringLiteral("Are you sure to remove counter '") + counterName +
           QStringLiteral("' from List ?");
}

AddLinkOutcome AddServiceCounter(Database &db, int32_t qId, int32_t dId)
{
    // Ids below 1 return before the database is touched.
    if (qId < 1 || dId < 1)
        return AddLinkOutcome::NoSelection;
    // Failed, and any value the switch does not list, end as AddLinkOutcome::Failed.
    switch (AddServiceCounterLink(db, qId, dId)) {
    case LinkAddResult::Added:
        return AddLinkOutcome::Added;
    case LinkAddResult::AlreadyAssigned:
        return AddLinkOutcome::AlreadyAssigned;
    case LinkAddResult::Failed:
        break;
    }
    return AddLinkOutcome::Failed;
}

QString AddLinkOutcomeText(AddLinkOutcome outcome)
{
    switch (outcome) {
    case AddLinkOutcome::Added:
        return {};
    case AddLinkOutcome::NoSelection:
        return setuptext::kSelectBoth;
    case AddLinkOutcome::AlreadyAssigned:
        return setuptext::kAssigned;
    case AddLinkOutcome::Failed:
        break;
    }
    return setuptext::kLinkFailed;
}

std::vector<ScanPlanEntry> BuildAutoScanOrder(const std::vector<int32_t> &dispensers,
                                              const std::vector<int32_t> &others)
{
    std::vector<ScanPlanEntry> plan;
    // With no other unit the plan is empty, even when there are dispensers.
    if (others.empty())
        return plan;
    const auto d = static_cast<int32_t>(dispensers.size());
    int32_t order = 1;
    int32_t block = 1;
    const auto appendDispensers = [&] {
        for (const int32_t dId : dispensers)
            plan.push_back({dId, order++});
    };
    appendDispensers();
    for (const int32_t dId : others) {
        // Each block allows d + 7 Orders. For example, with 2 dispensers and 9 others, the
        // dispensers take 1 and 2 and the others take 3 to 9. The next other meets Order 10 > 9,
        // so the dispensers repeat at 10 and 11 and the others take 12 and 13. With no dispensers
        // the others simply count from 1.
        if (d > 0 && order > (d + kUnitsPerBlock) * block) {
            appendDispensers();
            ++block;
        }
        plan.push_back({dId, order++});
    }
    return plan;
}

bool BuildAutoScanPlan(Database &db)
{
    std::vector<int32_t> dispensers;
    std::vector<int32_t> others;
    if (!ReadScanUnits(db, dispensers, others))
        return false;
    return ReplaceScanPlan(db, BuildAutoScanOrder(dispensers, others));
}

bool BuildScanPlanFromDevices(Database &db)
{
    std::vector<QSqlRecord> devices;
    if (!ReadDeviceList(db, devices))
        return false;
    std::vector<ScanPlanEntry> plan;
    plan.reserve(devices.size());
    for (const QSqlRecord &device : devices)
        plan.push_back({ValueInt(device.value(QLatin1String(col::d_Id)), 0),
                        static_cast<int32_t>(plan.size()) + 1});
    return ReplaceScanPlan(db, plan);
}

QueueWindowRules MakeQueueWindowRules(const ProgramProfile &profile)
{
    QueueWindowRules rules;
    const bool config = profile.configQueueWindow;
    // The configuration window has no priority tab, shows the configuration columns and links
    // counter units only.
    rules.priorityTab = !config;
    rules.configColumns = config;
    rules.linkCountersOnly = config;
    rules.planEveryDevice = profile.planBehindHubs;
    rules.busDirectionsOnly = !profile.netDisplayTables;
    rules.busHubsOnly = profile.anyHubMember;
    return rules;
}

int32_t AddedScanRowOrder(const QVariant &selectedOrder, int32_t deviceNumber)
{
    // A missing or empty selected Order falls back to the device's number; otherwise an unreadable
    // Order falls back to it too.
    if (selectedOrder.isNull() || selectedOrder.toString().isEmpty())
        return deviceNumber;
    return ValueInt(selectedOrder, deviceNumber);
}

bool ReloadEngineConfig(QueueEngine &e, int16_t *unknownServices)
{
    // The services first: the hook the object reload fires ends the reload.
    const bool services = ReloadServices(e.db, e.tables, e.options, e.profile, unknownServices);
    // The objects reload runs even when the services failed; the result is true only when both
    // succeed.
    const bool objects = ReloadQObjects(e);
    return services && objects;
}

} // namespace hall
