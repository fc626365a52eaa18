// The bus port on a QSerialPort.
#include "engine/bus/busport.h"

#include "engine/shared/logwriter.h"
#include "engine/shared/wait.h"

#include <QFile>

namespace hall {

BusPort::BusPort(::QObject *parent) : BusLink(parent)
{
    m_reopenTimer.setSingleShot(true);
    connect(&m_port, &QSerialPort::readyRead, this, &BusPort::OnPortReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &BusPort::OnPortError);
    connect(&m_reopenTimer, &QTimer::timeout, this, &BusPort::OnReopenTimer);
}

bool BusPort::IsOpen() const
{
    return m_port.isOpen();
}

bool BusPort::Write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.write(bytes) != bytes.size()) {
        AddLog("Write Comm Err," + m_port.errorString().toLocal8Bit());
        return false;
    }
    // Hand the bytes to the driver now rather than at the next pass of the event loop.
    m_port.flush();
    return true;
}

bool BusPort::OpenPort(const CommSettings &settings)
{
    // An empty name configures nothing: the port stays as it is, open or not.
    if (!settings.Device.isEmpty()) {
        m_reopenTimer.stop();
        m_settings = settings;
        if (BaudRate(settings.Baud) == 0) {
            // The port was closed to take the new settings; PortOpenOk keeps its value.
            if (m_port.isOpen())
                m_port.close();
            m_lastError = BusError::BadSpeed;
            m_lastErrorText = BusErrorText(m_lastError) + QStringLiteral(": ") +
                              QString::fromLatin1(settings.Baud);
            return false;
        }
        OpenWithSettings();
    }
    m_portOpenOk = m_port.isOpen();
    if (m_portOpenOk) {
        m_lastError = BusError::None;
        m_lastErrorText.clear();
    } else {
        m_lastError = BusError::PortInUse;
        m_lastErrorText = BusErrorText(m_lastError);
    }
    return m_portOpenOk;
}

void ApplyLineSettings(QSerialPort &port, const QString &path, int baud)
{
    port.setPortName(path);
    port.setBaudRate(baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

bool BusPort::OpenWithSettings()
{
    if (m_port.isOpen())
        m_port.close();
    QString path;
    const int baud = BaudRate(m_settings.Baud);
    if (m_settings.Device.isEmpty() || baud == 0)
        return false;
    if (!PortDevicePath(m_settings.Device, path)) {
        // Only serial devices are opened (engine/bus/commsettings.h); a name refused here
        // would otherwise leave nothing behind to say why the bus stays closed.
        AddLog("OpenPort, invalid port name: " + m_settings.Device, LogStyle::Error);
        return false;
    }
    ApplyLineSettings(m_port, path, baud);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    m_port.clear(QSerialPort::AllDirections);
    m_lastError = BusError::None;
    m_lastErrorText.clear();
    return true;
}

void BusPort::ClosePort()
{
    m_reopenTimer.stop();
    if (m_port.isOpen())
        m_port.close();
}

bool BusPort::ReopenPort()
{
    ClosePort();
    PauseFor(kReopenPause);
    const bool open = OpenWithSettings();
    AddLog("Re-Open Comm");
    return open;
}

QString BusPort::LastErrorText() const
{
    return m_lastErrorText.isEmpty() ? BusErrorText(m_lastError) : m_lastErrorText;
}

void BusPort::OnPortReadyRead()
{
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit BytesArrived(bytes);
}

void BusPort::OnPortError(QSerialPort::SerialPortError error)
{
    // A vanished device (a pty whose far end closed, a USB adapter pulled) reports these
    // over and over while the port stays open: close at the first one.
    if (error == QSerialPort::WriteError) {
        AddLog("Write Comm Err," + m_port.errorString().toLocal8Bit());
        return;
    }
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port.isOpen())
        return;
    AddLog("Comm Err, " + m_port.errorString().toLocal8Bit() + ", port closed");
    m_port.close();
    m_lastError = BusError::LinkLost;
    m_lastErrorText.clear();
    m_reopenFailLogged = false;
    m_reopenTimer.start(kReopenRetry);
    emit LinkLost();
}

void BusPort::OnReopenTimer()
{
    // Texts of their own: "Re-Open Comm" is the main loop's reopen (ReopenPort).
    if (OpenWithSettings()) {
        AddLog("Comm reopened after line error");
        emit LinkRestored();
        return;
    }
    if (!m_reopenFailLogged) {
        AddLog("Comm reopen after line error failed, " + m_settings.Device + ", retrying");
        m_reopenFailLogged = true;
    }
    m_reopenTimer.start(kReopenRetry);
}

} // namespace hall
