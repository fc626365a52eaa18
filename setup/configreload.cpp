// The configuration reload and its retries.
#include "setup/configreload.h"

#include "engine/db/database.h"
#include "engine/qman/engine.h"
#include "engine/qman/scancycle.h"
#include "engine/shared/logwriter.h"
#include "setup/queuesetup.h"

namespace hall {

ConfigReload::ConfigReload(QueueEngine &e, std::chrono::milliseconds retrySpacing,
                           ::QObject *parent)
    : ::QObject(parent), m_e(e)
{
    m_retry.setInterval(retrySpacing);
    connect(&m_retry, &QTimer::timeout, this, &ConfigReload::Retry);
    // The database that is back is read at once, not at the next spacing.
    connect(&m_e.db.Notices(), &ConnectionNotices::Replaced, this, &ConfigReload::Retry,
            Qt::QueuedConnection);
}

bool ConfigReload::Reload(int16_t *unknownServices)
{
    const bool read =
        SavedOnFreshSession(m_e.db, [&] { return ReloadEngineConfig(m_e, unknownServices); });
    m_pending = !read;
    if (read)
        m_retry.stop();
    else
        m_retry.start();
    return read;
}

void ConfigReload::Retry()
{
    // As a scan step: the tables are rebuilt under no routine that holds them, nor inside a
    // work or a batch of ticket work a handler left open.
    if (!m_pending || !ScanStepAllowed(m_e) || m_e.db.WorkUnderWay())
        return;
    int16_t unknownServices = 0;
    if (!ReloadEngineConfig(m_e, &unknownServices))
        return;
    m_pending = false;
    m_retry.stop();
    AddLog("The new configuration was read from the database", LogStyle::Information);
    emit Reloaded(unknownServices);
}

} // namespace hall
