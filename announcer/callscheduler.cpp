// The scheduler tick: calls, notices, quit.
#include "announcer/callscheduler.h"

#include "announcer/callcomposer.h"
#include "announcer/playback.h"
#include "engine/shared/clock.h"
#include "engine/shared/convert.h"

#include <cmath>

namespace hall {
namespace {

// The Custom voice speaks up to this many calls in one batch when Shortvoice is on.
constexpr int kShortVoiceBatch = 5;
constexpr qsizetype kCodeHalf = 4; // an AnnounceCode: 4 digits ticket, 4 digits counter

// Strictly between the two times; a text that is no time of day makes no window.
bool Between(int now, const QByteArray &start, const QByteArray &end)
{
    int from = 0;
    int to = 0;
    return ParseTimeOfDay(start, from) && ParseTimeOfDay(end, to) && from < now && now < to;
}

} // namespace

CallScheduler::CallScheduler(const VoiceSettings &settings, clsQueue &queue, PlaybackRunner &runner,
                             const Clock &clock, ::QObject *parent)
    : ::QObject(parent), m_settings(settings), m_queue(queue), m_runner(runner), m_clock(clock)
{
    m_timer.setInterval(kSchedulerTick);
    connect(&m_timer, &QTimer::timeout, this, &CallScheduler::Tick);
    connect(&m_runner, &PlaybackRunner::Done, this, &CallScheduler::OnRunnerDone);
}

void CallScheduler::Start()
{
    m_noticeCounter = 0;
    m_timer.start();
}

void CallScheduler::Tick()
{
    ProcessQueue();

    if (m_settings.ExSoundTime > 0) {
        if (m_noticeCounter < m_settings.ExSoundTime || PlayBusy()) {
            ++m_noticeCounter;
        } else {
            m_noticeCounter = 0;
            if (InNoticeWindow()) {
                m_run = Run::Notice;
                m_runner.Play(NoticeSounds(m_settings));
            }
        }
    }

    if (m_exitRequested)
        emit ExitRequested();
}

void CallScheduler::ProcessQueue()
{
    if (PlayBusy())
        return;
    if (m_settings.VoiceType != kCustomVoice) {
        PlayNextCall();
        return;
    }
    // The Custom voice speaks a batch: one chime, then each language says every call.
    int n = m_settings.Shortvoice ? kShortVoiceBatch : 1;
    QByteArray tickets;
    QByteArray counters;
    while (!m_queue.IsEmpty() && n >= 1) {
        const QByteArray code = m_queue.FrontAndDequeue()->Data2;
        tickets += code.left(kCodeHalf);
        counters += code.mid(kCodeHalf, kCodeHalf);
        --n;
    }
    if (tickets.isEmpty())
        return;
    m_run = Run::Batch;
    m_runner.Play(ComposeCall(m_settings, tickets, counters));
}

// A built-in voice speaks the calls one by one, also those that come while it speaks.
void CallScheduler::PlayNextCall()
{
    const std::optional<clsQElem> call = m_queue.FrontAndDequeue();
    if (!call) {
        m_run = Run::None;
        return;
    }
    m_run = Run::Calls;
    m_runner.Play(ComposeCall(m_settings, call->Data2.left(kCodeHalf),
                              call->Data2.mid(kCodeHalf, kCodeHalf)));
}

void CallScheduler::OnRunnerDone()
{
    if (m_run == Run::Calls)
        PlayNextCall();
    else
        m_run = Run::None;
}

bool CallScheduler::InNoticeWindow() const
{
    const int now = static_cast<int>(std::floor(m_clock.SecondsOfDay()));
    return Between(now, m_settings.AMstart, m_settings.AMend) ||
           Between(now, m_settings.PMstart, m_settings.PMend);
}

} // namespace hall
