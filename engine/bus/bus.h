// The bus master: one exchange at a time over a BusLink. Builds the frames, keeps the
// per-address sequence characters, runs the receive state machine on arriving bytes,
// waits for replies on a monotonic deadline, and queues the bus work of handlers that run
// while an exchange waits, so exchanges never nest or interleave.
#pragma once

#include "engine/bus/buserror.h"
#include "engine/bus/framereceiver.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace hall {

class BusLink;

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
    // `link` must outlive the bus.
    explicit Bus(BusLink &link, ::QObject *parent = nullptr);

    // One command to one address, up to `attempts` times (at least once), each with a new
    // sequence character; true when a reply with a good checksum came, which `reply` then
    // holds STX to ETX. Address 127 is written without waiting and returns true. False at
    // once, nothing sent, when the link is closed or an exchange is already waiting.
    bool SendCommand(int address, char letter, const QByteArray &data, QByteArray &reply,
                     std::chrono::milliseconds timeout, int attempts);
    // SendCommand to the unit itself with `timeout`, or through its hub with "N" + unit
    // address character + letter + data and `routedTimeout`; the hub's reply loses its
    // sixth character so the unit's letter stands at position 6. False, nothing sent,
    // behind a hub that is not on the bus.
    bool SendPrinterCommand(const UnitRoute &route, char letter, const QByteArray &data,
                            QByteArray &reply, std::chrono::milliseconds timeout, int attempts,
                            std::chrono::milliseconds routedTimeout = kHubTimeout);
    // The two ways a built frame goes on the line.
    bool SendFrameAndWait(int address, const QByteArray &frame, QByteArray &reply,
                          std::chrono::milliseconds timeout);
    bool SendFrameNoReply(int address, const QByteArray &frame, QByteArray &reply);
    // Raw bytes to the line when it is open.
    void WritePort(const QByteArray &bytes);

    // Work that needs the bus, from a handler that may run while an exchange waits: runs
    // now (true) when the bus is free, else is queued (false) and runs, in order, as soon
    // as the exchange, the hold or the queued work before it ends.
    bool RunWhenFree(std::function<void()> work);
    qsizetype PendingWork() const { return static_cast<qsizetype>(m_pending.size()); }

    // Keeps queued work back across a sequence of exchanges and pauses (an upload), so a
    // handler's exchange cannot land between them. Nests.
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

    // Entries 0 to 31 back to 0; higher addresses keep counting.
    void ResetSequenceTable();
    void TransacSoftReset() { m_receiver.TransacSoftReset(); }
    int SequenceTable(int address) const { return m_sequence[address & 0xFF]; }
    void SetSequenceTable(int address, int value);

    // True while SendFrameAndWait runs (what shutdown waits for).
    bool CommBusy() const { return m_commBusy; }
    // True while a send routine is under way or work is held back: RunWhenFree queues.
    bool BusInUse() const { return !BusFree(); }
    int16_t RetryCount() const { return m_retryCount; }
    void SetRetryCount(int16_t count) { m_retryCount = count; }
    int32_t BusActivityCount() const { return m_busActivityCount; }
    void SetBusActivityCount(int32_t count) { m_busActivityCount = count; }
    bool AckReceived() const { return m_receiver.AckReceived(); }
    bool FrameReceived() const { return m_receiver.FrameReceived(); }
    const QByteArray &ReceiveBuffer() const { return m_receiver.ReceiveBuffer(); }
    BusError LastError() const { return m_lastError; }

    // The raw traffic display (every received chunk) and the test window's view of every
    // frame sent by SendFrameAndWait; empty functions show nothing.
    void SetRawTrafficView(std::function<void(const QByteArray &)> view);
    void SetSentFrameView(std::function<void(const QByteArray &)> view);

signals:
    // After every arrival of bytes and when the link is lost: what a waiting exchange
    // wakes on.
    void ReceiveProgress();
    // An exchange ended (CommBusy is false again).
    void ExchangeEnded();

private:
    void OnBytesArrived(const QByteArray &bytes);
    void RunPendingWork();
    bool BusFree() const { return m_depth == 0 && !m_draining && m_holds == 0; }
    // Refuses a send that a handler starts inside a wait; false means refused.
    bool EnterSend(int address);
    void LeaveSend();
    friend class SendScope;

    BusLink &m_link;
    FrameReceiver m_receiver;
    std::array<uint8_t, 256> m_sequence{};
    bool m_commBusy = false;
    bool m_waiting = false; // inside the reply wait: any send now would be nested
    int m_depth = 0;        // send routines under way, outermost first
    bool m_draining = false;
    int m_holds = 0;
    int16_t m_retryCount = 1;
    int32_t m_busActivityCount = 0;
    BusError m_lastError = BusError::None;
    std::deque<std::function<void()>> m_pending;
    std::function<void(const QByteArray &)> m_rawView;
    std::function<void(const QByteArray &)> m_sentView;
};

} // namespace hall
