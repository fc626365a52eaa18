// Runs the scan walk from the event loop while the queue is started: one step per event
// loop turn while units are due, then a single-shot timer for the earliest unit to come
// due. Nothing spins: an idle hall wakes only when a unit's 0.2 s spacing has passed.
// The start routine's main-loop pass takes over this role.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace hall {

struct QueueEngine;

class ScanDriver final : public ::QObject
{
    Q_OBJECT
public:
    // `engine` must outlive the driver.
    explicit ScanDriver(QueueEngine &engine, ::QObject *parent = nullptr);

    // Steps run from the event loop until the queue stops (RunState::QueueStarted clear)
    // or the program ends (Terminate), or Stop.
    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    void OnTimer();
    void OnWaitsEnded();
    void Arm(std::chrono::milliseconds delay);

    QueueEngine &m_engine;
    QTimer m_timer;
    bool m_running = false;
    bool m_servedInWalk = false;
    bool m_resumeAfterWait = false; // a step was skipped inside a wait
};

} // namespace hall
