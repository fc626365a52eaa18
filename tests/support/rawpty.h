// A pseudo-terminal in raw mode: the program under test opens its far end by path as a
// serial port, the test reads and writes the near end. Bytes pass unchanged both ways; the
// line is not paced. Qt's QObject is written ::QObject, since tests that see hall::QObject
// include this too.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace hall::test {

// Removes the serial lock file ("LCK..pts_N") Qt keeps for `devicePath` in each of the
// folders QSerialPort may use; true when one was there. A pty the caller has just been
// given can have no other user, so such a file is left over from an earlier pty of that
// number: a process killed with its port open, whose PID another live test process of the
// same name has since taken (QLockFile then takes it as held, and the open fails).
bool ClearSerialLock(const QByteArray &devicePath);
// The lock file QSerialPort takes for `devicePath`; empty when no lock folder is writable.
QString SerialLockPath(const QByteArray &devicePath);

class RawPty final : public ::QObject
{
    Q_OBJECT
public:
    // Opens a new pty and clears a serial lock left over for its number (ClearSerialLock).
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
