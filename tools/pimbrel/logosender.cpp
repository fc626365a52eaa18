// The paced send of a logo block and the printer's pacing characters.
#include "tools/pimbrel/logosender.h"

#include "engine/shared/clock.h"
#include "tools/pimbrel/printerline.h"
#include "tools/pimbrel/printerport.h"

namespace hall {

LogoSender::LogoSender(PrinterPort &port, const Clock &clock, ::QObject *parent)
    : ::QObject(parent), m_port(port), m_clock(clock)
{
    // The three connections drive a send: bytes from the printer update the XON flag and retry the
    // next byte, each BytesWritten hands over the next byte, and a lost line ends the send with
    // Finished(false).
    connect(&m_port, &PrinterPort::BytesArrived, this, &LogoSender::OnBytesArrived);
    connect(&m_port, &PrinterPort::BytesWritten, this, &LogoSender::SendNext);
    connect(&m_port, &PrinterPort::LineLost, this, [this] { Finish(false); });
}

void LogoSender::Send(const QByteArray &block)
{
    // Ending the previous send first means it reports Finished(false) before the new block
    // replaces it; when nothing is being sent, Finish returns at once.
    Stop();
    if (block.isEmpty())
        return;
    m_block = block;
    m_next = 0;
    m_reported = 0;
    m_sending = true;
    emit Progress(0, m_block.size());
    // Only the first byte is handed over here; every later one is sent from a BytesWritten or from
    // an arriving XON.
    SendNext();
}

void LogoSender::Stop()
{
    Finish(false);
}

void LogoSender::LineOpened()
{
    m_xon = true;
    emit XonChanged(m_xon);
}

void LogoSender::OnBytesArrived(const QByteArray &bytes)
{
    const QDateTime now = m_clock.Now();
    for (const char byte : bytes) {
        if (byte == kXon || byte == kXoff) {
            m_xon = byte == kXon;
            emit XonChanged(m_xon);
        }
        emit Received(ReceivedByteText(byte, now));
    }
    // A send paused by XOFF resumes here once the XON arrives, because no BytesWritten is pending
    // then.
    SendNext();
}

void LogoSender::SendNext()
{
    // A byte still with the driver has not left: its BytesWritten calls again.
    if (!m_sending || m_port.BytesToWrite() > 0)
        return;
    // SendNext runs from both signals, so Progress is emitted only when m_next has moved: with a
    // 3-byte block, the last call reports 3 of 3 and then finishes.
    if (m_next != m_reported) {
        m_reported = m_next;
        emit Progress(m_next, m_block.size());
    }
    if (m_next == m_block.size()) {
        Finish(true);
        return;
    }
    // While XOFF holds, the send simply waits; nothing is written until OnBytesArrived sees XON.
    if (!m_xon)
        return;
    if (!m_port.WriteByte(m_block.at(m_next))) {
        Finish(false);
        return;
    }
    ++m_next;
}

void LogoSender::Finish(bool complete)
{
    // This guard lets Stop and LineLost run at any time without emitting a second Finished.
    if (!m_sending)
        return;
    m_sending = false;
    m_block.clear();
    emit Finished(complete);
}

} // namespace hall
