// The serial bus control of the diagnostics program: one serial port, driven as the bus
// master. It builds frames, sends them, waits for the answer of the unit it asked, checks
// and acknowledges it, and keeps the byte log of everything received. No widget here: the
// log widget (QCommLog) shows the log and sends typed keys.
//
// Its exchange is not the main program's: every wait lasts the control's own reply wait
// (2.0 s) whatever the caller wants, a silent unit gets the very same frame again
// (ErrorRetry transmissions in all), and the sequence digit of an address advances once
// per addressed call.
#pragma once

#include "engine/bus/framereceiver.h"
#include "tools/orvdiag/bytelog.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

#include <array>
#include <chrono>
#include <cstdint>

namespace hall {

class Clock;

// The control's settings, fixed when it is made. The defaults are the control's own.
struct QCommSettings
{
    int16_t PortNumber = 1;         // "COM" + the number, unless DevicePath names the device
    QByteArray BaudRate = "38400";  // the speed text as stored
    QByteArray srcAddress = "0001"; // kept only
    bool AddressAble = false;       // kept only
    bool LogData = false;           // log received bytes (and show the log)
    int16_t ErrorRetry = 2;         // transmissions per addressed exchange; 1 when below 1
    // How long each transmission waits for the answer. Tests shorten it where the wait is
    // not what they look at.
    std::chrono::milliseconds ReplyWait{2000};
};

class QComm final : public ::QObject
{
    Q_OBJECT
public:
    // Answers of SendCommandX.
    static constexpr int16_t kAnswered = 0;
    static constexpr int16_t kLoopedBack = 1; // the answer is the frame that was sent
    static constexpr int16_t kNoAnswer = -1;

    // `clock` gives the date and time that SendRealTime sends and must outlive the control.
    explicit QComm(const Clock &clock, const QCommSettings &settings = {},
                   ::QObject *parent = nullptr);
    QComm(const QComm &) = delete;
    QComm &operator=(const QComm &) = delete;

    // Sequence digits of addresses 0..31 back to 0, the receiver cleared, the port
    // (re)opened: 8N1, no flow control, input that arrived before dropped. Raises
    // ChangeStatus with the result, which it returns; a failure shows no message.
    bool VCommOpen();
    // Closes the port when it is open. Raises nothing.
    void VCommClose();

    // One exchange with unit `addr`: true when it answered with a good frame, which `reply`
    // then holds from STX to ETX. To the broadcast address 127 the frame goes out with "*"
    // and no wait, the result is true and `reply` is untouched. The sequence digit of an
    // addressed call advances whether or not the unit answered. `data` goes out as it is
    // (escape it with EscapeMsg first where it needs it). False, nothing sent, when the port
    // is closed or an exchange is already waiting.
    bool SendCommand(int addr, char cmd, const QByteArray &data, QByteArray &reply);
    // SendCommand that also tells a line that echoes the PC's bytes: kAnswered, kLoopedBack
    // or kNoAnswer (also for a closed port). Always waits, to address 127 too.
    int16_t SendCommandX(int addr, char cmd, const QByteArray &data, QByteArray &reply);
    // Sends one frame with the address's present sequence digit (127 too) and neither
    // waits nor advances the digit. False, nothing sent, when the port is closed or an
    // exchange waits.
    bool SendCommandU(int addr, char cmd, const QByteArray &data);
    static QByteArray EscapeMsg(const QByteArray &data);

    // "H" with `data`, "T" with the date and time of the units, "P" with no data; the
    // answer itself is dropped.
    bool SendData(int id, const QByteArray &data);
    bool SendRealTime(int id);
    bool CheckItem(int id);

    // Raw bytes to the line when the port is open (a key typed into the log).
    void WritePort(const QByteArray &bytes);
    // The receive event: what the port hands over, logged and run through the receiver.
    void OnBytesReceived(const QByteArray &bytes);

    int16_t PortNumber() const { return m_settings.PortNumber; }
    void SetPortNumber(int16_t number) { m_settings.PortNumber = number; }
    const QByteArray &BaudRate() const { return m_settings.BaudRate; }
    void SetBaudRate(const QByteArray &baud) { m_settings.BaudRate = baud; }
    // A device path ("/dev/ttyUSB0") opened in place of COM<PortNumber>; empty for none.
    const QByteArray &DevicePath() const { return m_devicePath; }
    void SetDevicePath(const QByteArray &path) { m_devicePath = path; }
    // What ChangeStatus names the port: the device path, or "COM" + PortNumber.
    QByteArray FriendlyName() const;
    const QByteArray &srcAddress() const { return m_settings.srcAddress; }
    void SetsrcAddress(const QByteArray &address) { m_settings.srcAddress = address; }
    bool AddressAble() const { return m_settings.AddressAble; }
    void SetAddressAble(bool on) { m_settings.AddressAble = on; }
    bool LogData() const { return m_settings.LogData; }
    void SetLogData(bool on);
    int16_t ErrorRetry() const { return m_settings.ErrorRetry; }
    void SetErrorRetry(int16_t count) { m_settings.ErrorRetry = count; }
    std::chrono::milliseconds ReplyWait() const { return m_settings.ReplyWait; }

    // True while an addressed exchange waits for its answer.
    bool Busy() const { return m_busy; }
    bool IsOpened() const { return m_port.isOpen(); }
    // Nothing sets it: the receiver never reports itself busy.
    bool RxBusy() const { return false; }
    int SequenceTable(int addr) const { return m_sequence[addr & 0xFF]; }
    const FrameReceiver &Receiver() const { return m_receiver; }
    const ByteLog &Log() const { return m_log; }
    // Adds bytes to the log as if received (a key typed into it), and empties it.
    void AppendToLog(const QByteArray &bytes);
    void ClearLog();

signals:
    // Raised by every opening: the port's name, the speed text, and both flags true when
    // the port opened, false when it did not.
    void ChangeStatus(const QByteArray &friendlyName, const QByteArray &baudRate, bool var1,
                      bool var2);
    // The port closed under the control (a line error, the device gone).
    void PortLost();
    void BusyChanged(bool busy);
    void LogDataChanged(bool on);
    // The byte log changed.
    void LogChanged();
    // After every arrival of bytes and when the port is lost: what a waiting exchange
    // wakes on.
    void ReceiveProgress();

private:
    bool OpenPort();
    bool MayStartExchange(int addr) const;
    bool SendFrameAndWait(int addr, const QByteArray &frame, QByteArray &reply);
    void SendFrameNoReply(const QByteArray &frame);
    bool AnswerWaiting(int addr) const;
    void SetBusy(bool busy);
    void OnPortReadyRead();
    void OnPortError(QSerialPort::SerialPortError error);

    const Clock &m_clock;
    QCommSettings m_settings;
    QByteArray m_devicePath;
    QSerialPort m_port;
    FrameReceiver m_receiver;
    ByteLog m_log;
    std::array<uint8_t, 256> m_sequence{};
    bool m_busy = false;
    int m_waitAddress = -1; // the unit whose answer the exchange waits for; -1 when none
};

} // namespace hall
