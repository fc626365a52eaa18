// The announcer without its windows: the settings, the call queue, the link to the main
// program (TCP, or the message window in message mode), the scheduler and the playback.
// The main window shows its status and ends the program when it asks to.
#pragma once

#include "announcer/callqueue.h"
#include "announcer/voicesettings.h"
#include "engine/shared/voicelink.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>

namespace hall {

class AudioPlayer;
class CallScheduler;
class Clock;
class PlaybackRunner;
class VoiceLinkClient;
class WindowChannel;

// How often a network announcer that is not connected tries again (Timer1).
inline constexpr std::chrono::milliseconds kReconnectInterval{30000};

// The AnnounceCode of the window message's lParam: its 32 bits as 8 upper-case hex digits.
QByteArray AnnounceCodeFromLParam(int32_t lParam);

class Announcer : public ::QObject
{
    Q_OBJECT

public:
    // `player` and `clock` must outlive the announcer. `messageWindow` is the title of the
    // message window (tests give their own).
    Announcer(VoiceSettings settings, AudioPlayer &player, const Clock &clock,
              QString messageWindow = QString::fromLatin1(kVoiceMessageWindow),
              ::QObject *parent = nullptr);
    ~Announcer() override;
    Announcer(const Announcer &) = delete;
    Announcer &operator=(const Announcer &) = delete;

    // The start: the message window in message mode, the scheduler tick and the reconnect
    // tick, and in network mode the first connection (a failure is left to the reconnect
    // tick).
    void Start();
    // "&Connect to Server": in network mode connect now, whatever the link's state.
    void ConnectToServer();
    // Ends the program (ExitNow): the main window's close, "&Exit", "z".
    void ExitApp();

    VoiceSettings &Settings() { return m_settings; }
    clsQueue &CallQueue() { return m_queue; }
    CallScheduler &Scheduler() { return *m_scheduler; }
    VoiceLinkClient &Link() { return *m_link; }
    const QString &NetStatus() const { return m_netStatus; }

signals:
    void NetStatusChanged(const QString &text);
    // The program ends now, with exit code 0.
    void ExitNow();

private:
    void SetNetStatus(const QString &text);
    void OnWindowMessage(int32_t wParam, int32_t lParam);
    void OnReconnectTick();
    bool NetworkMode() const { return m_settings.OrvType == VoiceTransport::Network; }

    VoiceSettings m_settings;
    clsQueue m_queue;
    QString m_messageWindowTitle;
    std::unique_ptr<PlaybackRunner> m_runner;
    std::unique_ptr<CallScheduler> m_scheduler;
    std::unique_ptr<VoiceLinkClient> m_link;
    WindowChannel *m_messageWindow = nullptr;
    QTimer m_reconnect;
    QString m_netStatus;
    bool m_exiting = false;
};

} // namespace hall
