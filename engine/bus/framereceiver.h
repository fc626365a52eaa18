// The receive state machine of the bus: bytes in any chunks, frames out. No port here.
//
// ACK bytes are noted and never stored, EOT bytes are dropped, an STX starts a frame
// (throwing away any partial one), an ETX ends it and runs chkCS; bytes outside a frame
// are dropped. The last good frame stays in ReceiveBuffer until it is taken or the next
// STX arrives.
#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace hall {

// Longest frame kept, STX to ETX. The longest frames on the bus carry 256 escaped bytes;
// a frame that runs past this never ends and is dropped.
inline constexpr qsizetype kMaxFrameBytes = 4096;
// Bytes of a dropped frame shown in its log line (the head a Reporter is given).
inline constexpr qsizetype kDroppedHeadBytes = 64;

class FrameReceiver
{
public:
    // Told of every dropped piece of input that could have been a frame: a bad checksum or
    // a frame past kMaxFrameBytes, with its first kDroppedHeadBytes. Noise outside frames
    // is not reported.
    using Reporter =
        std::function<void(qsizetype droppedBytes, const char *reason, const QByteArray &head)>;

    void SetReporter(Reporter reporter) { m_reporter = std::move(reporter); }

    // Runs the state machine over `chunk`; returns the frames that ended with a good
    // checksum in it, in order, each STX to ETX.
    QList<QByteArray> Feed(const QByteArray &chunk);

    // Clears AckReceived, InFrame, FrameReceived and ReceiveBuffer.
    void TransacSoftReset();

    // Forgets that a good frame is waiting; its bytes stay until the next STX.
    void ClearFrameReceived() { m_frameReceived = false; }

    // The good frame not yet taken, and the receive state cleared; empty when none.
    QByteArray TakeFrame();

    const QByteArray &ReceiveBuffer() const { return m_buffer; }
    bool InFrame() const { return m_inFrame; }
    bool FrameReceived() const { return m_frameReceived; }
    bool AckReceived() const { return m_ackReceived; }
    // ACK bytes seen since construction, for peers that count them.
    qint64 AckCount() const { return m_ackCount; }

private:
    void Report(qsizetype dropped, const char *reason);

    QByteArray m_buffer;
    bool m_inFrame = false;
    bool m_frameReceived = false;
    bool m_ackReceived = false;
    bool m_overflowed = false;
    qint64 m_ackCount = 0;
    Reporter m_reporter;
};

} // namespace hall
