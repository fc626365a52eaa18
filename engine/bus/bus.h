// The bus master: one exchange at a time over a BusLink. Builds the frames, keeps the
// per-address sequence characters, runs the receive state machine on arriving bytes, takes
// a reply only from the address it asked, waits on a monotonic deadline, and queues the
// bus work of handlers that run while a wait is under way, so exchanges never nest or
// interleave.
#pragma once

#include "engine/bus/buserror.h"
#include "engine/bus/framereceiver.h"
#include "engine/shared/loglimiter.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace hall {

class BusLink;
class Clock;

// Reply time-outs of the bus commands.
inline constexpr std::chrono::milliseconds kCommandTimeout{800}; // nearly every command
inline constexpr std::chrono::milliseconds kHubTimeout{1200};    // hub commands, routed sends
inline constexpr std::chrono::milliseconds kTestRoutedTimeout{
    1000}; // the test window's routed send
// What a receive event sets BusActivityCount to; the one-second timer counts it down.
inline constexpr int32_t kBusActivityTicks = 5;

// Where a queue object sits on the bus, as SendPrinterCommand needs it: its own address
// and, when it is behind a hub (d_Hubid not 0), whether that hub is on the bus (d_Type 3)
// and the hub's address.
struct UnitRoute
{
    int address = 0;
    bool behindHub = false;
    bool hubOnBus = false;
    int hubAddress = 0;
};

class Bus final : public ::QObject
{
    Q_OBJECT
public:
    // `link` and `clock` must outlive the bus; the clock spaces the log lines about
    // dropped frames.
    explicit Bus(BusLink &link, ::QObject *parent = nullptr);
    Bus(BusLink &link, const Clock &clock, ::QObject *parent = nullptr);

    // One command to one address, up to `attempts` times (at least once), each with a new
    // sequence character; true when a reply with a good checksum came from that address,
    // which `reply` then holds STX to ETX. A frame from any other address is dropped and
    // logged, and the wait goes on. Address 127 is written without waiting and returns
    // true. False at once, nothing sent, when the link is closed (PortClosed) or when
    // called inside a wait (Busy; a breach of the wait rule, see ReportWaitBreach). On
    // false `reply` holds at most the partial frame being received, never a whole one.
    [[nodiscard]] bool SendCommand(int address, char letter, const QByteArray &data,
                                   QByteArray &reply, std::chrono::milliseconds timeout,
                                   int attempts);
    // SendCommand to the unit itself with `timeout`, or through its hub with "N" + unit
    // address character + letter + data and `routedTimeout`; the hub's reply loses its
    // sixth character so the unit's letter stands at position 6. False, nothing sent,
    // behind a hub that is not on the bus.
    [[nodiscard]] bool SendPrinterCommand(const UnitRoute &route, char letter,
                                          const QByteArray &data, QByteArray &reply,
                                          std::chrono::milliseconds timeout, int attempts,
                                          std::chrono::milliseconds routedTimeout = kHubTimeout);
    // The two ways a built frame goes on the line.
    bool SendFrameAndWait(int address, const QByteArray &frame, QByteArray &reply,
                          std::chrono::milliseconds timeout);
    bool SendFrameNoReply(int address, const QByteArray &frame, QByteArray &reply);
    // Raw bytes to the line when it is open.
    void WritePort(const QByteArray &bytes);

    // Work that needs the bus, from a handler that may run inside a wait: runs now (true)
    // when the bus is free and no wait is under way, else is queued (false). Queued work
    // runs, in order and whole, from the program's own event loop once no send routine,
    // hold or wait is under way: never inside the send routine that was busy, so its
    // caller uses its reply before anything else touches the bus. A turn of the loop runs
    // the work queued before it; what that work queues runs at the next turn.
    bool RunWhenFree(std::function<void()> work);
    // Work that must not run on its caller's stack (a socket's readyRead, whose connection
    // the work may close): always queued, and run like RunWhenFree's queued work.
    void Post(std::function<void()> work);
    // Post's work that changes the records but neither touches the bus nor waits (a
    // kiosk's reservation or ticket): queued and run in order with the other, and besides
    // at each step of a held sequence (the start of a Pause outside any send or wait),
    // where the sequence holds no records, so it is not held back for the whole sequence.
    void PostOffBus(std::function<void()> work);
    qsizetype PendingWork() const { return static_cast<qsizetype>(m_pending.size()); }
    // At the program's end: the queued PostOffBus work runs now, in order, with what it
    // queues in turn (a kiosk's ticket report is not lost with the queue); the bus work stays
    // queued and goes with the program.
    void RunOffBusWorkAtEnd();

    // Keeps queued work back across a sequence of exchanges and pauses (an upload), so a
    // handler's exchange cannot land between them. Lives on the stack of the routine that
    // runs the sequence; a sequence that returns to the event loop between its steps ends
    // its hold there. Nests.
    class Hold
    {
    public:
        explicit Hold(Bus &bus);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        Bus &m_bus;
    };

    // The pause between the steps of a held sequence (PauseFor). It is a wait: a handler
    // that sends during it is refused, and work it posts waits for the hold's end, but for
    // the PostOffBus work, which runs as the pause begins.
    void Pause(std::chrono::milliseconds duration);

    // Entries 0 to 31 back to 0; higher addresses keep counting.
    void ResetSequenceTable();
    void TransacSoftReset();
    int SequenceTable(int address) const { return m_sequence[address & 0xFF]; }
    void SetSequenceTable(int address, int value);

    // True while a send routine, a pause, a hold or a wait is under way: RunWhenFree queues.
    bool BusInUse() const { return !BusFree(); }
    int16_t RetryCount() const { return m_retryCount; }
    void SetRetryCount(int16_t count) { m_retryCount = count; }
    int32_t BusActivityCount() const { return m_busActivityCount; }
    void SetBusActivityCount(int32_t count) { m_busActivityCount = count; }
    bool AckReceived() const { return m_receiver.AckReceived(); }
    // A reply from the asked address has come and its exchange has not yet taken it.
    bool FrameReceived() const { return m_replyReady; }
    const QByteArray &ReceiveBuffer() const { return m_receiver.ReceiveBuffer(); }
    BusError LastError() const { return m_lastError; }

    // The raw traffic display (every received chunk) and the test window's view of every
    // frame sent by SendFrameAndWait; empty functions show nothing. There is one raw
    // traffic display: the device test window takes it over while it is loaded and gives
    // back the one it found (RawTrafficView) when it unloads.
    void SetRawTrafficView(std::function<void(const QByteArray &)> view);
    const std::function<void(const QByteArray &)> &RawTrafficView() const { return m_rawView; }
    void SetSentFrameView(std::function<void(const QByteArray &)> view);

signals:
    // After every arrival of bytes and when the link is lost: what a waiting exchange
    // wakes on.
    void ReceiveProgress();
    // An exchange of SendFrameAndWait ended.
    void ExchangeEnded();

private:
    void OnBytesArrived(const QByteArray &bytes);
    void DropFrame(const QByteArray &frame, const QByteArray &reason);
    void LogDropped(const QByteArray &line);
    // Queues one call of DrainPending on the event loop, when work waits and none is queued.
    void PostDrain();
    void DrainPending();
    // Runs the PostOffBus work queued as a step of a held sequence begins, in order, leaving
    // the rest queued.
    void RunOffBusWork();
    // Runs queued PostOffBus work in order until `most` queued entries were reached.
    void RunOffBusQueued(size_t most);
    // One queued work; a failure is logged and the queue goes on.
    static void RunQueued(const std::function<void()> &work);
    bool BusFree() const;
    // Refuses a send started inside a wait; false means refused.
    bool EnterSend(int address);
    void LeaveSend();
    friend class SendScope;

    BusLink &m_link;
    FrameReceiver m_receiver;
    LogLimiter m_dropLog;
    QTimer m_dropLogFlush;
    std::array<uint8_t, 256> m_sequence{};
    bool m_expecting = false;   // an exchange waits for a reply from m_expectedAddress
    char m_expectedAddress = 0; // its address character
    bool m_replyReady = false;  // m_reply holds that reply
    QByteArray m_reply;
    int m_depth = 0; // send routines and pauses under way, outermost first
    bool m_draining = false;
    bool m_drainPosted = false;
    int m_holds = 0;
    int16_t m_retryCount = 1;
    int32_t m_busActivityCount = 0;
    BusError m_lastError = BusError::None;
    struct Queued
    {
        std::function<void()> work;
        bool offBus = false;
    };
    std::deque<Queued> m_pending;
    std::function<void(const QByteArray &)> m_rawView;
    std::function<void(const QByteArray &)> m_sentView;
};

} // namespace hall
