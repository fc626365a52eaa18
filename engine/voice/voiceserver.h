// The main program's voice server: announcers connect over TCP, register under a name
// ("A"), and receive the calls meant for that name ("b") and the closing notice ("z"). An
// adapter: it keeps the 32 client slots and moves messages; which call goes to which name
// is the dispatch's decision (voicedispatch.h). A peer that lets more than kMaxLinkUnsent
// bytes wait unread, or leaves a message unfinished past kMaxLinkPending, is closed with
// one log line.
#pragma once

#include "engine/shared/clock.h"
#include "engine/shared/linkconnections.h"
#include "engine/shared/peerallowlist.h"
#include "engine/shared/peergate.h"
#include "engine/shared/voicelink.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class QTcpServer;

namespace hall {

// The box shown when a server of the main program cannot listen (another program holds
// its port): the voice server's and the client server's.
inline constexpr char kServerBusyText[] =
    "May be an instant of Sonvik is running, please stop Orvin then exit Sonvik and restart "
    "Orvin again.";

// One voice client slot. A slot that is not Registered counts as free.
struct VoiceClientSlot
{
    int16_t Socket = -1; // the connection's index (the slot's own) while registered
    int16_t Number = -1; // client number sent with the registration
    int16_t Type = 0;    // always 0 for voice clients
    int16_t QObjectIdx = -1;
    QByteArray Name; // as registered; empty when free
    bool Registered = false;
    bool Ready = false;
    QByteArray PeerAddress; // taken when the connection is accepted
};

// "b" + ticket (4 upper-case hex digits) + counter number (4 digits) + "P" for an
// emergency ticket or "N"; without the terminator. Negative numbers go out as their
// 16-bit pattern.
QByteArray VoiceAnnounceMessage(int16_t ticket, int16_t counterNo, bool emergency);

class VoiceServer : public ::QObject
{
    Q_OBJECT

public:
    // `port` 0 listens on any free port (tests); ServerPort() tells which. `clock` spaces
    // the refusal lines and must outlive the server.
    explicit VoiceServer(PeerAllowList allowed, uint16_t port = kVoiceServerPort,
                         const Clock &clock = DefaultClock(), ::QObject *parent = nullptr);
    ~VoiceServer() override;
    VoiceServer(const VoiceServer &) = delete;
    VoiceServer &operator=(const VoiceServer &) = delete;

    // Clears the slots and listens on every local address. False when the port cannot be
    // taken (ListenErrorText() says why); the program then runs without a voice server.
    bool NetInit();
    // Closes the listener; connections stay.
    void StopNet();
    // Closes every registered client's connection; the slots keep their contents.
    void CloseAllClients();

    // Sends the call to the client registered under `name` (any case). True when it was
    // handed to a connected socket.
    bool DispPatchVoice(int16_t ticket, int16_t counterNo, const QByteArray &name, bool emergency);
    // "z" to the client registered as "local", if any; false when none took it.
    bool InformVoiceClosing();

    // The lowest free slot 1..32, or -1 when all 32 are registered.
    int16_t DB() const;
    // A connection sits in the slot (registered or not).
    bool Loaded(int slot) const { return m_links.Loaded(slot); }
    // The first slot whose name equals `name` without regard to case; -1 for none or an
    // empty name.
    int16_t FindVoiceClient(const QByteArray &name) const;
    // Slot 1..32.
    const VoiceClientSlot &Client(int slot) const { return m_clients.at(slot); }

    bool IsListening() const;
    uint16_t ServerPort() const;
    // The machine's address and the port, as the window shows them ("10.0.0.2:1003").
    QString ServerText() const;
    QString ListenErrorText() const;

signals:
    // A slot was registered or freed.
    void ClientsChanged();

private:
    void OnNewConnection();
    // Slot for a new connection: one with no connection at all, else one whose connection
    // never registered (that connection is closed); -1 when all 32 are registered.
    int16_t TakeSlotForConnection();
    void OnReadyRead(int slot);
    void OnDisconnected(int slot);
    // A peer that does not read what it is sent (LinkConnections::Overrun): closed, logged.
    void OnOverrun(int slot);
    // Closes the announcer's connection for a fault of its data, logged with `why`.
    void CloseForDataError(int slot, const QByteArray &why);
    void HandleRegistration(int slot, const QByteArray &message);
    bool RegisterVoiceClient(int slot, int16_t number, const QByteArray &name);
    void UnregisterVoiceClient(int slot);
    void DropVoiceClientByName(int socket, const QByteArray &name);
    bool VoiceClientNameExists(const QByteArray &name) const;
    bool SendVoiceMessage(int slot, const QByteArray &text);

    PeerGate m_gate;
    uint16_t m_port;
    QTcpServer *m_listener = nullptr;
    // Index 0 stands for the listener and is never used; slots are 1..32.
    std::array<VoiceClientSlot, kVoiceClientSlots + 1> m_clients;
    LinkConnections m_links;
};

} // namespace hall
