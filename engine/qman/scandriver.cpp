// The scan driver.
#include "engine/qman/scandriver.h"

#include "engine/qman/engine.h"
#include "engine/qman/scancycle.h"
#include "engine/queue/runstate.h"

namespace hall {

namespace {

// A step found the engine inside a wait or the bus in use: look again this soon. A wait
// lasts at most a reply time-out, so a handful of looks per wait at most.
constexpr std::chrono::milliseconds kBusyRetry{50};

} // namespace

ScanDriver::ScanDriver(Engine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScanDriver::OnTimer);
}

void ScanDriver::Start()
{
    m_running = true;
    Arm(std::chrono::milliseconds{0});
}

void ScanDriver::Stop()
{
    m_running = false;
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
