// The options of a socket that the code under test holds: found among this process's
// descriptors by the two ports of its loopback connection.
#pragma once

#include <QDir>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <optional>

namespace hall::test {

namespace detail {

inline std::optional<quint16> PortOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return std::nullopt;
}

} // namespace detail

// TCP_NODELAY of the server's end of a connection in this process: the socket whose own
// port is `serverPort` and whose peer's port is `clientPort`. nullopt when there is none.
inline std::optional<bool> ServerEndNoDelay(quint16 serverPort, quint16 clientPort)
{
    const QStringList descriptors =
        QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : descriptors) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        if (!isNumber)
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue;
        if (detail::PortOf(local) != serverPort || detail::PortOf(peer) != clientPort)
            continue;
        int on = 0;
        socklen_t size = sizeof on;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) != 0)
            return std::nullopt;
        return on != 0;
    }
    return std::nullopt;
}

} // namespace hall::test
