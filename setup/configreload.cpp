// The configuration reload and its retries.
#include "setup/configreload.h"

#include "engine/bus/bus.h"
#include "engine/db/database.h"
#include "engine/qman/engine.h"
#include "engine/queue/runstate.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/wait.h"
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
    bool read = ReloadEngineConfig(m_e, unknownServices);
    if (!read && m_e.db.AwaitReopened())
        read = ReloadEngineConfig(m_e, unknownServices);
    m_pending = !read;
    if (read)
        m_retry.stop();
    else
        m_retry.start();
    return read;
}

void ConfigReload::Retry()
{
    // As the main loop's pass: the tables are rebuilt under no routine that holds them.
    if (!m_pending || WaitDepth() > 0 || m_e.bus.BusInUse() || m_e.run.EngineBusy)
        return;
    if (!ReloadEngineConfig(m_e))
        return;
    m_pending = false;
    m_retry.stop();
    AddLog("The new configuration was read from the database", LogStyle::Information);
    emit Reloaded();
}

} // namespace hall
