// Routing of AnnounceRing's calls to the announcers.
#include "engine/voice/voicedispatch.h"

#include "engine/queue/halltables.h"
#include "engine/shared/logwriter.h"
#include "engine/voice/voiceserver.h"

namespace hall {

VoiceDispatcher::VoiceDispatcher(HallTables &tables, VoiceTransport mode, VoiceServer &server,
                                 QString messageWindow)
    : m_tables(tables), m_mode(mode), m_server(server), m_messageWindow(std::move(messageWindow))
{
}

void VoiceDispatcher::DispatchAnnouncements()
{
    for (;;) {
        const TicketItem item = RingDequeue(m_tables.AnnounceRing);
        // An item whose ticket number is zero or below ends the loop at once, so any items queued
        // behind it stay in the ring until the next call.
        if (item.TicketNo <= 0)
            return;
        const int16_t k = item.SvcIdx;
        // The index is checked against QObjectCount before QObjects is indexed; a bad item is
        // logged and skipped, and the loop goes on with the next one.
        if (k < 0 || k >= m_tables.QObjectCount) {
            AddLog("Announcement. Invalid Counter Index!", LogStyle::Error);
            continue;
        }
        const hall::QObject &counter = m_tables.QObjects[k];
        // A muted counter drops its call without a log line, before the ticket check, so an
        // out-of-range ticket at a muted counter is never reported.
        if (counter.Mute != 0)
            continue;
        if (item.TicketNo > kMaxAnnouncedTicket) {
            AddLog("Announcement. Invalid Ticket!", LogStyle::Error);
            continue;
        }
        // A counter without d_VoiceLocal goes to the announcer named by d_VoicerId over TCP; the
        // rest go by the dispatcher's transport.
        if (!counter.d_VoiceLocal)
            AnnounceRemote(item.TicketNo, counter.d_Number, counter.d_VoicerId, item.Emergency);
        else
            AnnounceLocal(item.TicketNo, counter.d_Number, item.Emergency);
    }
}

void VoiceDispatcher::AnnounceRemote(int16_t ticket, int16_t counterNo,
                                     const QByteArray &voicerName, bool emergency)
{
    if (!m_server.DispPatchVoice(ticket, counterNo, voicerName, emergency))
        AddLog("Announcement:" + voicerName + " Dispatch Error!", LogStyle::Error);
}

void VoiceDispatcher::AnnounceLocal(int16_t ticket, int16_t counterNo, bool emergency)
{
    switch (m_mode) {
    case VoiceTransport::WindowMessage:
        // The ticket range of the dispatch keeps the product positive in 32 bits.
        PostVoiceMessage(kVoiceCmdAnnounce, int32_t{ticket} * 65536 + counterNo);
        break;
    case VoiceTransport::Network:
        if (!m_server.DispPatchVoice(ticket, counterNo, kLocalVoicerName, emergency))
            AddLog(QByteArray("Announcement:") + kLocalVoicerName + " Dispatch Error!",
                   LogStyle::Error);
        break;
    // The transport is not settled yet: the call is dropped without a log line.
    case VoiceTransport::Undecided:
        break;
    }
}

bool VoiceDispatcher::AnnounceClosing()
{
    switch (m_mode) {
    case VoiceTransport::WindowMessage:
        return m_poster.PostWindowMessage(m_messageWindow, {kVoiceCmdQuit, 0});
    case VoiceTransport::Network:
        return m_server.InformVoiceClosing();
    case VoiceTransport::Undecided:
        break;
    }
    // Reached only for Undecided, where no announcer is told.
    return false;
}

void VoiceDispatcher::PostVoiceMessage(int16_t command, int32_t argument)
{
    // No announcer window: the message is lost, and nothing is reported.
    m_poster.PostWindowMessage(m_messageWindow, {command, argument});
}

bool VoiceDispatcher::KillVoiceProgram(const QString &title)
{
    // The poster is given a callback that writes the "Kill Sonvik fail" log line; the result is
    // the poster's own.
    return m_poster.PostWindowMessage(title, {kWindowCloseRequest, 0},
                                      [] { AddLog("Kill Sonvik fail"); });
}

} // namespace hall
