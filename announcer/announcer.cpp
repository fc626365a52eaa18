// The announcer's parts, wired together.
#include "announcer/announcer.h"

#include "announcer/audioplayer.h"
#include "announcer/callscheduler.h"
#include "announcer/playback.h"
#include "announcer/voicelinkclient.h"
#include "engine/shared/windowchannel.h"

namespace hall {

QByteArray AnnounceCodeFromLParam(int32_t lParam)
{
    // An lParam of 0x1A gives "1a", which is upper-cased to "1A" and padded to "0000001A". An
    // lParam of −1 becomes "FFFFFFFF" through the unsigned cast.
    return QByteArray::number(static_cast<uint32_t>(lParam), 16).toUpper().rightJustified(8, '0');
}

// m_settings and m_runner are declared before m_scheduler, so both exist when the scheduler is
// built from them. The link is given the same queue that window messages feed.
Announcer::Announcer(VoiceSettings settings, AudioPlayer &player, const Clock &clock,
                     QString messageWindow, ::QObject *parent)
    : ::QObject(parent), m_settings(std::move(settings)),
      m_messageWindowTitle(std::move(messageWindow)),
      m_runner(std::make_unique<PlaybackRunner>(player)),
      m_scheduler(std::make_unique<CallScheduler>(m_settings, m_queue, *m_runner, clock)),
      m_link(std::make_unique<VoiceLinkClient>(m_queue))
{
    connect(m_link.get(), &VoiceLinkClient::NetStatusChanged, this, &Announcer::SetNetStatus);
    connect(m_link.get(), &VoiceLinkClient::QuitReceived, this, &Announcer::ExitApp);
    connect(m_scheduler.get(), &CallScheduler::ExitRequested, this, &Announcer::ExitApp);
    m_reconnect.setInterval(kReconnectInterval);
    connect(&m_reconnect, &QTimer::timeout, this, &Announcer::OnReconnectTick);
}

Announcer::~Announcer() = default;

void Announcer::Start()
{
    if (!NetworkMode()) {
        m_messageWindow = new WindowChannel(this);
        connect(m_messageWindow, &WindowChannel::MessageReceived, this,
                &Announcer::OnWindowMessage);
        // A failed Listen is only reported: the status still reads "Win Message." and the
        // scheduler still starts.
        if (m_messageWindow->Listen(m_messageWindowTitle) != WindowChannel::ListenResult::Listening)
            ReportProblem("cannot open the message window " + m_messageWindowTitle.toUtf8() + ": " +
                          m_messageWindow->ErrorText().toUtf8());
        SetNetStatus(QStringLiteral("Win Message."));
    }
    m_scheduler->Start();
    // The reconnect tick runs in both modes; OnReconnectTick checks the mode again on each tick.
    m_reconnect.start();
    if (NetworkMode())
        ConnectToServer();
}

void Announcer::ConnectToServer()
{
    if (NetworkMode())
        m_link->Connect(m_settings.Server, m_settings.Port, 0, m_settings.Name);
}

void Announcer::ExitApp()
{
    // The link's quit, the scheduler's exit request and the main window can all call this, and the
    // flag lets ExitNow fire only once.
    if (m_exiting)
        return;
    m_exiting = true;
    m_reconnect.stop();
    // The runner is stopped before the end of the program is signalled.
    m_runner->Stop();
    emit ExitNow();
}

void Announcer::SetNetStatus(const QString &text)
{
    m_netStatus = text;
    emit NetStatusChanged(text);
}

void Announcer::OnWindowMessage(int32_t wParam, int32_t lParam)
{
    // Any other wParam is ignored. A quit goes through the scheduler, whose ExitRequested is wired
    // to ExitApp in the constructor.
    if (wParam == kVoiceCmdAnnounce)
        m_queue.Enqueue({0, 0, 0, AnnounceCodeFromLParam(lParam)});
    else if (wParam == kVoiceCmdQuit)
        m_scheduler->RequestExit();
}

void Announcer::OnReconnectTick()
{
    if (NetworkMode() && !m_link->IsConnected())
        ConnectToServer();
}

} // namespace hall
