// A pseudo-terminal in raw mode: the program under test opens its far end by path as a
// serial port, the test reads and writes the near end. Bytes pass unchanged both ways; the
// line is not paced. Qt's QObject is written ::QObject, since tests that see hall::QObject
// include this too.
#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace hall::test {

class RawPty final : public ::QObject
{
    Q_OBJECT
public:
    RawPty();
    ~RawPty() override;
    RawPty(const RawPty &) = delete;
    RawPty &operator=(const RawPty &) = delete;

    bool IsOpen() const { return m_master >= 0; }
    // The far end, as a [Comm] Device value.
    QByteArray DevicePath() const { return m_devicePath; }

    // Writes bytes to the program as they are.
    void Write(const QByteArray &bytes);
    // The far end goes away: both ends close.
    void Close();

signals:
    // Bytes from the program, in the chunks they were read in.
    void BytesArrived(const QByteArray &bytes);

private:
    void OnReadable();

    int m_master = -1;
    int m_slave = -1;
    QByteArray m_devicePath;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace hall::test
