// TCP ports reserved for the programs that tests start.
#include "tests/support/reservedport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace hall::test {

namespace {

constexpr quint16 kLowestPort = 10000;
constexpr quint16 kFallbackEphemeralStart = 32768;

QString LockFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("hall-test-ports"));
}

// Nobody listens on `port` on any address (the programs listen on all of them).
bool NobodyListens(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

} // namespace

quint16 FirstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return kFallbackEphemeralStart;
    bool ok = false;
    const uint first = range.readAll().simplified().split(' ').value(0).toUInt(&ok);
    return ok && first > 0 && first <= 65535 ? static_cast<quint16>(first)
                                             : kFallbackEphemeralStart;
}

ReservedPort::ReservedPort()
{
    const quint16 end = FirstEphemeralPort();
    if (end <= kLowestPort + 1) {
        ADD_FAILURE() << "no ports below the ephemeral range (it starts at " << end << ")";
        return;
    }
    if (!QDir().mkpath(LockFolder())) {
        ADD_FAILURE() << "cannot make " << LockFolder().toStdString();
        return;
    }
    const quint32 span = end - kLowestPort;
    const quint32 start = QRandomGenerator::global()->bounded(span);
    for (quint32 i = 0; i < span; ++i) {
        const auto port = static_cast<quint16>(kLowestPort + (start + i) % span);
        auto lock = std::make_unique<QLockFile>(
            QDir(LockFolder()).filePath(QString::number(port) + QStringLiteral(".lock")));
        // Only a lock whose process has ended is stale, however long a test holds it.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        if (!NobodyListens(port))
            continue;
        m_port = port;
        m_lock = std::move(lock);
        return;
    }
    ADD_FAILURE() << "no free port below " << end;
}

ReservedPort::~ReservedPort() = default;

} // namespace hall::test
