// The bus master's exchanges and its queue of waiting work.
#include "engine/bus/bus.h"

#include "engine/bus/busframe.h"
#include "engine/bus/buslink.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/wait.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <exception>
#include <limits>

namespace hall {

namespace {

constexpr int kSequenceLimit = 9;       // sequence digits run 0..9
constexpr int kResetSequenceBelow = 32; // ResetSequenceTable clears addresses 0..31
// The hub's "N" stands at this position of a routed reply (STX = 1); the unit's letter
// follows it.
constexpr qsizetype kRoutedLetterIndex = 5;
// A reply's address character, counting STX as 0.
constexpr qsizetype kAddressIndex = 1;

QByteArray AddressText(int address)
{
    return QByteArray::number(address);
}

QByteArray AddressOf(char addressChar)
{
    return AddressText(static_cast<unsigned char>(addressChar) - kAddressBase);
}

} // namespace

// Counts a send routine for as long as it runs; the outermost one's end lets queued work
// run from the event loop.
class SendScope
{
public:
    SendScope(Bus &bus, int address) : m_bus(bus), m_entered(bus.EnterSend(address)) {}
    ~SendScope()
    {
        if (m_entered)
            m_bus.LeaveSend();
    }
    SendScope(const SendScope &) = delete;
    SendScope &operator=(const SendScope &) = delete;
    bool Entered() const { return m_entered; }

private:
    Bus &m_bus;
    bool m_entered;
};

Bus::Bus(BusLink &link, ::QObject *parent) : Bus(link, DefaultClock(), parent) {}

Bus::Bus(BusLink &link, const Clock &clock, ::QObject *parent)
    : ::QObject(parent), m_link(link), m_dropLog("Bus frames dropped", clock)
{
    connect(&m_link, &BusLink::BytesArrived, this, &Bus::OnBytesArrived);
    connect(&m_link, &BusLink::LinkLost, this, &Bus::ReceiveProgress);
    connect(&Waits(), &WaitNotices::OutermostWaitEnded, this, &Bus::PostDrain);
    m_receiver.SetReporter([this](qsizetype dropped, const char *reason, const QByteArray &head) {
        LogDropped("Bus frame dropped, " + QByteArray(reason) + ", " + QByteArray::number(dropped) +
                   " bytes: " + head.toHex(' '));
    });
    m_dropLogFlush.setSingleShot(true);
    connect(&m_dropLogFlush, &QTimer::timeout, this, [this] { m_dropLog.Flush(); });
}

bool Bus::BusFree() const
{
    return m_depth == 0 && !m_draining && m_holds == 0 && WaitDepth() == 0;
}

bool Bus::EnterSend(int address)
{
    if (WaitDepth() > 0) {
        // A handler running inside a wait: sending now would put a second exchange on the
        // line while the first one's reply may be arriving.
        m_lastError = BusError::Busy;
        const QByteArray what = "Bus busy, nested send to " + AddressText(address) + " refused";
        AddLog(what);
        ReportWaitBreach(what);
        return false;
    }
    ++m_depth;
    return true;
}

void Bus::LeaveSend()
{
    if (--m_depth == 0)
        PostDrain();
}

bool Bus::SendCommand(int address, char letter, const QByteArray &data, QByteArray &reply,
                      std::chrono::milliseconds timeout, int attempts)
{
    if (!m_link.IsOpen()) {
        m_lastError = BusError::PortClosed;
        return false;
    }
    SendScope scope(*this, address);
    if (!scope.Entered())
        return false;
    bool sent = false;
    const int tries = std::max(1, attempts);
    // A link lost during an attempt ends the attempts: the port is closed now.
    for (int attempt = 0; attempt < tries && !sent && m_link.IsOpen(); ++attempt) {
        const char sequence = address == kBroadcastAddress
                                  ? kBroadcastSequence
                                  : static_cast<char>('0' + SequenceTable(address));
        const QByteArray frame = BuildCommandFrame(address, sequence, letter, data);
        sent = address == kBroadcastAddress ? SendFrameNoReply(address, frame, reply)
                                            : SendFrameAndWait(address, frame, reply, timeout);
    }
    if (!sent)
        m_receiver.TransacSoftReset();
    return sent;
}

bool Bus::SendPrinterCommand(const UnitRoute &route, char letter, const QByteArray &data,
                             QByteArray &reply, std::chrono::milliseconds timeout, int attempts,
                             std::chrono::milliseconds routedTimeout)
{
    if (!route.behindHub)
        return SendCommand(route.address, letter, data, reply, timeout, attempts);
    if (!route.hubOnBus) {
        m_lastError = BusError::NoRoute;
        return false;
    }
    QByteArray routed;
    routed.append(AddressChar(route.address));
    routed.append(letter);
    routed.append(data);
    // The hub answers for its member: the reply is taken from the hub's address.
    const bool ok = SendCommand(route.hubAddress, 'N', routed, reply, routedTimeout, attempts);
    if (reply.size() > kRoutedLetterIndex)
        reply.remove(kRoutedLetterIndex, 1);
    return ok;
}

bool Bus::SendFrameAndWait(int address, const QByteArray &frame, QByteArray &reply,
                           std::chrono::milliseconds timeout)
{
    SendScope scope(*this, address);
    if (!scope.Entered())
        return false;
    m_expectedAddress = AddressChar(address);
    m_replyReady = false;
    m_reply.clear();
    m_expecting = true;
    const int transmissions = std::max<int>(1, m_retryCount);
    for (int t = 0; t < transmissions; ++t) {
        if (m_sentView)
            m_sentView(">>>" + frame);
        // Whatever half a frame an earlier exchange left behind is dropped: the reply
        // handed back holds only what this transmission receives.
        m_receiver.TransacSoftReset();
        WritePort(WireBytes(frame));
        WaitUntil([this] { return m_replyReady || !m_link.IsOpen(); },
                  QDeadlineTimer(timeout, Qt::PreciseTimer), this, &Bus::ReceiveProgress);
        if (m_replyReady || !m_link.IsOpen())
            break;
    }
    m_expecting = false;
    bool ok = false;
    if (m_replyReady) {
        WritePort(QByteArray(1, kAck));
        reply = m_reply;
        m_lastError = BusError::None;
        ok = true;
    } else {
        // Only a frame still arriving; a whole one here came from another address.
        reply = m_receiver.InFrame() ? m_receiver.ReceiveBuffer() : QByteArray();
        m_lastError = m_link.IsOpen() ? BusError::Timeout : BusError::LinkLost;
    }
    m_replyReady = false;
    m_reply.clear();
    uint8_t &sequence = m_sequence[address & 0xFF];
    sequence = sequence >= kSequenceLimit ? 0 : sequence + 1;
    emit ExchangeEnded();
    return ok;
}

bool Bus::SendFrameNoReply(int address, const QByteArray &frame, [[maybe_unused]] QByteArray &reply)
{
    SendScope scope(*this, address);
    if (!scope.Entered())
        return false;
    WritePort(WireBytes(frame));
    m_lastError = BusError::None;
    return true;
}

void Bus::WritePort(const QByteArray &bytes)
{
    if (m_link.IsOpen())
        m_link.Write(bytes);
}

void Bus::Pause(std::chrono::milliseconds duration)
{
    RunOffBusWork();
    ++m_depth;
    PauseFor(duration);
    LeaveSend();
}

bool Bus::RunWhenFree(std::function<void()> work)
{
    if (!work)
        return false;
    if (BusFree() && m_pending.empty()) {
        work();
        return true;
    }
    m_pending.push_back({std::move(work), false});
    PostDrain();
    return false;
}

void Bus::Post(std::function<void()> work)
{
    if (!work)
        return;
    m_pending.push_back({std::move(work), false});
    PostDrain();
}

void Bus::PostOffBus(std::function<void()> work)
{
    if (!work)
        return;
    m_pending.push_back({std::move(work), true});
    PostDrain();
}

void Bus::RunOffBusWork()
{
    // Only between the steps of the held sequence itself: inside a send or a wait the
    // records may be half changed by the routine that waits.
    if (m_holds == 0 || m_depth > 0 || WaitDepth() > 0)
        return;
    // What this work queues in turn (a client's next message) waits for the next step.
    RunOffBusQueued(m_pending.size());
}

void Bus::RunOffBusWorkAtEnd()
{
    RunOffBusQueued(std::numeric_limits<size_t>::max());
}

void Bus::RunOffBusQueued(size_t most)
{
    // By index: the work may queue more, which counts against `most` as it is reached.
    for (size_t i = 0; i < m_pending.size() && most > 0; --most) {
        if (!m_pending[i].offBus) {
            ++i;
            continue;
        }
        std::function<void()> work = std::move(m_pending[i].work);
        m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
        RunQueued(work);
    }
}

void Bus::PostDrain()
{
    if (m_pending.empty() || m_drainPosted)
        return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, &Bus::DrainPending, Qt::QueuedConnection);
}

void Bus::DrainPending()
{
    m_drainPosted = false;
    // Delivered inside a wait, or while a hold lasts: the end of that wait, send routine
    // or hold posts the drain again.
    if (!BusFree())
        return;
    // One turn runs the work queued before it. What that work queues in turn (a client's
    // next message, handled once its last one's work ran) waits for the next turn, behind the
    // events that came meanwhile: a peer's burst never holds the hall's thread, and the bus's
    // own steps and the other peers are served between its messages.
    m_draining = true;
    for (size_t turn = m_pending.size(); turn > 0 && !m_pending.empty(); --turn) {
        std::function<void()> work = std::move(m_pending.front().work);
        m_pending.pop_front();
        RunQueued(work);
    }
    m_draining = false;
    PostDrain();
}

void Bus::RunQueued(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        AddLog("Bus work failed, " + QByteArray(e.what()));
    } catch (...) {
        AddLog("Bus work failed");
    }
}

Bus::Hold::Hold(Bus &bus) : m_bus(bus)
{
    ++m_bus.m_holds;
}

Bus::Hold::~Hold()
{
    if (--m_bus.m_holds == 0)
        m_bus.PostDrain();
}

void Bus::TransacSoftReset()
{
    m_receiver.TransacSoftReset();
}

void Bus::ResetSequenceTable()
{
    std::fill(m_sequence.begin(), m_sequence.begin() + kResetSequenceBelow, 0);
}

void Bus::SetSequenceTable(int address, int value)
{
    m_sequence[address & 0xFF] = static_cast<uint8_t>(std::clamp(value, 0, kSequenceLimit));
}

void Bus::SetRawTrafficView(std::function<void(const QByteArray &)> view)
{
    m_rawView = std::move(view);
}

void Bus::SetSentFrameView(std::function<void(const QByteArray &)> view)
{
    m_sentView = std::move(view);
}

void Bus::OnBytesArrived(const QByteArray &bytes)
{
    m_busActivityCount = kBusActivityTicks;
    if (m_rawView)
        m_rawView(bytes);
    const QList<QByteArray> frames = m_receiver.Feed(bytes);
    for (const QByteArray &frame : frames) {
        const char from = frame.at(kAddressIndex);
        if (m_expecting && !m_replyReady && from == m_expectedAddress) {
            m_reply = frame;
            m_replyReady = true;
        } else if (m_expecting) {
            // A unit answering late, after its own exchange gave up: taking it would hand
            // the asked unit's caller another unit's key.
            DropFrame(frame, "from address " + AddressOf(from) + " while waiting for " +
                                 AddressOf(m_expectedAddress));
        } else {
            DropFrame(frame, "from address " + AddressOf(from) + " with no exchange waiting");
        }
    }
    // Every whole frame has been taken or dropped above; the receiver keeps only a frame
    // still arriving.
    if (m_receiver.FrameReceived())
        m_receiver.TakeFrame();
    emit ReceiveProgress();
}

void Bus::DropFrame(const QByteArray &frame, const QByteArray &reason)
{
    LogDropped("Bus frame dropped, " + reason + ", " + QByteArray::number(frame.size()) +
               " bytes: " + frame.left(kDroppedHeadBytes).toHex(' '));
}

void Bus::LogDropped(const QByteArray &line)
{
    if (!m_dropLog.Add(line) && !m_dropLogFlush.isActive())
        m_dropLogFlush.start(m_dropLog.UntilNextLine());
}

} // namespace hall
