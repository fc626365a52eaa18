// The hub membership of the queue configuration window, without a window: which objects
// sit behind which hub (Display.d_HubId). The engine takes the membership when it next
// builds its tables; nothing here reaches the running engine or a unit.
#pragma once

#include <QString>

#include <cstdint>

namespace hall {

class Database;

namespace hubtext {
inline const QString kAvailableHubs = QStringLiteral("Available HUB");
inline const QString kAvailableCounters = QStringLiteral("Available Counters");
inline const QString kListOf = QStringLiteral("List counter of: ");
inline const QString kHubFull =
    QStringLiteral("This HUB serves 16 counters already. Remove one before adding another.");
// Failures the tab reports (the routine's log line holds the driver's text).
inline const QString kAddFailed = QStringLiteral("The object could not be put behind the HUB.");
inline const QString kRemoveFailed = QStringLiteral("The object could not be taken from the HUB.");
inline const QString kReadFailed =
    QStringLiteral("The HUB lists could not be read from the database. See the log.");
} // namespace hubtext

enum class HubAddOutcome { Added, NoSelection, HubFull, Failed };

// AddHubCounter: puts object `dId` behind hub `hubId`. Ids below 1 mean no selection and
// write nothing; a 17th counter unit behind one hub is refused (HubFull).
HubAddOutcome AddHubCounter(Database &db, int32_t hubId, int32_t dId);
// The message of an outcome ("Must Select Service and Counter in Lists!" for no
// selection); empty for Added.
QString HubAddOutcomeText(HubAddOutcome outcome);

} // namespace hall
