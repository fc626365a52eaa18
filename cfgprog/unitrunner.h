// Runs of the configuration program's sends over many units (an upload to every dispenser,
// a power-up, the hub settings): one unit per turn of the event loop, one run at a time.
// Between two units the windows repaint and take clicks, so a Cancel lands between units
// and no click waits for a whole run; each unit's own exchanges and pauses are one held
// step (Bus::Hold inside the step), which never starts inside another exchange's wait.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

namespace hall {

class Bus;
struct HallTables;
struct RunState;
enum class DeviceType : uint8_t;

// What one step did: `ok` joins the run's result (all must be true); `stop` ends the run
// after this step.
struct StepResult
{
    bool ok = true;
    bool stop = false;
};
using RunStep = std::function<StepResult()>;
// Told the run's result once its last step has run (or it was stopped or cancelled).
using RunDone = std::function<void(bool ok)>;

// One step per loaded object of `type`, in table order, each `send`(index).
std::vector<RunStep> StepsForType(const HallTables &tables, DeviceType type,
                                  const std::function<bool(int16_t)> &send);

class UnitRunner final : public ::QObject
{
    Q_OBJECT
public:
    // `bus` and `run` must outlive the runner.
    UnitRunner(Bus &bus, RunState &run, ::QObject *parent = nullptr);
    UnitRunner(const UnitRunner &) = delete;
    UnitRunner &operator=(const UnitRunner &) = delete;

    // Starts `steps`: each runs from the event loop once the bus is free (Bus::RunWhenFree),
    // the first after the caller has returned; then `done` gets the result (true when
    // every step was ok; true for no steps). With `cancellable`, RunState::InitCancelled is
    // cleared now, and once it is set (the progress panel's Cancel) the run ends after the
    // step under way. False, nothing started and `done` never called, while another run is
    // under way.
    bool Start(std::vector<RunStep> steps, RunDone done, bool cancellable = false);

    bool Running() const { return m_running; }
    bool Cancellable() const { return m_running && m_cancellable; }

signals:
    // A run started (true) or ended (false): the windows disable and enable every control
    // that starts a bus exchange.
    void RunningChanged(bool running);

private:
    void PostNext();
    void RunNext();
    void Finish();

    Bus &m_bus;
    RunState &m_run;
    std::vector<RunStep> m_steps;
    RunDone m_done;
    std::size_t m_next = 0;
    bool m_ok = true;
    bool m_running = false;
    bool m_cancellable = false;
};

} // namespace hall
