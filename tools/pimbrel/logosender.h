// The printer's side of the uploader: the XON/XOFF state the printer last sent, the receive
// log's lines, and the send of a logo block paced byte by byte from the event loop. The
// next byte goes out only while the printer allows it (XON) and once the driver has taken
// the one before (BytesWritten); nothing here waits.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace hall {

class Clock;
class PrinterPort;

class LogoSender final : public ::QObject
{
    Q_OBJECT
public:
    // `port` and `clock` (the time of the XON and XOFF lines) must outlive the sender.
    LogoSender(PrinterPort &port, const Clock &clock, ::QObject *parent = nullptr);
    LogoSender(const LogoSender &) = delete;
    LogoSender &operator=(const LogoSender &) = delete;

    // True when the printer may receive: at start, and after XON until the next XOFF.
    bool XonFlag() const { return m_xon; }
    bool Sending() const { return m_sending; }

    // Starts sending `block`; a send under way is ended first. An empty block sends nothing.
    void Send(const QByteArray &block);
    // Ends a send under way (the window closes, the port changes): Finished(false).
    void Stop();
    // A line was opened: its printer has said no XOFF yet, so the flag is XON again.
    void LineOpened();

signals:
    void XonChanged(bool xon);
    // One line of the receive log per byte from the printer.
    void Received(const QString &line);
    // Bytes the driver has taken of the block being sent.
    void Progress(qsizetype sent, qsizetype total);
    // The send ended: every byte handed to the driver (true), or stopped, or the port
    // refused a byte (false).
    void Finished(bool complete);

private:
    void OnBytesArrived(const QByteArray &bytes);
    void SendNext();
    void Finish(bool complete);

    PrinterPort &m_port;
    const Clock &m_clock;
    bool m_xon = true;
    bool m_sending = false;
    QByteArray m_block;
    qsizetype m_next = 0;     // the next byte to hand over
    qsizetype m_reported = 0; // the progress last shown
};

} // namespace hall
