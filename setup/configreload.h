// The running engine's reload of the configuration the configuration window changed
// (ReloadEngineConfig), kept until it has read everything: a reload that found the hall's
// connection lost (a server restarted while nobody used it) waits for the connection opened
// again and reads once more before it fails, and one that failed all the same is tried again
// until one reads every table, so the hall never keeps the old configuration until its next
// start.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace hall {

struct QueueEngine;

// Between two tries of a reload that failed: a database that came back is read within
// seconds, and one still away costs a few failed reads a minute.
inline constexpr std::chrono::seconds kReloadRetrySpacing{10};

class ConfigReload : public ::QObject
{
    Q_OBJECT

public:
    // `e` outlives this object.
    explicit ConfigReload(QueueEngine &e,
                          std::chrono::milliseconds retrySpacing = kReloadRetrySpacing,
                          ::QObject *parent = nullptr);

    // Reloads now (ReloadEngineConfig, `unknownServices` as there); false (logged) when a
    // table could not be read even on a fresh session: the reload is then tried again when
    // the hall's connection is handed over after an outage and every retry spacing
    // meanwhile, where a scan step could run (ScanStepAllowed) and no work or batch is open
    // on the hall's connection (Database::WorkUnderWay), until one reads everything.
    bool Reload(int16_t *unknownServices = nullptr);
    // A reload failed and none has read everything since.
    bool Pending() const { return m_pending; }

signals:
    // A reload tried again read everything; `unknownServices` as Reload's.
    void Reloaded(int16_t unknownServices);

private:
    void Retry();

    QueueEngine &m_e;
    QTimer m_retry;
    bool m_pending = false;
};

} // namespace hall
