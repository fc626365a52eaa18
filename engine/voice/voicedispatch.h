// Announcement dispatch: empties AnnounceRing and hands every call to the announcer that
// speaks it. A counter that uses the common announcer is announced by the transport
// VoiceMode names (the voice window message, or TCP to the client "local"); any other
// counter by its own named announcer over TCP. Each call is tried once; one that no
// announcer takes is logged and dropped.
#pragma once

#include "engine/qman/seams.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/voicelink.h"
#include "engine/shared/windowchannel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace hall {

struct HallTables;
class VoiceServer;

// The highest ticket number an announcement carries: four decimal digits.
inline constexpr int16_t kMaxAnnouncedTicket = 9999;

// The engine's announcement sink (QueueEngine::seams.announcer): the scan cycle and the
// network objects call DispatchAnnouncements after every unit they serve.
class VoiceDispatcher final : public AnnouncementSink
{
public:
    // `tables` and `server` must outlive the dispatcher. `messageWindow` is the title of
    // the announcer's message window (tests give their own).
    VoiceDispatcher(HallTables &tables, VoiceTransport mode, VoiceServer &server,
                    QString messageWindow = QString::fromLatin1(kVoiceMessageWindow));
    VoiceDispatcher(const VoiceDispatcher &) = delete;
    VoiceDispatcher &operator=(const VoiceDispatcher &) = delete;

    // Takes every call out of AnnounceRing and routes it; stops at an item without a
    // ticket (the empty ring, or a repeat call at a counter that has none).
    void DispatchAnnouncements() override;

    void AnnounceRemote(int16_t ticket, int16_t counterNo, const QByteArray &voicerName,
                        bool emergency);
    void AnnounceLocal(int16_t ticket, int16_t counterNo, bool emergency);
    // Tells the common announcer that the main program ends; named announcers are not told.
    // False when no announcer took it (none registered as "local", no message window).
    bool AnnounceClosing();

    // Posts the voice window message to the announcer's message window, when there is one.
    void PostVoiceMessage(int16_t command, int32_t argument);
    // Asks the window titled `title` (the announcer's main window, "Sonvik") to close.
    // False when there is no such window.
    bool KillVoiceProgram(const QString &title);

    VoiceTransport VoiceMode() const { return m_mode; }
    // The start routine settles the transport after the dispatcher exists (from the
    // announcer's version when voice.ini names none).
    void SetVoiceMode(VoiceTransport mode) { m_mode = mode; }

private:
    HallTables &m_tables;
    VoiceTransport m_mode;
    VoiceServer &m_server;
    QString m_messageWindow;
    WindowMessagePoster m_poster;
};

} // namespace hall
