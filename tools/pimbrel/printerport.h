// The serial port to the printer: a QSerialPort at 38400 8N1 without flow control. It moves
// bytes and reports the line; what the bytes mean is the sender's.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace hall {

class PrinterPort final : public ::QObject
{
    Q_OBJECT
public:
    explicit PrinterPort(::QObject *parent = nullptr);
    PrinterPort(const PrinterPort &) = delete;
    PrinterPort &operator=(const PrinterPort &) = delete;

    // Opens the port a [Comm] Device value names ("COMn" or a device path), closing it first
    // when open. True when it is open now.
    bool Open(const QByteArray &device);
    void Close();
    bool IsOpen() const { return m_port.isOpen(); }

    // Hands one byte to the driver; BytesWritten follows once it has taken it. False when
    // the port is closed or refuses it.
    bool WriteByte(char byte);
    // Bytes handed over that the driver has not taken yet.
    qint64 BytesToWrite() const { return m_port.bytesToWrite(); }

signals:
    void BytesArrived(const QByteArray &bytes);
    void BytesWritten();
    // A line error closed the port (a device that vanished reports errors without end).
    void LineLost(const QString &reason);

private:
    void OnErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort m_port;
};

} // namespace hall
