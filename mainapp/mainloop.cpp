// The main loop's pass and Timer1.
#include "mainapp/mainloop.h"

#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/qman/engine.h"
#include "engine/qman/powerup.h"
#include "engine/qman/scancycle.h"
#include "engine/qman/schedule.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/wait.h"
#include "mainapp/clientserver.h"

#include <algorithm>

namespace hall {

namespace {

// A pass found the bus held by a sequence between its steps: look again this soon.
constexpr std::chrono::milliseconds kBusyRetry{50};
// Timer1's period; MaxSilentTime and WakeupTime are counted in these ticks, so in seconds.
constexpr std::chrono::milliseconds kTimer1Interval{1000};

} // namespace

void UpdateDayFlag(QueueEngine &e)
{
    // Polling stops after 23:59:00: at 23:59:30 (86370 s) the flag is false. Only passes with
    // RunOverNight on call this.
    e.run.DayFlag = e.SecondsOfDay() <= kLastPollSecond;
}

bool ScheduledExitDue(const QueueEngine &e)
{
    // Strictly later: at ScheduleEnd itself the program still runs.
    return e.SecondsOfDay() > e.options.ScheduleEnd;
}

MainLoop::MainLoop(QueueEngine &engine, MainLoopParts parts, ::QObject *parent)
    : ::QObject(parent), m_engine(engine), m_parts(std::move(parts))
{
    // Each pass arms the next one itself, so at most one pass is pending.
    m_passTimer.setSingleShot(true);
    m_passTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_passTimer, &QTimer::timeout, this, &MainLoop::Pass);
    // Resumes a pass that was deferred because it came inside a wait.
    connect(&Waits(), &WaitNotices::OutermostWaitEnded, this, &MainLoop::OnWaitsEnded);
    m_timer1.setInterval(kTimer1Interval);
    connect(&m_timer1, &QTimer::timeout, this, &MainLoop::Timer1Tick);
}

void MainLoop::Start()
{
    m_running = true;
    Arm(std::chrono::milliseconds{0});
}

void MainLoop::Stop()
{
    m_running = false;
    m_resumeAfterWait = false;
    m_passTimer.stop();
}

void MainLoop::Wake()
{
    // While a deferred pass waits for the outermost wait to end, arming now would only fire inside
    // the wait and be deferred again.
    if (m_running && !m_resumeAfterWait)
        Arm(std::chrono::milliseconds{0});
}

void MainLoop::Arm(std::chrono::milliseconds delay)
{
    // QTimer::start restarts a running timer, so a Wake replaces a pending one-second sleep with
    // an immediate pass.
    m_passTimer.start(delay);
}

void MainLoop::OnWaitsEnded()
{
    if (m_running && m_resumeAfterWait) {
        m_resumeAfterWait = false;
        Arm(std::chrono::milliseconds{0});
    }
}

bool MainLoop::PassAllowed() const
{
    // Timers fire inside every wait: a pass started there would wait inside a wait.
    return WaitDepth() == 0 && !m_engine.run.EngineBusy && !m_engine.bus.BusInUse();
}

void MainLoop::Pass()
{
    if (!m_running)
        return;
    RunState &run = m_engine.run;
    if (run.Terminate) {
        Stop();
        emit Ended();
        return;
    }
    if (!PassAllowed()) {
        // Inside a wait no retry is armed: OnWaitsEnded runs the pass. A busy engine or bus is
        // looked at again after 50 ms.
        if (WaitDepth() > 0)
            m_resumeAfterWait = true;
        else
            Arm(kBusyRetry);
        return;
    }
    const SystemOptions &options = m_engine.options;
    bool served = false;
    if (run.QueueStarted && run.DayFlag) {
        if (m_parts.clients) {
            EngineBusyScope busy(run);
            m_parts.clients->QManagingN();
        }
        // The networked objects may have stopped the queue or asked for the end.
        if (run.QueueStarted && !run.Terminate) {
            const ScanStep step = ScanCycle(m_engine);
            if (step == ScanStep::Served) {
                m_servedInWalk = true;
                served = true;
            } else if (step == ScanStep::WalkEnded && m_servedInWalk) {
                // A walk that served units is followed at once by another.
                m_servedInWalk = false;
                // Either case makes the next pass run at once; the flag keeps only one extra walk
                // after the serving one.
                served = true;
            }
        }
        EngineBusyScope busy(run);
        CheckSchedule(m_engine);
        // SilentSeconds grows by one per Timer1 tick: with MaxSilentTime 30 the port reopens on
        // the 31st silent second, and ReopenPort sets the count back to zero.
        if (!run.Terminate && options.MaxSilentTime > 0 &&
            run.SilentSeconds > options.MaxSilentTime)
            ReopenPort();
    }
    // The daily power-off has closed the database and the windows: the pass ends here.
    if (run.Terminate) {
        Stop();
        emit Ended();
        return;
    }
    {
        EngineBusyScope busy(run);
        if (run.RenewTick) {
            // Cleared before the check, so one tick runs one renew check even if the check fails.
            run.RenewTick = false;
            if (options.ResetNew && m_parts.corsys)
                CheckRenew(m_engine, *m_parts.corsys, false, m_parts.initQObjects);
        }
        if (options.RunOverNight)
            UpdateDayFlag(m_engine);
        if (options.Schedule)
            CheckScheduledExit();
    }
    if (run.Terminate) {
        Stop();
        emit Ended();
        return;
    }
    if (m_running)
        Arm(NextPassDelay(served));
}

std::chrono::milliseconds MainLoop::NextPassDelay(bool served) const
{
    using std::chrono::milliseconds;
    if (served)
        return milliseconds{0};
    milliseconds delay = kLongestPassInterval;
    const RunState &run = m_engine.run;
    if (run.QueueStarted && run.DayFlag) {
        // The sleep ends at the earliest due time: with a unit due in 300 ms and the network in
        // 120 ms, the delay is 120 ms.
        delay = std::min(delay, TimeUntilNextDue(m_engine));
        if (m_parts.clients) {
            if (const auto network = m_parts.clients->TimeUntilNetworkDue())
                delay = std::min(delay, *network);
        }
    }
    // An overdue time can be negative; it becomes an immediate pass.
    return std::max(delay, milliseconds{0});
}

void MainLoop::ReopenPort()
{
    if (m_parts.port)
        m_parts.port->ReopenPort();
    m_engine.run.SilentSeconds = 0;
}

void MainLoop::CheckScheduledExit()
{
    if (!ScheduledExitDue(m_engine))
        return;
    AddLog("Exit Orvin by schedule on " + FormatGeneralDate(m_engine.clock.Now()));
    if (m_parts.shutdown)
        m_parts.shutdown();
    else
        m_engine.run.Terminate = true;
}

void MainLoop::Timer1Tick()
{
    QueueEngine &e = m_engine;
    if (e.options.MaxSilentTime > 0)
        ++e.run.SilentSeconds;
    // The activity count falls by one per second and stops at zero.
    if (e.bus.BusActivityCount() > 0)
        e.bus.SetBusActivityCount(e.bus.BusActivityCount() - 1);
    // The counter must pass WakeupTime: with WakeupTime 10 the offline units are woken every 11
    // ticks.
    if (++m_wakeCounter > e.options.WakeupTime) {
        m_wakeCounter = 0;
        if (e.options.ActiveClients)
            ActivateAllQObjects(e);
    }
    // The key delays, the hubs' status delays and the date broadcast's countdown.
    TickQObjectTimers(e);
    // Counting down from 15, the countdown drops below zero on the 16th tick, so RenewTick is
    // raised every kRenewTickPeriod ticks.
    if (--m_renewCountdown < 0) {
        m_renewCountdown = kRenewTickPeriod - 1;
        e.run.RenewTick = true;
        Wake();
    }
    emit Timer1Ticked();
}

void MainLoop::SetTimer1Running(bool running)
{
    // An active timer is left alone: restarting it would shift the phase of the one-second tick.
    if (running && !m_timer1.isActive())
        m_timer1.start();
    else if (!running)
        m_timer1.stop();
}

} // namespace hall
