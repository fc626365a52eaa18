// A BusLink in memory: records what the bus writes and lets the test hand it bytes, at
// once or from the event loop, as a unit on a real line would.
#pragma once

#include "engine/bus/buslink.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace hall::test {

class MemoryLink final : public hall::BusLink
{
    Q_OBJECT
public:
    using BusLink::BusLink;

    bool IsOpen() const override { return m_open; }
    bool Write(const QByteArray &bytes) override
    {
        if (!m_open)
            return false;
        m_written.append(bytes);
        if (m_onWrite)
            m_onWrite(bytes);
        return true;
    }

    void SetOpen(bool open) { m_open = open; }
    // Called with every write; a test answers from here (through the event loop).
    void SetOnWrite(std::function<void(const QByteArray &)> onWrite)
    {
        m_onWrite = std::move(onWrite);
    }
    // Bytes arriving from the line.
    void Inject(const QByteArray &bytes) { emit BytesArrived(bytes); }
    // The line goes away, as a port does on a line error.
    void Lose()
    {
        m_open = false;
        emit LinkLost();
    }

    const QList<QByteArray> &Written() const { return m_written; }
    QByteArray AllWritten() const { return m_written.join(); }
    void ClearWritten() { m_written.clear(); }

private:
    bool m_open = true;
    QList<QByteArray> m_written;
    std::function<void(const QByteArray &)> m_onWrite;
};

} // namespace hall::test
