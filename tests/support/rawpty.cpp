// The raw pseudo-terminal of the line tests.
#include "tests/support/rawpty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace hall::test {

namespace {

// QSerialPort's lock folders, in its order (the first writable one holds its locks).
QStringList LockFolders()
{
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock"),
            QDir::tempPath()};
}

// QSerialPort's lock name of a device: the path without "/dev/", each "/" made "_".
QString LockName(const QByteArray &devicePath)
{
    QString name = QFile::decodeName(devicePath);
    // Example: "/dev/pts/3" becomes "pts/3", then "pts_3", then "/LCK..pts_3"; the leading slash
    // lets callers append it straight to a folder.
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QLatin1String("/LCK..") + name;
}

} // namespace

QString SerialLockPath(const QByteArray &devicePath)
{
    // The first writable folder wins, in the same order QSerialPort checks, so the path names the
    // lock it takes.
    for (const QString &folder : LockFolders()) {
        if (QFileInfo(folder).isWritable())
            return folder + LockName(devicePath);
    }
    return {};
}

bool ClearSerialLock(const QByteArray &devicePath)
{
    bool removed = false;
    // Every folder is tried, not only the first writable one; the remove call comes before the
    // "||", so a removal found earlier never skips the later ones.
    for (const QString &folder : LockFolders())
        removed = QFile::remove(folder + LockName(devicePath)) || removed;
    return removed;
}

RawPty::RawPty()
{
    termios raw{};
    cfmakeraw(&raw);
    // Raw mode keeps the line discipline from echoing or translating bytes, so they pass through
    // unchanged.
    cfsetspeed(&raw, B9600);
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        // Both descriptors become -1, so IsOpen() reports false and Write and Close do nothing.
        m_master = m_slave = -1;
        return;
    }
    m_devicePath = QByteArray(name);
    ClearSerialLock(m_devicePath);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RawPty::OnReadable);
}

RawPty::~RawPty()
{
    Close();
}

void RawPty::Write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Any other error, or a write of zero bytes, ends the call and the rest of the bytes are
        // not sent.
        if (n <= 0)
            return;
        done += n;
    }
}

void RawPty::Close()
{
    // The notifier is deleted before its descriptor is closed, so it never watches a closed
    // descriptor.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void RawPty::OnReadable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes, or an error such as the one a drained non-blocking read gives, ends the loop
        // until the notifier fires again.
        if (n <= 0)
            break;
        emit BytesArrived(QByteArray(buffer, n));
        // A handler may have closed the line.
        if (m_master < 0)
            break;
    }
}

} // namespace hall::test
