// The announcer's one-second scheduler: every tick it starts speaking the queued calls when
// nothing plays, plays the notice sounds every ExSoundTime free ticks inside the morning and
// afternoon windows, and ends the program when a quit was asked for. Sounds play
// asynchronously, so a tick comes while a call plays; PlayBusy keeps calls and notices
// from overlapping.
#pragma once

#include "announcer/callqueue.h"
#include "announcer/voicesettings.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace hall {

class Clock;
class PlaybackRunner;

inline constexpr std::chrono::milliseconds kSchedulerTick{1000};

class CallScheduler : public ::QObject
{
    Q_OBJECT

public:
    // Everything given must outlive the scheduler. The settings are read at every use, so
    // a change applies from the next call on.
    CallScheduler(const VoiceSettings &settings, clsQueue &queue, PlaybackRunner &runner,
                  const Clock &clock, ::QObject *parent = nullptr);

    // Starts the tick (Timer2); NoticeCounter starts at 0.
    void Start();
    // One tick: the calls, the notice check, a pending quit.
    void Tick();
    // On while a run of calls or a notice pass plays.
    bool PlayBusy() const { return m_run != Run::None; }
    int NoticeCounter() const { return m_noticeCounter; }
    // The quit of the window message: carried out at the next tick.
    void RequestExit() { m_exitRequested = true; }

signals:
    // A tick found a quit request: the program ends now.
    void ExitRequested();

private:
    enum class Run { None, Calls, Batch, Notice };

    void ProcessQueue();
    void PlayNextCall();
    void OnRunnerDone();
    bool InNoticeWindow() const;

    const VoiceSettings &m_settings;
    clsQueue &m_queue;
    PlaybackRunner &m_runner;
    const Clock &m_clock;
    QTimer m_timer;
    Run m_run = Run::None;
    int m_noticeCounter = 0;
    bool m_exitRequested = false;
};

} // namespace hall
