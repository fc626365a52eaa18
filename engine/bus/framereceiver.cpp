// The receive state machine of the bus.
#include "engine/bus/framereceiver.h"

#include "engine/bus/busframe.h"

namespace hall {

QList<QByteArray> FrameReceiver::Feed(const QByteArray &chunk)
{
    QList<QByteArray> frames;
    for (char c : chunk) {
        switch (c) {
        case kAck:
            m_ackReceived = true;
            ++m_ackCount;
            break;
        case kEot:
            break;
        case kStx:
            TransacSoftReset();
            m_inFrame = true;
            m_buffer.append(c);
            break;
        case kEtx:
            // Outside a frame an ETX is noise; running the checksum then would throw away
            // a good frame that its sender has not taken yet.
            if (!m_inFrame)
                break;
            m_inFrame = false;
            if (m_overflowed) {
                TransacSoftReset();
            } else if (chkCS(m_buffer)) {
                m_buffer.append(c);
                m_frameReceived = true;
                frames.append(m_buffer);
            } else {
                Report(m_buffer.size() + 1, "checksum mismatch");
                TransacSoftReset();
            }
            break;
        default:
            if (!m_inFrame || m_overflowed)
                break;
            if (m_buffer.size() >= kMaxFrameBytes - 1) {
                // Reported once; the rest of the frame is dropped until its end or the next
                // STX, and the kept head is dropped with it.
                m_overflowed = true;
                Report(m_buffer.size() + 1, "frame too long");
                break;
            }
            m_buffer.append(c);
            break;
        }
    }
    return frames;
}

void FrameReceiver::TransacSoftReset()
{
    m_ackReceived = false;
    m_inFrame = false;
    m_frameReceived = false;
    m_overflowed = false;
    m_buffer.clear();
}

QByteArray FrameReceiver::TakeFrame()
{
    if (!m_frameReceived)
        return {};
    QByteArray frame = m_buffer;
    m_frameReceived = false;
    m_buffer.clear();
    return frame;
}

void FrameReceiver::Report(qsizetype dropped, const char *reason)
{
    if (m_reporter)
        m_reporter(dropped, reason, m_buffer.left(kDroppedHeadBytes));
}

} // namespace hall
