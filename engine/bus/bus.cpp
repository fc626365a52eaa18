// The bus master's exchanges and its queue of waiting work.
#include "engine/bus/bus.h"

#include "engine/bus/busframe.h"
#include "engine/bus/buslink.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/wait.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <exception>

namespace hall {

namespace {

constexpr int kSequenceLimit = 9;       // sequence digits run 0..9
constexpr int kResetSequenceBelow = 32; // ResetSequenceTable clears addresses 0..31
// The hub's "N" stands at this position of a routed reply (STX = 1); the unit's letter
// follows it.
constexpr qsizetype kRoutedLetterIndex = 5;

QByteArray AddressText(int address)
{
    return QByteArray::number(address);
}

} // namespace

// Counts a send routine for as long as it runs; the outermost one's end lets queued work run.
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

Bus::Bus(BusLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(&m_link, &BusLink::BytesArrived, this, &Bus::OnBytesArrived);
    connect(&m_link, &BusLink::LinkLost, this, &Bus::ReceiveProgress);
    m_receiver.SetReporter([](qsizetype dropped, const char *reason, const QByteArray &head) {
        AddLog("Bus frame dropped, " + QByteArray(reason) + ", " + QByteArray::number(dropped) +
               " bytes: " + head.toHex(' '));
    });
}

bool Bus::EnterSend(int address)
{
    if (m_waiting) {
        m_lastError = BusError::Busy;
        AddLog("Bus busy, nested send to " + AddressText(address) + " refused");
        return false;
    }
    ++m_depth;
    return true;
}

void Bus::LeaveSend()
{
    if (--m_depth == 0)
        RunPendingWork();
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
    m_commBusy = true;
    const int transmissions = std::max<int>(1, m_retryCount);
    for (int t = 0; t < transmissions; ++t) {
        if (m_sentView)
            m_sentView(">>>" + frame);
        m_receiver.ClearFrameReceived();
        WritePort(WireBytes(frame));
        m_waiting = true;
        WaitUntil([this] { return m_receiver.FrameReceived() || !m_link.IsOpen(); },
                  QDeadlineTimer(timeout, Qt::PreciseTimer), this, &Bus::ReceiveProgress);
        m_waiting = false;
        if (m_receiver.FrameReceived() || !m_link.IsOpen())
            break;
    }
    bool ok = false;
    if (m_receiver.FrameReceived()) {
        WritePort(QByteArray(1, kAck));
        reply = m_receiver.TakeFrame();
        m_lastError = BusError::None;
        ok = true;
    } else {
        reply = m_receiver.ReceiveBuffer();
        m_lastError = m_link.IsOpen() ? BusError::NoReply : BusError::LinkLost;
    }
    uint8_t &sequence = m_sequence[address & 0xFF];
    sequence = sequence >= kSequenceLimit ? 0 : sequence + 1;
    m_commBusy = false;
    emit ExchangeEnded();
    return ok;
}

bool Bus::SendFrameNoReply(int address, const QByteArray &frame, QByteArray &reply)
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

bool Bus::RunWhenFree(std::function<void()> work)
{
    if (!work)
        return false;
    if (BusFree() && m_pending.empty()) {
        work();
        return true;
    }
    m_pending.push_back(std::move(work));
    return false;
}

void Bus::RunPendingWork()
{
    if (!BusFree())
        return;
    // The work runs before the send that let it go returns: its exchanges must not change
    // the error that send's caller reads.
    const BusError senderError = m_lastError;
    m_draining = true;
    while (!m_pending.empty()) {
        std::function<void()> work = std::move(m_pending.front());
        m_pending.pop_front();
        try {
            work();
        } catch (const std::exception &e) {
            AddLog("Bus work failed, " + QByteArray(e.what()));
        } catch (...) {
            AddLog("Bus work failed");
        }
    }
    m_draining = false;
    m_lastError = senderError;
}

Bus::Hold::Hold(Bus &bus) : m_bus(bus)
{
    ++m_bus.m_holds;
}

Bus::Hold::~Hold()
{
    if (--m_bus.m_holds == 0)
        m_bus.RunPendingWork();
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
    m_receiver.Feed(bytes);
    emit ReceiveProgress();
}

} // namespace hall
