// The voice server: listener, client slots, registration and the messages it sends.
#include "engine/voice/voiceserver.h"

#include "engine/queue/waitingcounts.h"
#include "engine/shared/convert.h"
#include "engine/shared/linkmessages.h"
#include "engine/shared/logwriter.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

namespace hall {
namespace {

constexpr int kNumberDigits = 4; // ticket and counter number of a "b" message

QByteArray SlotText(int slot, const VoiceClientSlot &client)
{
    return "Index=" + QByteArray::number(slot) + ",Name=" + client.Name;
}

} // namespace

// Ticket 26 at counter 3, emergency, gives "b" + "001A" + "0003" + "P"; ticket -1 would give
// "FFFF".
QByteArray VoiceAnnounceMessage(int16_t ticket, int16_t counterNo, bool emergency)
{
    // Four digits of the 16-bit pattern each: a negative number goes out as its pattern.
    return kVoiceAnnounce + LastHexDigits(static_cast<uint16_t>(ticket), kNumberDigits) +
           LastHexDigits(static_cast<uint16_t>(counterNo), kNumberDigits) + (emergency ? 'P' : 'N');
}

VoiceServer::VoiceServer(PeerAllowList allowed, uint16_t port, const Clock &clock,
                         ::QObject *parent)
    : ::QObject(parent), m_gate(std::move(allowed), "Voice client refused", clock), m_port(port)
{
    // The listener is a child of the server, so Qt deletes it with the server; m_links reports
    // each event with the slot number it happened on.
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &VoiceServer::OnNewConnection);
    connect(&m_links, &LinkConnections::Arrived, this, &VoiceServer::OnReadyRead);
    connect(&m_links, &LinkConnections::Closed, this, &VoiceServer::OnDisconnected);
    connect(&m_links, &LinkConnections::Overrun, this, &VoiceServer::OnOverrun);
}

VoiceServer::~VoiceServer() = default;

bool VoiceServer::NetInit()
{
    // Slots are reset even when already listening, so a second call clears registrations but
    // leaves the connections loaded; only slots that were registered emit ClientsChanged.
    for (int i = 1; i <= kVoiceClientSlots; ++i)
        UnregisterVoiceClient(i);
    if (m_listener->isListening())
        return true;
    return m_listener->listen(QHostAddress::Any, m_port);
}

void VoiceServer::StopNet()
{
    m_listener->close();
}

void VoiceServer::CloseAllClients()
{
    AddLog("Close all clients:");
    // Only registered slots are closed; a connection that never registered stays open. Socket
    // equals the slot number while registered.
    for (int i = 1; i <= kVoiceClientSlots; ++i) {
        const VoiceClientSlot &client = m_clients[i];
        if (!client.Registered)
            continue;
        AddLog("UnLoadVoice: Index=" + QByteArray::number(client.Socket) + ",Name=" + client.Name);
        m_links.Unload(i);
    }
}

bool VoiceServer::DispPatchVoice(int16_t ticket, int16_t counterNo, const QByteArray &name,
                                 bool emergency)
{
    // An unknown name fails here without anything being sent.
    const int16_t slot = FindVoiceClient(name);
    if (slot == -1)
        return false;
    return SendVoiceMessage(slot, VoiceAnnounceMessage(ticket, counterNo, emergency));
}

bool VoiceServer::InformVoiceClosing()
{
    const int16_t slot = FindVoiceClient(kLocalVoicerName);
    // With no "local" client nothing is sent and the result is false.
    return slot != -1 && SendVoiceMessage(slot, QByteArray(1, kVoiceClosing));
}

int16_t VoiceServer::DB() const
{
    // Whether a connection is loaded in the slot is not looked at here, only the registration.
    for (int i = 1; i <= kVoiceClientSlots; ++i) {
        if (!m_clients[i].Registered)
            return static_cast<int16_t>(i);
    }
    return -1;
}

int16_t VoiceServer::FindVoiceClient(const QByteArray &name) const
{
    // Free slots have empty names, so without this an empty name would match the first free slot.
    if (name.isEmpty())
        return -1;
    const QByteArray wanted = name.toLower();
    for (int i = 1; i <= kVoiceClientSlots; ++i) {
        // Names are compared lower-cased, and the first matching slot wins.
        if (m_clients[i].Name.toLower() == wanted)
            return static_cast<int16_t>(i);
    }
    return -1;
}

bool VoiceServer::IsListening() const
{
    return m_listener->isListening();
}

uint16_t VoiceServer::ServerPort() const
{
    return m_listener->serverPort();
}

QString VoiceServer::ServerText() const
{
    // The listener takes every address; show the one the machine is known by.
    QString address = QStringLiteral("127.0.0.1");
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            address = a.toString();
            break;
        }
    }
    return address + QLatin1Char(':') + QString::number(ServerPort());
}

QString VoiceServer::ListenErrorText() const
{
    return m_listener->errorString();
}

void VoiceServer::OnNewConnection()
{
    // Every pending connection is taken in one signal, so several arriving together are all
    // handled.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        if (m_gate.Refuse(socket))
            continue;
        const int16_t n = TakeSlotForConnection();
        if (n == -1) {
            // 32 clients are registered: the 33rd is not taken.
            DropConnection(socket);
            continue;
        }
        // The address is stored before the link is loaded, so every later log line for this slot
        // can name it.
        m_clients[n].PeerAddress = PeerAddressText(socket->peerAddress());
        m_links.Take(n, socket);
    }
}

int16_t VoiceServer::TakeSlotForConnection()
{
    // A free slot first: an unregistered connection may have its registration on the
    // wire, and two announcers starting together must not knock each other out.
    for (int i = 1; i <= kVoiceClientSlots; ++i) {
        if (!m_clients[i].Registered && !m_links.Loaded(i))
            return static_cast<int16_t>(i);
    }
    // Second pass: every slot is occupied, so the lowest unregistered one gives up its connection.
    // With slots 1 to 31 registered and 32 holding a connection that never registered, slot 32 is
    // closed and reused.
    for (int i = 1; i <= kVoiceClientSlots; ++i) {
        if (m_clients[i].Registered)
            continue;
        AddLog("Voice connection that never registered closed for a new one: Index=" +
                   QByteArray::number(i) + ",Address=" + m_clients[i].PeerAddress,
               LogStyle::Information);
        m_links.Unload(i);
        UnregisterVoiceClient(i);
        return static_cast<int16_t>(i);
    }
    return -1;
}

void VoiceServer::OnReadyRead(int slot)
{
    // The serial tells whether the slot still holds the same connection after each message, since
    // registration can close connections.
    const quint64 connection = m_links.Serial(slot);
    for (const QByteArray &message : m_links.ReadMessages(slot)) {
        // Only registrations come from clients; anything else is dropped unanswered.
        if (message.startsWith(kVoiceRegister))
            HandleRegistration(slot, message);
        // Checked after every message: the rest of this batch belonged to a connection that is
        // gone or about to be closed.
        if (m_links.Serial(slot) != connection || m_links.Overran(slot))
            return; // closed while handling, or to be closed
    }
    // Looked at only after the whole messages are handled: what stays pending is a message not yet
    // finished.
    if (m_links.PendingSize(slot) > kMaxLinkPending) {
        CloseForDataError(slot, "unfinished message over " + QByteArray::number(kMaxLinkPending) +
                                    " bytes");
    }
}

void VoiceServer::HandleRegistration(int slot, const QByteArray &message)
{
    // Layout: the letter, two hex digits of client number, then the name; "A05local" registers
    // number 5 as "local".
    const auto number = static_cast<int16_t>(LeadingHex(message.mid(1, 2)));
    const QByteArray name = message.mid(3);
    // The name is compared byte for byte; an earlier registration under it is cleared, and its
    // connection closed when it is another one, before this slot takes the name.
    if (VoiceClientNameExists(name))
        DropVoiceClientByName(slot, name);
    RegisterVoiceClient(slot, number, name);
    AddLog("Voice client registered: " + SlotText(slot, m_clients[slot]) +
               ",Address=" + m_clients[slot].PeerAddress,
           LogStyle::Information);
    // The reply echoes the name as stored, after the registered prefix.
    SendVoiceMessage(slot, kVoiceRegistered + m_clients[slot].Name);
}

void VoiceServer::OnOverrun(int slot)
{
    CloseForDataError(slot, "messages waiting to be sent over " +
                                QByteArray::number(kMaxLinkUnsent) + " bytes");
}

void VoiceServer::CloseForDataError(int slot, const QByteArray &why)
{
    AddLog("Winsock Voice Data Err, " + why + ", connection closed: Index=" +
               QByteArray::number(slot) + ",Address=" + m_clients[slot].PeerAddress,
           LogStyle::Error);
    // The connection is unloaded before the slot is cleared, so no later event for it finds a
    // registered slot.
    m_links.Unload(slot);
    UnregisterVoiceClient(slot);
}

void VoiceServer::OnDisconnected(int slot)
{
    m_links.Unload(slot);
    UnregisterVoiceClient(slot);
}

bool VoiceServer::RegisterVoiceClient(int slot, int16_t number, const QByteArray &name)
{
    VoiceClientSlot &client = m_clients[slot];
    client.Number = number;
    // Socket records the slot itself; DropVoiceClientByName uses it to tell this connection from
    // another.
    client.Socket = static_cast<int16_t>(slot);
    client.Name = name;
    client.Type = 0;
    client.Registered = true;
    client.Ready = true;
    // Emitted on every registration, also when a slot registers again.
    emit ClientsChanged();
    return true;
}

void VoiceServer::UnregisterVoiceClient(int slot)
{
    VoiceClientSlot &client = m_clients[slot];
    const bool wasRegistered = client.Registered;
    client.Registered = false;
    client.Name.clear();
    client.Socket = -1;
    client.Number = -1;
    client.Type = 0;
    client.Ready = false;
    // Only a change from registered emits, so resetting free slots stays silent.
    if (wasRegistered)
        emit ClientsChanged();
}

void VoiceServer::DropVoiceClientByName(int socket, const QByteArray &name)
{
    for (int i = 1; i <= kVoiceClientSlots; ++i) {
        VoiceClientSlot &client = m_clients[i];
        // Only the first slot with exactly this name is dropped; it may be the calling slot
        // itself.
        if (client.Name != name)
            continue;
        client.Registered = false;
        client.Name.clear();
        // The name was registered on another connection: that one goes.
        if (client.Socket != socket && client.Socket > 0)
            m_links.Unload(client.Socket);
        client.Socket = -1;
        client.Number = -1;
        client.Ready = false;
        emit ClientsChanged();
        return;
    }
}

bool VoiceServer::VoiceClientNameExists(const QByteArray &name) const
{
    for (int i = 1; i <= kVoiceClientSlots; ++i) {
        if (m_clients[i].Name == name)
            return true;
    }
    return false;
}

bool VoiceServer::SendVoiceMessage(int slot, const QByteArray &text)
{
    // True when the links took the text for a loaded connection; nothing here retries.
    return m_links.Send(slot, text);
}

} // namespace hall
