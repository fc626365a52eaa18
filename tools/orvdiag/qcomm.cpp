// The serial bus control of the diagnostics program.
#include "tools/orvdiag/qcomm.h"

#include "engine/bus/busframe.h"
#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "engine/bus/unitclock.h"
#include "engine/shared/wait.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace hall {

namespace {

constexpr int kSequenceLimit = 9;       // sequence digits run 0..9
constexpr int kResetSequenceBelow = 32; // VCommOpen clears the digits of addresses 0..31
constexpr qsizetype kAddressIndex = 1;  // STX, then the address character

} // namespace

QComm::QComm(const Clock &clock, const QCommSettings &settings, ::QObject *parent)
    : ::QObject(parent), m_clock(clock), m_settings(settings)
{
    connect(&m_port, &QSerialPort::readyRead, this, &QComm::OnPortReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QComm::OnPortError);
}

QByteArray QComm::FriendlyName() const
{
    if (!m_devicePath.isEmpty())
        return m_devicePath;
    return "COM" + QByteArray::number(m_settings.PortNumber);
}

bool QComm::VCommOpen()
{
    std::fill(m_sequence.begin(), m_sequence.begin() + kResetSequenceBelow, 0);
    m_receiver.TransacSoftReset();
    const bool open = OpenPort();
    emit ChangeStatus(FriendlyName(), m_settings.BaudRate, open, open);
    return open;
}

bool QComm::OpenPort()
{
    if (m_port.isOpen())
        m_port.close();
    // The device name goes through the bus's port names: "COMn" is a serial device, a
    // device path is taken only from the serial device folders.
    QString path;
    const int baud = hall::BaudRate(m_settings.BaudRate);
    if (!PortDevicePath(FriendlyName(), path) || baud == 0)
        return false;
    ApplyLineSettings(m_port, path, baud);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    // Bytes that came before the opening belong to no exchange of this control.
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
    return true;
}

void QComm::VCommClose()
{
    if (!m_port.isOpen())
        return;
    m_port.close();
    // A wait under way ends now rather than at its deadline.
    emit ReceiveProgress();
}

void QComm::SetLogData(bool on)
{
    if (m_settings.LogData == on)
        return;
    m_settings.LogData = on;
    emit LogDataChanged(on);
}

void QComm::AppendToLog(const QByteArray &bytes)
{
    m_log.Append(bytes);
    emit LogChanged();
}

void QComm::ClearLog()
{
    m_log.Clear();
    emit LogChanged();
}

QByteArray QComm::EscapeMsg(const QByteArray &data)
{
    return hall::EscapeMsg(data);
}

bool QComm::MayStartExchange(int addr) const
{
    if (!m_port.isOpen())
        return false;
    // An exchange waits inside a local event loop: a handler running in it (or in any
    // other wait) must not start a second one, whose frames and answer would mix with the
    // first.
    if (m_busy || WaitDepth() > 0) {
        ReportWaitBreach("QComm busy, nested send to " + QByteArray::number(addr) + " refused");
        return false;
    }
    return true;
}

bool QComm::SendCommand(int addr, char cmd, const QByteArray &data, QByteArray &reply)
{
    if (!MayStartExchange(addr))
        return false;
    if (addr == kBroadcastAddress) {
        SendFrameNoReply(BuildCommandFrame(addr, kBroadcastSequence, cmd, data));
        return true;
    }
    const QByteArray frame =
        BuildCommandFrame(addr, static_cast<char>('0' + SequenceTable(addr)), cmd, data);
    if (SendFrameAndWait(addr, frame, reply))
        return true;
    m_receiver.TransacSoftReset();
    return false;
}

int16_t QComm::SendCommandX(int addr, char cmd, const QByteArray &data, QByteArray &reply)
{
    if (!MayStartExchange(addr))
        return kNoAnswer;
    const char sequence = addr == kBroadcastAddress ? kBroadcastSequence
                                                    : static_cast<char>('0' + SequenceTable(addr));
    const QByteArray frame = BuildCommandFrame(addr, sequence, cmd, data);
    if (!SendFrameAndWait(addr, frame, reply)) {
        m_receiver.TransacSoftReset();
        return kNoAnswer;
    }
    return reply == frame ? kLoopedBack : kAnswered;
}

bool QComm::SendCommandU(int addr, char cmd, const QByteArray &data)
{
    if (!MayStartExchange(addr))
        return false;
    SendFrameNoReply(
        BuildCommandFrame(addr, static_cast<char>('0' + SequenceTable(addr)), cmd, data));
    return true;
}

bool QComm::SendData(int id, const QByteArray &data)
{
    QByteArray reply;
    return SendCommand(id, 'H', data, reply);
}

bool QComm::SendRealTime(int id)
{
    QByteArray reply;
    return SendCommand(id, 'T', clock7(m_clock), reply);
}

bool QComm::CheckItem(int id)
{
    QByteArray reply;
    return SendCommand(id, 'P', {}, reply);
}

bool QComm::AnswerWaiting(int addr) const
{
    return m_receiver.FrameReceived() &&
           m_receiver.ReceiveBuffer().at(kAddressIndex) == AddressChar(addr);
}

bool QComm::SendFrameAndWait(int addr, const QByteArray &frame, QByteArray &reply)
{
    SetBusy(true);
    m_waitAddress = addr;
    const int transmissions = std::max<int>(1, m_settings.ErrorRetry);
    // The very same frame each time: a unit that missed it sees the same sequence digit.
    for (int t = 0; t < transmissions && m_port.isOpen(); ++t) {
        m_receiver.ClearFrameReceived();
        WritePort(WireBytes(frame));
        WaitUntil([this, addr] { return AnswerWaiting(addr) || !m_port.isOpen(); },
                  QDeadlineTimer(m_settings.ReplyWait, Qt::PreciseTimer), this,
                  &QComm::ReceiveProgress);
        if (AnswerWaiting(addr))
            break;
    }
    const bool answered = AnswerWaiting(addr);
    if (answered) {
        WritePort(QByteArray(1, kAck));
        reply = m_receiver.TakeFrame();
    }
    uint8_t &sequence = m_sequence[addr & 0xFF];
    sequence = sequence >= kSequenceLimit ? 0 : sequence + 1;
    m_waitAddress = -1;
    SetBusy(false);
    return answered;
}

void QComm::SendFrameNoReply(const QByteArray &frame)
{
    WritePort(WireBytes(frame));
}

void QComm::WritePort(const QByteArray &bytes)
{
    // A failed write is not reported: the exchange runs into its time-out.
    if (m_port.isOpen() && m_port.write(bytes) == bytes.size())
        m_port.flush();
}

void QComm::SetBusy(bool busy)
{
    m_busy = busy;
    emit BusyChanged(busy);
}

void QComm::OnBytesReceived(const QByteArray &bytes)
{
    if (m_settings.LogData)
        AppendToLog(bytes);
    m_receiver.Feed(bytes);
    // Only the unit that was asked answers an exchange: a frame from any other address
    // (a late answer to an earlier exchange, a unit that misread its address) is dropped,
    // and the wait goes on.
    if (m_waitAddress >= 0 && m_receiver.FrameReceived() && !AnswerWaiting(m_waitAddress))
        m_receiver.TransacSoftReset();
    emit ReceiveProgress();
}

void QComm::OnPortReadyRead()
{
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        OnBytesReceived(bytes);
}

void QComm::OnPortError(QSerialPort::SerialPortError error)
{
    // A vanished device (a pty whose far end closed, a USB adapter pulled) reports these
    // over and over while the port stays open: close it at the first one.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port.isOpen())
        return;
    m_port.close();
    emit PortLost();
    emit ReceiveProgress();
}

} // namespace hall
