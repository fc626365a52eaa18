// The printer's serial port.
#include "tools/pimbrel/printerport.h"

#include "engine/bus/busport.h"
#include "engine/bus/commsettings.h"
#include "tools/pimbrel/printerline.h"

namespace hall {

namespace {

// The driver's receive buffer: the printer sends a pacing character now and then.
constexpr qint64 kReadBufferSize = 1024;

} // namespace

PrinterPort::PrinterPort(::QObject *parent) : ::QObject(parent)
{
    // A bounded buffer is enough here, since the printer only sends the occasional pacing byte.
    m_port.setReadBufferSize(kReadBufferSize);
    connect(&m_port, &QSerialPort::readyRead, this,
            [this] { emit BytesArrived(m_port.readAll()); });
    connect(&m_port, &QSerialPort::bytesWritten, this, [this] { emit BytesWritten(); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &PrinterPort::OnErrorOccurred);
}

bool PrinterPort::Open(const QByteArray &device)
{
    // Closing first lets Open switch to another device; after any failure below, the port stays
    // closed.
    Close();
    QString path;
    if (!PortDevicePath(device, path))
        return false;
    ApplyLineSettings(m_port, path, kPrinterBaud);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    // Anything left queued in either direction from an earlier session is thrown away before the
    // first byte goes out.
    m_port.clear(QSerialPort::AllDirections);
    return true;
}

void PrinterPort::Close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool PrinterPort::WriteByte(char byte)
{
    // A write shorter than one byte counts as refused, and the sender then ends with
    // Finished(false).
    return m_port.isOpen() && m_port.write(&byte, 1) == 1;
}

void PrinterPort::OnErrorOccurred(QSerialPort::SerialPortError error)
{
    // Other error kinds leave the port open; only these three close it and emit LineLost, which
    // stops the repeated reports of a vanished device.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::WriteError)
        return;
    const QString reason = m_port.errorString();
    // The error text is read before Close so that it can still be passed on in LineLost.
    Close();
    emit LineLost(reason);
}

} // namespace hall
