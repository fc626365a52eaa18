// A TCP port for a program that a test starts as a process and that listens on a port it is
// given. Picking a free port with a listener on port 0 and closing it does not keep it free:
// any socket bound to port 0 or connecting out may take it before the program listens, and
// the program then stands still on its "port in use" box. So the port comes from below the
// kernel's ephemeral range, which neither takes from, and a lock file held as long as the
// reservation lives keeps the other test processes off it.
#pragma once

#include <QLockFile>

#include <memory>

namespace hall::test {

class ReservedPort
{
public:
    // Picks a port that nobody listens on and no other reservation holds; Port() is 0
    // (and the test has failed) when none is found.
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    quint16 Port() const { return m_port; }

private:
    quint16 m_port = 0;
    std::unique_ptr<QLockFile> m_lock;
};

// The first port of the kernel's ephemeral range (ip_local_port_range), 32768 when it
// cannot be read.
quint16 FirstEphemeralPort();

} // namespace hall::test
