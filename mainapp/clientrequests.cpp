// The client server's requests: the dispatch of one message by its letter, registration,
// keys, hub status, and the kiosk's requests.
#include "mainapp/clientserver.h"

#include "engine/bus/bus.h"
#include "engine/db/halllookups.h"
#include "engine/qman/engine.h"
#include "engine/qman/netobjects.h"
#include "engine/qman/ticketissue.h"
#include "engine/queue/halltables.h"
#include "engine/queue/infotable.h"
#include "engine/queue/runstate.h"
#include "engine/queue/tablelookups.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "mainapp/clientmessages.h"
#include "mainapp/clientpayloads.h"

#include <QPointer>

namespace hall {

namespace {

// True only for an index inside both the tables' loaded count and the array, so a failed lookup
// (-1) or a stale index after a rebuild is rejected. With QObjectCount 10, index 9 passes and 10
// fails.
bool IsLoaded(const HallTables &t, int16_t q)
{
    return q >= 0 && q < t.QObjectCount && q < kQObjectSlots;
}

} // namespace

bool ClientServer::Dispatch(int slot, const QByteArray &message, QByteArray &error)
{
    // How many digits the workstation number takes in the message depends on the profile, so the
    // same bytes parse differently under four-digit workstations.
    const ClientRequest r =
        ParseClientRequest(message, m_engine.profile.fourDigitWorkstations ? kLongWorkstationDigits
                                                                           : kWorkstationDigits);
    const HallTables &t = m_engine.tables;
    const ClientSlot &client = t.ClientTable[slot];
    // Each reply starts with the lower-case form of the request's letter. A false return (only
    // 'O', 'I' and 'L' can give one) is logged by the caller with `error`; the connection stays
    // open.
    switch (r.letter) {
    case 'A':
        OnRegister(slot, r);
        return true;
    case 'P':
        OnPublic(slot);
        return true;
    case 'O':
        return OnKey(slot, message, r, error);
    case 'F':
        SendMsg(slot, "f" + BuildCountersPacket(t));
        return true;
    case 'E':
        // The counters packet follows the services packet, so an 'E' gets two messages in that
        // order.
        SendMsg(slot, "e" + BuildServicesPacket(t));
        SendMsg(slot, "f" + BuildCountersPacket(t));
        return true;
    case 'I':
        return ParseHubStatus(slot, message, error);
    // 'H' and 'G' get the same answer: both status packets, "h" before "g".
    case 'H':
    case 'G':
        SendMsg(slot, "h" + BuildCountersStatusPacket(t));
        SendMsg(slot, "g" + BuildServicesStatusPacket(t));
        return true;
    case 'R':
        SendMsg(slot, "rS" + BuildServiceQueuesPacket(t));
        SendMsg(slot, "rC" + BuildCounterQueuesPacket(t));
        return true;
    case 'L':
        // The number comes from the message, not from the connection's own registration, so any
        // client may ask for any display's information.
        return SendMainDspInfo(slot, r.number, error);
    case 'S':
        // The object is found by the connection's own registered number.
        SendMsg(slot,
                "s" + BuildTDTServicesPacket(t, m_uni, FindQObjectByNumber(t, client.Number)));
        return true;
    case 'T':
        SendTDTTDItems(slot, client.Number);
        return true;
    case 'W':
        // "w" is sent before Ready is set. A net counter registers with Ready false
        // (RegisterClient), so this message is what makes it ready.
        SendMsg(slot, "w");
        m_engine.tables.ClientTable[slot].Ready = true;
        return true;
    case 'U':
        // 'U' and 'V' only post work: their replies ("u", "v") come when that work runs, and later
        // messages wait behind it.
        PostTicketRequest(slot, r.number);
        return true;
    case 'V':
        PostKioskTicket(slot, r.number, r.ticket, r.emergency);
        return true;
    default:
        // An empty message or an unknown letter: dropped unanswered.
        return true;
    }
}

void ClientServer::OnRegister(int slot, const ClientRequest &r)
{
    // The number may sit in this slot or another. UnregisterWorkStation frees it there and closes
    // that other connection, so one workstation never stays registered twice.
    if (IsWorkStationRegistered(r.number))
        UnregisterWorkStation(slot, r.number);
    // Fails only when no queue object has the number; the connection is then closed and its slot
    // freed.
    if (!RegisterClient(slot, r.number, r.name)) {
        ReleaseConnection(slot);
        UnregisterClient(slot);
        return;
    }
    HallTables &t = m_engine.tables;
    const ClientSlot &client = t.ClientTable[slot];
    // client.Name is the object's table name, copied by RegisterClient, not the name the client
    // sent.
    SendMsg(slot, "a" + client.Name);
    const int16_t q = client.QObjectIdx;
    if (q == -1)
        return;
    hall::QObject &object = t.QObjects[q];
    // Counters learn their current state at once, before any key.
    if (object.d_Type == DeviceType::BusCounter || object.d_Type == DeviceType::NetCounter)
        SendMsg(slot, "J" + BuildCounterStatePacket(t, q));
    // Tried again by the engine whatever its type.
    object.Active = true;
    // A silent printer gets the scheduler "k" right after registering, not only on
    // SendTDTXSchedulers.
    if (object.d_Type == DeviceType::NetPrinterSilent)
        SendTDTXScheduler(slot);
}

void ClientServer::OnPublic(int slot)
{
    // A failed "P" leaves the connection open and unregistered.
    if (RegisterClient(slot, 0, "@Public"))
        SendMsg(slot, "a");
}

bool ClientServer::OnKey(int slot, const QByteArray &message, const ClientRequest &r,
                         QByteArray &error)
{
    const ClientSlot &client = m_engine.tables.ClientTable[slot];
    const int16_t workstation = client.Number;
    // RegisterClient stores the object's DeviceType as int16, hence the cast. For a net counter
    // the whole message, letter included, is the key handed to the engine.
    if (client.Type == static_cast<int16_t>(DeviceType::NetCounter)) {
        PostBusWork(slot, [this, workstation, message] {
            QueueEngine &e = m_engine;
            const int16_t q = FindQObjectByNumber(e.tables, workstation);
            if (!IsLoaded(e.tables, q))
                return;
            OnHubCounterKey(e, q, message);
            e.DispatchAnnouncements();
        });
        return true;
    }
    // A key from any other registered type, or from a connection never registered (Type 0), is
    // ignored without error.
    if (client.Type != static_cast<int16_t>(DeviceType::NetHub))
        return true;
    if (!r.memberOk) {
        // At most the first 16 bytes are shown, as hex.
        error = "OnOUHubKey: the member number is not a number: " + message.left(16).toHex(' ');
        return false;
    }
    const int16_t member = r.member;
    // The lambda keeps numbers, not indices, so it can find the hub and the counter again after a
    // rebuild of the tables.
    PostBusWork(slot, [this, workstation, member, key = r.hubKey] {
        QueueEngine &e = m_engine;
        const int16_t hub = FindQObjectByNumber(e.tables, workstation);
        const int16_t q = FindQObjectByNumber(e.tables, member);
        if (!IsLoaded(e.tables, hub) || !IsLoaded(e.tables, q))
            return;
        // A hub keys only for its own counters.
        if (e.tables.QObjects[q].d_Hubid != e.tables.QObjects[hub].d_id) {
            AddLog("OnOUHubKey: counter " + QByteArray::number(member) + " is not behind hub " +
                       QByteArray::number(workstation) + "; key dropped",
                   LogStyle::Warning);
            return;
        }
        OnHubCounterKey(e, q, key);
        e.DispatchAnnouncements();
    });
    return true;
}

bool ClientServer::ParseHubStatus(int slot, const QByteArray &message, QByteArray &error)
{
    HallTables &t = m_engine.tables;
    const int16_t q = t.ClientTable[slot].QObjectIdx;
    if (!IsLoaded(t, q)) {
        error = "parseHubStatus: the connection has no queue object";
        return false;
    }
    // One character per hub member follows the letter, in the order of the hub's row.
    const QByteArray states = message.mid(1);
    const HubRow &row = t.HubTable[q];
    // row[0] is the member count and row[1..] are object indices. A length that does not match is
    // ignored, not an error. For example, row {3, 5, 7, 9} with "I101" marks 5 and 9 alive and 7
    // not.
    if (states.size() != row[0])
        return true;
    for (int j = 0; j < row[0]; ++j) {
        const int16_t member = row[1 + j];
        if (IsLoaded(t, member))
            t.QObjects[member].Alive = states.at(j) == '1';
    }
    return true;
}

bool ClientServer::SendMainDspInfo(int slot, int16_t number, QByteArray &error)
{
    const HallTables &t = m_engine.tables;
    const int16_t q = FindQObjectByNumber(t, number);
    if (q < 0) {
        // An unknown number gets an empty message, that is, the terminator alone.
        SendMsg(slot, QByteArray());
        return true;
    }
    const hall::QObject &display = t.QObjects[q];
    if (!display.InfTbl) {
        error =
            "SendMainDspInfo: object " + QByteArray::number(number) + " has no information table";
        return false;
    }
    // The main display type option chooses the packet's layout.
    SendMsg(slot, "l" + BuildMainDisplayPacket(*display.InfTbl, m_engine.options.MainDisplayType));
    return true;
}

void ClientServer::SendTDTTDItems(int slot, int16_t workstation)
{
    SendMsg(slot, "t" + BuildTicketItemsPacket(PrinterItemsOf(m_engine.lookups, workstation)));
}

void ClientServer::PostBusWork(int slot, std::function<void()> work)
{
    PostWork(slot, std::move(work), false);
}

void ClientServer::PostOffBusWork(int slot, std::function<void()> work)
{
    PostWork(slot, std::move(work), true);
}

void ClientServer::PostWork(int slot, std::function<void()> work, bool offBus)
{
    // The slot no longer holds a connection (PostLeftWork runs after Unload). Nothing is queued
    // behind the work, and workPosted is not touched.
    if (!m_links.Loaded(slot)) {
        // Left by a closed connection: runs all the same, in order with the rest it left;
        // nothing waits behind it.
        m_engine.bus.Post([server = QPointer<ClientServer>(this), work = std::move(work)] {
            if (server)
                work();
        });
        return;
    }
    // Holds HandleMessages until AfterPostedWork clears it, so later messages of this connection
    // wait.
    m_waiting[slot].workPosted = true;
    // Lets AfterPostedWork tell whether the same connection still holds the slot once the work has
    // run.
    const quint64 serial = m_links.Serial(slot);
    // The QPointer drops the work if the server has been destroyed before the bus runs it.
    auto run = [server = QPointer<ClientServer>(this), slot, serial, work = std::move(work)] {
        if (!server)
            return;
        try {
            work();
        } catch (...) {
            // The bus logs the failure; the connection's next messages still get their turn.
            if (server)
                server->AfterPostedWork(slot, serial);
            throw;
        }
        if (server)
            server->AfterPostedWork(slot, serial);
    };
    if (offBus)
        m_engine.bus.PostOffBus(std::move(run));
    else
        m_engine.bus.Post(std::move(run));
}

void ClientServer::AfterPostedWork(int slot, quint64 serial)
{
    // A connection closed (or replaced) meanwhile took its waiting messages with it.
    if (m_links.Serial(slot) != serial)
        return;
    m_waiting[slot].workPosted = false;
    HandleMessages(slot);
}

void ClientServer::PostLeftWork(int slot, const QList<QByteArray> &messages)
{
    for (const QByteArray &message : messages) {
        // An empty message maps to '\0' and is dropped with the others.
        const char letter = message.isEmpty() ? '\0' : message.front();
        if (letter != 'O' && letter != 'U' && letter != 'V')
            continue;
        QByteArray error;
        // Dispatch runs while the slot still holds the closed connection's registration, so OnKey
        // and the kiosk handlers still read its number and type.
        if (!Dispatch(slot, message, error))
            AddLog("Winsock Data Err," + error, LogStyle::Error);
    }
}

void ClientServer::PostTicketRequest(int slot, int16_t serviceNumber)
{
    // The workstation and serial are read now, before the slot can be freed or reused.
    const int16_t workstation = m_engine.tables.ClientTable[slot].Number;
    const quint64 serial = m_links.Serial(slot);
    PostOffBusWork(slot, [this, slot, serial, workstation, serviceNumber] {
        QueueEngine &e = m_engine;
        HallTables &t = e.tables;
        const int16_t s = FindServiceByNumber(t, serviceNumber);
        // An unknown service gets no reply at all.
        if (s < 0)
            return;
        // TDTIssueTicket before SendTDTTicketdispense: the kiosk is told the number it holds
        // once the journal keeps the offer, so a start after a kill holds it too; refused
        // (FFFF) when none is offered or kept. A connection that is no known object holds no
        // number and is told none.
        const int16_t q = FindQObjectByNumber(t, workstation);
        const int16_t offered = IsLoaded(t, q) ? OfferTicketNo(e, q, s) : int16_t{-1};
        QByteArray packet;
        // Fails when a value of the service does not fit 16 bits. That is logged and the kiosk
        // gets no "u".
        if (!BuildTicketDispensePacket(t, s, offered, packet)) {
            AddLog("Winsock Data Err,SendTDTTicketdispense: a value of service " +
                       QByteArray::number(serviceNumber) + " does not fit 16 bits",
                   LogStyle::Error);
            return;
        }
        SendMsgIfSame(slot, serial, "u" + packet);
    });
}

void ClientServer::PostKioskTicket(int slot, int16_t serviceNumber, int16_t ticketNo,
                                   bool emergency)
{
    const int16_t workstation = m_engine.tables.ClientTable[slot].Number;
    const quint64 serial = m_links.Serial(slot);
    PostOffBusWork(slot, [this, slot, serial, workstation, serviceNumber, ticketNo, emergency] {
        QueueEngine &e = m_engine;
        const int16_t s = FindServiceByNumber(e.tables, serviceNumber);
        // Both the object and the service are found again by number when the work runs.
        const int16_t q = FindQObjectByNumber(e.tables, workstation);
        // An unknown service or an unloaded object means no ticket is stored and no "v" is sent.
        if (s < 0 || !IsLoaded(e.tables, q))
            return;
        AcceptPrinterTicket(e, q, s, ticketNo, emergency);
        // "v" is sent only after AcceptPrinterTicket has run, and only to the connection that
        // asked.
        SendMsgIfSame(slot, serial, "v");
    });
}

} // namespace hall
