// The client server: listener, connections, slots and registration, the engine's network
// link and the network service pass.
#include "mainapp/clientserver.h"

#include "engine/bus/bus.h"
#include "engine/qman/engine.h"
#include "engine/qman/netobjects.h"
#include "engine/qman/scancycle.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/clock.h"
#include "engine/shared/linkmessages.h"
#include "engine/shared/logwriter.h"
#include "mainapp/clientpayloads.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace hall {

namespace {

// The log file of a workstation's failed registration: its own for the numbers two digits
// can name, else the day's main log (four digits would let any peer make tens of
// thousands of files).
int WorkstationLogFile(int16_t number)
{
    // Numbers 0 to 255 get a file of their own; any other number, including negative ones, goes to
    // file 0. For example, 12 goes to file 12, and 300 and -1 go to file 0.
    return number >= 0 && number <= 0xFF ? number : 0;
}

// Only these five types are served by QManagingN and counted by TimeUntilNetworkDue.
bool IsNetworkType(DeviceType type)
{
    switch (type) {
    case DeviceType::NetMainDisplay:
    case DeviceType::NetCounter:
    case DeviceType::NetPrinterSilent:
    case DeviceType::NetPrinter:
    case DeviceType::NetHub:
        return true;
    default:
        return false;
    }
}

// PeerAddress is kept; OnNewConnection overwrites it for the next connection.
void FreeSlot(ClientSlot &slot)
{
    slot.Registered = false;
    slot.Name.clear();
    slot.Socket = -1;
    slot.Number = -1;
    slot.Type = 0;
    slot.QObjectIdx = -1;
    slot.Ready = false;
}

QByteArray Num(int64_t value)
{
    return QByteArray::number(value);
}

// The bytes a message took on the wire, its end included.
qsizetype ReceivedSize(const QByteArray &message)
{
    // sizeof counts the terminator array's closing NUL, hence the minus one. With a two-character
    // terminator, a 5-byte message counts 7.
    return message.size() + qsizetype(sizeof kLinkTerminator) - 1;
}

} // namespace

QByteArray ClientNameForLog(const QByteArray &name)
{
    // Bytes below 0x20 and the byte 0x7F are dropped; bytes from 0x80 up are kept. For example,
    // "Desk\r\n1" becomes "Desk1".
    QByteArray clean;
    clean.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            clean.append(c);
    }
    return clean;
}

ClientServer::ClientServer(QueueEngine &engine, const UniVniTable &uni, PeerAllowList allowed,
                           uint16_t port, ::QObject *parent)
    : ::QObject(parent), m_engine(engine), m_uni(uni),
      m_gate(std::move(allowed), "Client refused", engine.clock), m_port(port)
{
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &ClientServer::OnNewConnection);
    connect(&m_links, &LinkConnections::Arrived, this, &ClientServer::OnReadyRead);
    connect(&m_links, &LinkConnections::Closed, this, &ClientServer::OnDisconnected);
    connect(&m_links, &LinkConnections::Overrun, this, &ClientServer::OnOverrun);
    // From here on, the engine sends through this server; the destructor undoes it.
    m_engine.seams.network = this;
    // Slots hold object indices, so each rebuild of the tables must be followed by RelinkClients.
    connect(&m_engine.seams.tablesRebuilt, &TablesRebuiltHook::Rebuilt, this,
            &ClientServer::RelinkClients);
}

ClientServer::~ClientServer()
{
    // Cleared only if still this server, so another server that took the link keeps it.
    if (m_engine.seams.network == this)
        m_engine.seams.network = nullptr;
}

bool ClientServer::NetInit()
{
    // Slots run from 1 to kClientSlots; index 0 is never used, which is why the arrays hold
    // kClientSlots + 1 entries.
    for (int i = 1; i <= kClientSlots; ++i)
        FreeSlot(m_engine.tables.ClientTable[i]);
    // Calling it again while listening still frees every slot, but keeps the listener.
    if (m_listener->isListening())
        return true;
    return m_listener->listen(QHostAddress::Any, m_port);
}

void ClientServer::StopNet()
{
    m_listener->close();
    // What the clients sent before the close is handled now, a kiosk's "V" first of all: its
    // customer holds the printed ticket, which must be stored before the program ends.
    // (A "U" gets no number any more: RunState::CloseAsked.)
    for (int slot = 1; slot <= kClientSlots; ++slot)
        m_links.ReadArrivedNow(slot, kMaxClientPending);
    // Runs after the reads, so the kiosk work those reads just posted is included.
    m_engine.bus.RunOffBusWorkAtEnd();
}

bool ClientServer::IsListening() const
{
    return m_listener->isListening();
}

uint16_t ClientServer::ServerPort() const
{
    return m_listener->serverPort();
}

QString ClientServer::ListenErrorText() const
{
    return m_listener->errorString();
}

const ClientSlot &ClientServer::Client(int slot) const
{
    return m_engine.tables.ClientTable.at(slot);
}

bool ClientServer::CtrlLoaded(int index) const
{
    return m_links.Loaded(index);
}

bool ClientServer::IsWorkStationRegistered(int16_t number) const
{
    return GetClientIdx(number) != -1;
}

int16_t ClientServer::GetClientIdx(int16_t number) const
{
    // A linear scan that returns the lowest registered slot with the number.
    for (int i = 1; i <= kClientSlots; ++i) {
        const ClientSlot &slot = m_engine.tables.ClientTable[i];
        if (slot.Registered && slot.Number == number)
            return static_cast<int16_t>(i);
    }
    return -1;
}

int16_t ClientServer::TakeSlotForConnection()
{
    const auto &table = m_engine.tables.ClientTable;
    for (int i = 1; i <= kClientSlots; ++i) {
        // First choice: a slot neither registered nor holding a connection.
        if (!table[i].Registered && !CtrlLoaded(i))
            return static_cast<int16_t>(i);
    }
    // Second pass: every free slot was skipped above, so this takes the lowest slot whose
    // connection never registered, closes it and logs it.
    for (int i = 1; i <= kClientSlots; ++i) {
        if (table[i].Registered)
            continue;
        AddLog("Client connection that never registered closed for a new one: index:" + Num(i) +
                   ",Address:" + table[i].PeerAddress,
               LogStyle::Information);
        ReleaseConnection(i);
        UnregisterClient(i);
        return static_cast<int16_t>(i);
    }
    return -1;
}

void ClientServer::OnNewConnection()
{
    // Drains every pending connection in one signal. Sockets the gate refuses are left to the
    // gate.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        if (m_gate.Refuse(socket))
            continue;
        const int16_t n = TakeSlotForConnection();
        // Reached when all 32 slots are registered; the new socket is dropped.
        if (n == -1) {
            // All 32 are registered: the connection is not taken.
            DropConnection(socket);
            continue;
        }
        // Set before Take so that log lines about this connection show its address.
        m_engine.tables.ClientTable[n].PeerAddress = PeerAddressText(socket->peerAddress());
        // A new connection starts with an empty queue and no posted work.
        m_waiting[n] = {};
        m_links.Take(n, socket);
    }
}

void ClientServer::OnReadyRead(int slot)
{
    // Captured to notice a close or replacement while messages are being handled.
    const quint64 connection = m_links.Serial(slot);
    WaitingMessages &waiting = m_waiting[slot];
    const QList<QByteArray> messages = m_links.ReadMessages(slot);
    // The unfinished tail still buffered after the complete messages were taken.
    const qsizetype unfinished = m_links.PendingSize(slot);
    if (unfinished > kMaxClientPending) {
        CutOff(slot, "unfinished message over " + Num(kMaxClientPending) + " bytes");
        return;
    }
    for (const QByteArray &message : messages) {
        // Counted before it is handled: a flood is cut off before its keys are posted.
        waiting.bytes += ReceivedSize(message);
        waiting.messages.append(message);
        // The cap covers the tail and the queue together. For example, a 60 KiB tail plus 5 KiB of
        // waiting messages is over 64 KiB and is cut off.
        if (unfinished + waiting.bytes > kMaxClientPending) {
            CutOff(slot, "messages waiting behind a key over " + Num(kMaxClientPending) + " bytes");
            return;
        }
        // Called per message so a message runs at once when no work is posted. Once work is
        // posted, the messages after it only queue.
        HandleMessages(slot);
        if (m_links.Serial(slot) != connection || m_links.Overran(slot))
            return; // closed while handling, or to be closed
    }
}

void ClientServer::HandleMessages(int slot)
{
    // Compared after each dispatch, since a dispatch can close this connection, for example
    // through OnRegister.
    const quint64 connection = m_links.Serial(slot);
    WaitingMessages &waiting = m_waiting[slot];
    // Nothing overtakes posted work, however late it runs: its replies come first.
    while (!waiting.workPosted && !waiting.messages.isEmpty() && !m_links.Overran(slot)) {
        const QByteArray message = waiting.messages.takeFirst();
        // Keeps the byte count equal to the queue's contents, which OnReadyRead measures against
        // the cap.
        waiting.bytes -= ReceivedSize(message);
        QByteArray error;
        if (!Dispatch(slot, message, error))
            AddLog("Winsock Data Err," + error, LogStyle::Error);
        if (m_links.Serial(slot) != connection)
            return; // closed while handling: ReleaseConnection took its waiting messages
    }
}

void ClientServer::OnDisconnected(int slot)
{
    // Releasing first lets the left keys and kiosk requests be posted while the slot still holds
    // its registration; only then is the slot freed.
    ReleaseConnection(slot);
    UnregisterClient(slot);
}

void ClientServer::ReleaseConnection(int slot)
{
    // Guards against a Socket value of -1 or any other value outside the slots, as
    // UnregisterWorkStation passes a stored Socket.
    if (slot < 1 || slot > kClientSlots)
        return;
    // std::exchange empties the queue and clears workPosted, so an AfterPostedWork for the old
    // serial finds nothing to resume.
    const QList<QByteArray> waiting = std::exchange(m_waiting[slot], {}).messages;
    // After Unload the slot is not loaded, so PostWork sends the left work straight to the bus.
    m_links.Unload(slot);
    // Before the slot is freed: the work is posted for the workstation it served.
    PostLeftWork(slot, waiting);
}

void ClientServer::CutOff(int slot, const QByteArray &why)
{
    AddLog("Winsock Data Err, " + why + ", connection closed: index:" + Num(slot) +
               ",Address:" + m_engine.tables.ClientTable[slot].PeerAddress,
           LogStyle::Error);
    // Unlike ReleaseConnection, nothing waiting is posted: a peer past a limit loses its queued
    // keys too.
    m_waiting[slot] = {};
    m_links.Unload(slot);
    UnregisterClient(slot);
}

void ClientServer::OnOverrun(int slot)
{
    CutOff(slot, "replies waiting to be sent over " + Num(kMaxLinkUnsent) + " bytes");
}

bool ClientServer::RegisterClient(int slot, int16_t number, const QByteArray &name)
{
    HallTables &t = m_engine.tables;
    const int16_t q = FindQObjectByNumber(t, number);
    ClientSlot &client = t.ClientTable[slot];
    if (q < 0) {
        // The warning goes to the workstation's own log file when WorkstationLogFile allows one.
        AddLog("Register Client: index:" + Num(slot) + ",wks:" + Num(number) +
                   ",Name:" + ClientNameForLog(name) + ", not found in countertable",
               LogStyle::Warning, WorkstationLogFile(number));
        return false;
    }
    // A connection that registers again under another number leaves its old object.
    if (client.Registered && client.QObjectIdx != q && client.QObjectIdx >= 0 &&
        client.QObjectIdx < kQObjectSlots && t.QObjects[client.QObjectIdx].ClientIdx == slot)
        t.QObjects[client.QObjectIdx].ClientIdx = -1;
    hall::QObject &object = t.QObjects[q];
    client.Number = number;
    client.Socket = static_cast<int16_t>(slot);
    client.QObjectIdx = q;
    // The name and type come from the object, not from the request.
    client.Name = object.d_name;
    client.Type = static_cast<int16_t>(object.d_Type);
    object.NetLastText.clear();
    // The object now points back to this slot, the link QManagingN and UnregisterClient check.
    object.ClientIdx = static_cast<int16_t>(slot);
    client.Registered = true;
    // A net counter stays not ready until it sends "W"; every other type is ready at once.
    client.Ready = object.d_Type != DeviceType::NetCounter;
    AddLog("Register Client: index:" + Num(slot) + ",wks:" + Num(number) +
               ",Name:" + ClientNameForLog(client.Name) + ",Address:" + client.PeerAddress,
           LogStyle::Information);
    emit ClientsChanged();
    return true;
}

void ClientServer::UnregisterClient(int slot)
{
    HallTables &t = m_engine.tables;
    ClientSlot &client = t.ClientTable[slot];
    const bool wasRegistered = client.Registered;
    const int16_t q = client.QObjectIdx;
    // The object is left alone when it no longer points to this slot, for example after another
    // connection took over the workstation.
    if (q >= 0 && q < t.QObjectCount && q < kQObjectSlots && t.QObjects[q].ClientIdx == slot) {
        hall::QObject &object = t.QObjects[q];
        object.NetLastText.clear();
        object.ClientIdx = -1;
        // The object is also marked dead, which ParseHubStatus can set again for hub members.
        object.Alive = false;
    }
    FreeSlot(client);
    // Freeing a slot that was never registered emits no signal.
    if (wasRegistered)
        emit ClientsChanged();
}

void ClientServer::UnregisterWorkStation(int slot, int16_t number)
{
    HallTables &t = m_engine.tables;
    const int16_t j = GetClientIdx(number);
    if (j == -1)
        return;
    ClientSlot &client = t.ClientTable[j];
    client.Registered = false;
    client.Name.clear();
    // Socket equals the registering slot when the same connection registers again; otherwise the
    // old connection is closed.
    if (client.Socket != slot) {
        // The workstation registers again on a new connection: the old one goes.
        AddLog("Register Client: wks:" + Num(number) + " taken over by index:" + Num(slot) +
                   ",Address:" + t.ClientTable[slot].PeerAddress + " from index:" + Num(j) +
                   ",Address:" + client.PeerAddress,
               LogStyle::Information);
        // Number and Type are cleared only after this call, so the old connection's left keys
        // still dispatch as this workstation.
        ReleaseConnection(client.Socket);
    }
    client.Socket = -1;
    client.Number = -1;
    client.Ready = false;
    const int16_t q = client.QObjectIdx;
    if (q >= 0 && q < t.QObjectCount && q < kQObjectSlots && t.QObjects[q].ClientIdx == j) {
        t.QObjects[q].NetLastText.clear();
        t.QObjects[q].ClientIdx = -1;
    }
    emit ClientsChanged();
}

void ClientServer::RelinkClients()
{
    HallTables &t = m_engine.tables;
    for (int i = 1; i <= kClientSlots; ++i) {
        ClientSlot &client = t.ClientTable[i];
        if (!client.Registered)
            continue;
        const int16_t q = FindQObjectByNumber(t, client.Number);
        // An object gone from the rebuilt tables leaves the slot registered with index -1, which
        // QManagingN then logs.
        client.QObjectIdx = q;
        if (q < 0)
            continue;
        hall::QObject &object = t.QObjects[q];
        client.Name = object.d_name;
        client.Type = static_cast<int16_t>(object.d_Type);
        // The first slot of a number serves it, as GetClientIdx finds it.
        if (object.ClientIdx == -1) {
            object.ClientIdx = static_cast<int16_t>(i);
            object.NetLastText.clear();
        }
    }
    emit ClientsChanged();
}

bool ClientServer::SendMsg(int index, const QByteArray &text)
{
    // A negative index from a failed lookup is logged and nothing is sent.
    if (index < 0) {
        AddLog(" Invalid client, can't send message!", LogStyle::Error);
        return false;
    }
    return m_links.Send(index, text);
}

bool ClientServer::SendMsgIfSame(int slot, quint64 serial, const QByteArray &text)
{
    // Serial 0 never matches, so work left by a closed connection sends nothing.
    return serial != 0 && m_links.Serial(slot) == serial && SendMsg(slot, text);
}

bool ClientServer::NetSendCommand(int16_t workstation, const QByteArray &letters,
                                  const QByteArray &data)
{
    const int16_t c = GetClientIdx(workstation);
    // An unregistered workstation gets nothing, and the result is false.
    return c != -1 && SendMsg(c, letters + data);
}

bool ClientServer::SendInfoMainLCD(int16_t objectIdx, const QByteArray &text)
{
    // The bound is the array's size, not the loaded count.
    if (objectIdx < 0 || objectIdx >= kQObjectSlots)
        return false;
    const int16_t c = GetClientIdx(m_engine.tables.QObjects[objectIdx].d_Number);
    return c != -1 && SendMsg(c, "l" + text);
}

void ClientServer::SendQueueDetailsStatusByWks(int16_t workstation)
{
    const int16_t c = GetClientIdx(workstation);
    if (c == -1)
        return;
    SendMsg(c, "rS" + BuildServiceQueuesPacket(m_engine.tables));
    SendMsg(c, "rC" + BuildCounterQueuesPacket(m_engine.tables));
}

void ClientServer::RequestHUBStatus(int16_t objectIdx)
{
    if (objectIdx < 0 || objectIdx >= kQObjectSlots)
        return;
    const int16_t c = GetClientIdx(m_engine.tables.QObjects[objectIdx].d_Number);
    if (c != -1)
        SendMsg(c, "I");
}

void ClientServer::SendTDTXScheduler(int slot)
{
    const ClientSlot &client = m_engine.tables.ClientTable[slot];
    const QByteArray message = "k" + BuildSchedulerPacket(m_engine.run);
    AddLog("Send Sched '" + message + "' to " + client.Name);
    // Socket equals the slot once registered, so this sends on the slot's own connection.
    SendMsg(client.Socket, message);
}

void ClientServer::SendTDTXSchedulers()
{
    // Kiosks are chosen by number, 32 to 39, whatever their device type.
    constexpr int16_t kFirstKiosk = 32;
    constexpr int16_t kLastKiosk = 39;
    for (int i = 1; i <= kClientSlots; ++i) {
        const ClientSlot &client = m_engine.tables.ClientTable[i];
        if (client.Registered && client.Number >= kFirstKiosk && client.Number <= kLastKiosk)
            SendTDTXScheduler(i);
    }
}

void ClientServer::LogSlotTrouble(int slot, const QByteArray &line)
{
    const std::chrono::milliseconds now = m_engine.clock.Elapsed();
    std::optional<std::chrono::milliseconds> &last = m_troubleLogged[slot];
    // The first line of a slot is always written. For example, after a line at 10 s, a line at 40
    // s is dropped and one at 70 s is written.
    if (last && now - *last < kClientErrorLogInterval)
        return;
    last = now;
    // Written twice: once to the workstation's own log and once to the main log.
    AddLog(line, LogStyle::Error, m_engine.tables.ClientTable[slot].Number);
    AddLog(line, LogStyle::Error);
}

void ClientServer::QManagingN()
{
    QueueEngine &e = m_engine;
    HallTables &t = e.tables;
    for (int i = 1; i <= kClientSlots; ++i) {
        const ClientSlot &client = t.ClientTable[i];
        // Checks each registered slot for a missing object or a missing back-link, but changes
        // nothing.
        if (!client.Registered)
            continue;
        if (client.QObjectIdx == -1)
            LogSlotTrouble(i, "ERR: Client:" + client.Name + " have no counteridx");
        else if (t.QObjects[client.QObjectIdx].ClientIdx == -1)
            LogSlotTrouble(i, "ERR: Client:" + client.Name + " have no link in Counter Table");
    }
    for (int16_t q = 0; q < t.QObjectCount && q < kQObjectSlots; ++q) {
        hall::QObject &object = t.QObjects[q];
        // Objects whose poll spacing has not passed since LastPoll are skipped entirely.
        if (!PollSpacingPassed(object.LastPoll, e.SecondsOfDay()))
            continue;
        if (!IsNetworkType(object.d_Type)) {
            // Not this loop's to serve or stamp. The later build still dispatches the
            // announcements for it; a bus unit is stamped by the scan walk.
            if (e.profile.stampServedTypesOnly) {
                e.DispatchAnnouncements();
                if (e.run.Terminate || !e.run.QueueStarted)
                    return;
            }
            // Both branches skip the LastPoll stamp below, so objects of other types are never
            // stamped here.
            continue;
        }
        const int16_t c = object.ClientIdx;
        // An unregistered object is still stamped and its announcements dispatched; it just gets
        // no update.
        if (c >= 1 && c <= kClientSlots && t.ClientTable[c].Registered) {
            bool answered = false;
            switch (object.d_Type) {
            case DeviceType::NetMainDisplay:
                answered = NetRefreshDisplay(e, q);
                break;
            case DeviceType::NetCounter:
                // A net counter behind a hub (d_Hubid not 0) gets no direct update here.
                answered = object.d_Hubid == 0 && NetUpdateCounterWaiting(e, q);
                break;
            case DeviceType::NetPrinterSilent:
                answered = NetPrinterNeedsUpdate(e, q);
                break;
            case DeviceType::NetPrinter:
                answered = NetUpdatePrinter(e, q);
                break;
            case DeviceType::NetHub:
                answered = NetUpdateHub(e, q);
                break;
            default:
                break;
            }
            if (answered)
                e.run.SilentSeconds = 0;
        }
        object.LastPoll = e.SecondsOfDay();
        e.DispatchAnnouncements();
        // Checked after every object, so a stop takes effect in the middle of the walk.
        if (e.run.Terminate || !e.run.QueueStarted)
            return;
    }
}

std::optional<std::chrono::milliseconds> ClientServer::TimeUntilNetworkDue() const
{
    const HallTables &t = m_engine.tables;
    std::optional<std::chrono::milliseconds> wait;
    for (int16_t q = 0; q < t.QObjectCount && q < kQObjectSlots; ++q) {
        const hall::QObject &object = t.QObjects[q];
        const int16_t c = object.ClientIdx;
        // Unlike QManagingN, objects without a registered client are left out, since nothing would
        // be sent to them.
        if (!IsNetworkType(object.d_Type) || c < 1 || c > kClientSlots ||
            !t.ClientTable[c].Registered)
            continue;
        const std::chrono::milliseconds left =
            TimeUntilSpacingPassed(object.LastPoll, m_engine.clock);
        // The first eligible object sets the value, and each later one can only lower it. For
        // example, 150 ms and then 40 ms give 40 ms.
        wait = std::min(wait.value_or(left), left);
    }
    return wait;
}

} // namespace hall
