// The client server: software counters, main-display PCs, kiosks and network hubs connect
// over TCP, register as the queue object of their workstation number, and talk the "||"
// text messages of the client link. An adapter: it keeps the 32 connections and the
// ClientTable, answers the requests with the payloads of clientpayloads.h, hands keys and
// kiosk tickets to the engine, and is the engine's NetworkLink.
//
// Its handlers run inside waits (a bus reply, a pause): what reaches the bus or changes
// the queues (a key, a kiosk's reservation or ticket) is posted whole with Bus::Post, never
// run inside the socket's handler (its bus waits would let another connection close this
// one under it), and finds its objects again by number when it runs, since a rebuild of
// the tables may have moved them. A kiosk's work needs no bus (Bus::PostOffBus): a held
// sequence lets it run between its steps. Nothing here waits.
// While work of a connection is posted, its later messages (of any read) wait in its own
// queue, handled once that work has run, however long the bus is held (the units' set-up
// at a start, the daily renew): every reply goes out in the order of the requests (the
// work's own replies, a key's display text among them, come before those of the messages
// behind it), and a status asked after a key shows the key done. The queue holds no other
// connection's messages. When the connection closes, its waiting keys and
// kiosk requests (they change the hall) are still posted, in order, their replies going
// nowhere; its other waiting messages are dropped. A connection cut off (a message or a
// queue past kMaxClientPending, replies past kMaxLinkUnsent unread) drops them all.
#pragma once

#include "engine/qman/seams.h"
#include "engine/queue/clienttable.h"
#include "engine/shared/linkconnections.h"
#include "engine/shared/peerallowlist.h"
#include "engine/shared/peergate.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QTcpServer;

namespace hall {

struct ClientRequest;
struct QueueEngine;
struct UniVniTable;

// Most bytes a client connection may hold, its unfinished message and the messages waiting
// behind its posted work together, before it is closed. Client messages are short; the
// cap only bounds a peer that never ends one or floods while a key waits.
inline constexpr qsizetype kMaxClientPending = 64 * 1024;
// The slot inconsistency lines of the network service: at most one a minute per client.
inline constexpr std::chrono::milliseconds kClientErrorLogInterval{60'000};

class ClientServer final : public ::QObject, public NetworkLink
{
    Q_OBJECT

public:
    // `engine` and `uni` must outlive the server. The server becomes the engine's network
    // link (and leaves it when destroyed) and links its clients again after every rebuild
    // of the tables. `port` 0 listens on any free port (tests).
    ClientServer(QueueEngine &engine, const UniVniTable &uni, PeerAllowList allowed,
                 uint16_t port = kClientServerPort, ::QObject *parent = nullptr);
    ~ClientServer() override;
    ClientServer(const ClientServer &) = delete;
    ClientServer &operator=(const ClientServer &) = delete;

    // Frees every slot and listens on every local address. False when the port cannot be
    // taken (ListenErrorText() says why): the program then runs without a client server.
    bool NetInit();
    // Closes the listener, reads what every connection holds and runs the kiosks' work that
    // waits (their ticket reports are stored before the program ends); connections stay
    // until the program ends. The program's end calls it.
    void StopNet();
    bool IsListening() const;
    uint16_t ServerPort() const;
    QString ListenErrorText() const;

    // NetworkLink: each finds the client by workstation number (GetClientIdx).
    bool NetSendCommand(int16_t workstation, const QByteArray &letters,
                        const QByteArray &data) override;
    bool SendInfoMainLCD(int16_t objectIdx, const QByteArray &text) override;
    void SendQueueDetailsStatusByWks(int16_t workstation) override;
    void RequestHUBStatus(int16_t objectIdx) override;
    // "k" to every registered client numbered 32 to 39, in all 32 slots.
    void SendTDTXSchedulers() override;

    // The network service of one main-loop pass: each networked object whose 0.2 s have
    // passed gets its status text or display information, then the calls are dispatched.
    // Stops early when the queue stops or the program ends.
    void QManagingN();
    // Time until the next networked object with a registered client is due; nullopt when
    // none has one.
    std::optional<std::chrono::milliseconds> TimeUntilNetworkDue() const;

    // After a rebuild of the tables: every registered client is linked to the object with
    // its number again (a client whose object has gone keeps its connection, unlinked).
    void RelinkClients();

    // The lookups of the slots.
    bool IsWorkStationRegistered(int16_t number) const;
    // The first registered slot of the number, -1 for none.
    int16_t GetClientIdx(int16_t number) const;
    const ClientSlot &Client(int slot) const;
    // A connection sits in slot `index` (registered or not).
    bool CtrlLoaded(int index) const;

signals:
    // A slot was registered or freed.
    void ClientsChanged();

private:
    void OnNewConnection();
    void OnReadyRead(int slot);
    void OnDisconnected(int slot);
    // Replies waiting unread past kMaxLinkUnsent (LinkConnections::Overrun).
    void OnOverrun(int slot);
    // Slot for a new connection: a free one, else one whose connection never registered
    // (that connection is closed); -1 when all are registered.
    int16_t TakeSlotForConnection();

    // The connection's waiting messages in order, until one posts work or none is left.
    void HandleMessages(int slot);
    // One complete message; false with `error` set when it cannot be handled.
    bool Dispatch(int slot, const QByteArray &message, QByteArray &error);
    void OnRegister(int slot, const ClientRequest &r);
    void OnPublic(int slot);
    bool OnKey(int slot, const QByteArray &message, const ClientRequest &r, QByteArray &error);
    bool ParseHubStatus(int slot, const QByteArray &message, QByteArray &error);
    bool SendMainDspInfo(int slot, int16_t number, QByteArray &error);
    // From the layouts in memory (QueueEngine::lookups): a kiosk's "T" never waits on
    // the database.
    void SendTDTTDItems(int slot, int16_t workstation);
    // Work of the connection in `slot`, run from the program's own loop (dropped when the
    // server has gone); its next messages wait until it has run (AfterPostedWork). Off-bus
    // work neither touches the bus nor waits (Bus::PostOffBus).
    void PostBusWork(int slot, std::function<void()> work);
    void PostOffBusWork(int slot, std::function<void()> work);
    void PostWork(int slot, std::function<void()> work, bool offBus);
    void AfterPostedWork(int slot, quint64 serial);
    // A kiosk's "U": "u" tells the number only once the kiosk holds it and the journal keeps
    // the offer (OfferTicketNo); FFFF when none is offered or kept.
    void PostTicketRequest(int slot, int16_t serviceNumber);
    void PostKioskTicket(int slot, int16_t serviceNumber, int16_t ticketNo, bool emergency);
    // The waiting messages of a connection just closed in `slot`: those that post work
    // ("O", "U", "V") are posted as for an open one, the rest dropped. The slot still
    // holds the closed connection's registration.
    void PostLeftWork(int slot, const QList<QByteArray> &messages);

    // Closes the connection of the slot; of its waiting messages only the posted kinds
    // still run (PostLeftWork).
    void ReleaseConnection(int slot);
    // Closes the connection of a peer past a limit (`why`, in the log line with its
    // address) and frees its slot; every waiting message is dropped.
    void CutOff(int slot, const QByteArray &why);
    bool RegisterClient(int slot, int16_t number, const QByteArray &name);
    void UnregisterClient(int slot);
    void UnregisterWorkStation(int slot, int16_t number);
    void SendTDTXScheduler(int slot);

    // Sends text + "||" on the connection of slot `index`; true when it was written.
    bool SendMsg(int index, const QByteArray &text);
    // SendMsg to `slot` only while it still holds connection number `serial` (posted
    // work replies to the connection that asked, not to its successor); serial 0 (work
    // left by a closed connection) sends nothing.
    bool SendMsgIfSame(int slot, quint64 serial, const QByteArray &text);
    void LogSlotTrouble(int slot, const QByteArray &line);

    QueueEngine &m_engine;
    const UniVniTable &m_uni;
    PeerGate m_gate;
    uint16_t m_port;
    QTcpServer *m_listener = nullptr;
    LinkConnections m_links;
    struct WaitingMessages // of a connection, behind its posted work
    {
        bool workPosted = false; // that work has not run yet
        QList<QByteArray> messages;
        qsizetype bytes = 0;
    };
    std::array<WaitingMessages, kClientSlots + 1> m_waiting;
    std::array<std::optional<std::chrono::milliseconds>, kClientSlots + 1> m_troubleLogged;
};

// The name a client sent, fit for a log line: control characters removed.
QByteArray ClientNameForLog(const QByteArray &name);

} // namespace hall
