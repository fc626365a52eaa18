// The scan driver.
#include "engine/qman/scandriver.h"

#include "engine/qman/engine.h"
#include "engine/qman/scancycle.h"
#include "engine/queue/runstate.h"
#include "engine/shared/wait.h"

namespace hall {

namespace {

// A step found the bus in use or another step or pass running outside any wait: look
// again this soon. (Inside a wait the driver waits for the wait's end instead.)
constexpr std::chrono::milliseconds kBusyRetry{50};

} // namespace

ScanDriver::ScanDriver(QueueEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScanDriver::OnTimer);
    connect(&Waits(), &WaitNotices::OutermostWaitEnded, this, &ScanDriver::OnWaitsEnded);
}

void ScanDriver::OnWaitsEnded()
{
    if (m_running && m_resumeAfterWait) {
        m_resumeAfterWait = false;
        Arm(std::chrono::milliseconds{0});
    }
}

void ScanDriver::Start()
{
    m_running = true;
    Arm(std::chrono::milliseconds{0});
}

void ScanDriver::Stop()
{
    m_running = false;
    m_resumeAfterWait = false;
    m_timer.stop();
}

void ScanDriver::Arm(std::chrono::milliseconds delay)
{
    m_timer.start(delay);
}

void ScanDriver::OnTimer()
{
    if (!m_running)
        return;
    if (!m_engine.run.QueueStarted || m_engine.run.Terminate) {
        Stop();
        return;
    }
    switch (ScanCycle(m_engine)) {
    case ScanStep::Skipped:
        // The timer fired inside a wait: the walk goes on when the outermost wait is over.
        if (WaitDepth() > 0)
            m_resumeAfterWait = true;
        else
            Arm(kBusyRetry);
        return;
    case ScanStep::Served:
        m_servedInWalk = true;
        Arm(std::chrono::milliseconds{0});
        return;
    case ScanStep::WalkEnded:
        // A walk that served units is followed at once by another; a walk that found
        // nothing due waits for the first unit to come due.
        if (m_servedInWalk) {
            m_servedInWalk = false;
            Arm(std::chrono::milliseconds{0});
        } else {
            Arm(TimeUntilNextDue(m_engine));
        }
        return;
    }
}

} // namespace hall
