// The main program's heartbeat, driven by the event loop: each pass serves the networked
// objects and one step of the bus scan while the queue runs, checks the printing schedule,
// reopens a silent port, runs the renew check when its tick came, keeps the day flag and
// ends the program at the run schedule's end. A pass never runs inside a wait, while the
// bus is in use or while another engine step runs; between passes the program sleeps
// until the next unit or networked object is due (at most a second).
//
// And Timer1, the one-second housekeeping tick the main window hosts: the silence count,
// the bus activity count, the wake-up of offline units, the per-object timers and the
// renew tick. It runs while the bus port is connected; tests call Timer1Tick per fake
// second.
#pragma once

#include "engine/qman/renew.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace hall {

class BusPort;
class ClientServer;
class IniFile;
struct QueueEngine;

// The last second of the day on which the units are polled with RunOverNight on
// (23:59:00).
inline constexpr float kLastPollSecond = 86340.0f;
// Timer1 raises RenewTick every this many ticks.
inline constexpr int kRenewTickPeriod = 16;
// The longest sleep between two passes: the day flag and the run schedule are checked
// at least this often.
inline constexpr std::chrono::milliseconds kLongestPassInterval{1000};

// DayFlag := polling is allowed at the present second of the day.
void UpdateDayFlag(QueueEngine &e);
// True when the run schedule's end time has passed.
bool ScheduledExitDue(const QueueEngine &e);

// What a pass needs besides the engine. `clients`, `port` and the callables may be empty:
// then that part is skipped.
struct MainLoopParts
{
    const IniFile *corsys = nullptr; // for the renew check
    ClientServer *clients = nullptr; // the networked objects
    BusPort *port = nullptr;         // the silence reopen
    InitQObjectsFn initQObjects;     // the renew's initialisation of the units
    std::function<void()> shutdown;  // the run schedule's end
};

class MainLoop final : public ::QObject
{
    Q_OBJECT

public:
    // `engine` and what `parts` points to must outlive the loop.
    MainLoop(QueueEngine &engine, MainLoopParts parts, ::QObject *parent = nullptr);

    // Passes run from the event loop until the program ends (Terminate) or Stop.
    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }
    // Runs a pass soon: something a pass looks at changed (the queue started, a tick).
    void Wake();
    // One pass now, as the event loop runs it (a pass not allowed now is deferred).
    void Pass();

    // The housekeeping tick.
    void Timer1Tick();
    // Timer1 runs while the bus port is connected.
    void SetTimer1Running(bool running);
    bool Timer1Running() const { return m_timer1.isActive(); }
    int RenewCountdown() const { return m_renewCountdown; }

signals:
    // After every Timer1 tick: the window's own share of the tick.
    void Timer1Ticked();
    // A pass found the program ending; no pass runs after it.
    void Ended();

private:
    bool PassAllowed() const;
    void OnWaitsEnded();
    void Arm(std::chrono::milliseconds delay);
    std::chrono::milliseconds NextPassDelay(bool served) const;
    void ReopenPort();
    void CheckScheduledExit();

    QueueEngine &m_engine;
    MainLoopParts m_parts;
    QTimer m_passTimer;
    QTimer m_timer1;
    bool m_running = false;
    bool m_resumeAfterWait = false;
    bool m_servedInWalk = false;
    int m_wakeCounter = 0;
    int m_renewCountdown = kRenewTickPeriod - 1;
};

} // namespace hall
