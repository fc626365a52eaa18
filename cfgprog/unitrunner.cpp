// Runs over many units, one unit per turn of the event loop.
#include "cfgprog/unitrunner.h"

#include "engine/bus/bus.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"

#include <QPointer>
#include <QTimer>

namespace hall {

std::vector<RunStep> StepsForType(const HallTables &tables, DeviceType type,
                                  const std::function<bool(int16_t)> &send)
{
    std::vector<RunStep> steps;
    for (int16_t i = 0; i < LoadedObjectCount(tables); ++i) {
        if (tables.QObjects[i].d_Type == type)
            steps.push_back([send, i] { return StepResult{send(i), false}; });
    }
    return steps;
}

UnitRunner::UnitRunner(Bus &bus, RunState &run, ::QObject *parent)
    : ::QObject(parent), m_bus(bus), m_run(run)
{
}

bool UnitRunner::Start(std::vector<RunStep> steps, RunDone done, bool cancellable)
{
    if (m_running)
        return false;
    m_steps = std::move(steps);
    m_done = std::move(done);
    m_next = 0;
    m_ok = true;
    m_running = true;
    m_cancellable = cancellable;
    // A Cancel pressed during an earlier run must not stop this one.
    if (cancellable)
        m_run.InitCancelled = false;
    emit RunningChanged(true);
    PostNext();
    return true;
}

void UnitRunner::PostNext()
{
    // The timer gives the event loop its turn (repaints, clicks, a Cancel); the bus then
    // runs the step at once, or, when the timer fired inside some wait, once that is over.
    QTimer::singleShot(0, this, [this] {
        const QPointer<UnitRunner> self(this);
        m_bus.RunWhenFree([self] {
            if (self)
                self->RunNext();
        });
    });
}

void UnitRunner::RunNext()
{
    if (m_next < m_steps.size()) {
        const StepResult result = m_steps[m_next++]();
        m_ok = m_ok && result.ok;
        const bool cancelled = m_cancellable && m_run.InitCancelled;
        if (!result.stop && !cancelled && m_next < m_steps.size()) {
            PostNext();
            return;
        }
    }
    Finish();
}

void UnitRunner::Finish()
{
    m_running = false;
    m_cancellable = false;
    m_steps.clear();
    const RunDone done = std::move(m_done);
    m_done = nullptr;
    // The controls come back before the result is told, so `done` may start the next run.
    emit RunningChanged(false);
    if (done)
        done(m_ok);
}

} // namespace hall
