// The bus port: a QSerialPort at the hall's line settings (8 data bits, no parity, 1 stop
// bit, no flow control) under the BusLink seam. It moves bytes and reports the link; the
// frames are Bus's. A line error closes the port and a timer reopens it on its own
// ("Comm reopened after line error"); the main loop's reopen is ReopenPort ("Re-Open Comm").
#pragma once

#include "engine/bus/buserror.h"
#include "engine/bus/buslink.h"
#include "engine/bus/commsettings.h"

#include <QSerialPort>
#include <QTimer>

#include <chrono>

namespace hall {

// The pause between closing and opening the port in ReopenPort.
inline constexpr std::chrono::milliseconds kReopenPause{100};
// After a line error closed the port: the first reopen and each retry.
inline constexpr std::chrono::milliseconds kReopenRetry{1000};

// Names the port and sets the hall's line: `baud`, 8 data bits, no parity, 1 stop bit, no
// flow control. Every opener of a bus port goes through it.
void ApplyLineSettings(QSerialPort &port, const QString &path, int baud);

class BusPort final : public BusLink
{
    Q_OBJECT
public:
    explicit BusPort(::QObject *parent = nullptr);
    BusPort(const BusPort &) = delete;
    BusPort &operator=(const BusPort &) = delete;

    bool IsOpen() const override;
    bool Write(const QByteArray &bytes) override;

    // Opens the port named by the settings, closing it first when open; an empty name
    // leaves the port as it is. True when the port is open now; sets PortOpenOk. False
    // with PortInUse when the name is refused or the port is not open (PortOpenOk false),
    // or with BadSpeed, the port closed (PortOpenOk unchanged). The window that called
    // shows LastErrorText() as a critical message.
    bool OpenPort(const CommSettings &settings);
    // Closes the port; errors are ignored. Stops a pending reopen.
    void ClosePort();
    // The main loop's reopen: close, pause kReopenPause, open with the last settings,
    // log "Re-Open Comm". True when the port is open again.
    bool ReopenPort();

    bool PortOpenOk() const { return m_portOpenOk; }
    BusError LastError() const { return m_lastError; }
    QString LastErrorText() const;
    const CommSettings &Settings() const { return m_settings; }
    // True while a line error has the port closed and the timer is trying to reopen it.
    bool ReopenPending() const { return m_reopenTimer.isActive(); }

private:
    void OnPortReadyRead();
    void OnPortError(QSerialPort::SerialPortError error);
    void OnReopenTimer();
    bool OpenWithSettings();

    QSerialPort m_port;
    QTimer m_reopenTimer;
    CommSettings m_settings;
    bool m_portOpenOk = false;
    bool m_reopenFailLogged = false;
    BusError m_lastError = BusError::None;
    QString m_lastErrorText;
};

} // namespace hall
