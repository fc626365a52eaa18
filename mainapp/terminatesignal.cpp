// The SIGTERM handler and its socket pair.
#include "mainapp/terminatesignal.h"

#include "engine/shared/logwriter.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hall {

namespace {

// The socket pair of the one TerminateSignal: a signal handler can reach nothing else.
// [0] is written by the handler, [1] read by the event loop.
int g_pair[2] = {-1, -1};

void OnSigterm(int)
{
    const int saved = errno;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminateSignal::TerminateSignal(::QObject *parent) : ::QObject(parent)
{
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0) {
        AddLog("SIGTERM cannot be handled: " + QByteArray(std::strerror(errno)), LogStyle::Warning);
        return;
    }
    ::fcntl(g_pair[0], F_SETFL, O_NONBLOCK);
    struct sigaction action
    {
    };
    action.sa_handler = &OnSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &m_previous) != 0) {
        AddLog("SIGTERM cannot be handled: " + QByteArray(std::strerror(errno)), LogStyle::Warning);
        ::close(g_pair[0]);
        ::close(g_pair[1]);
        g_pair[0] = g_pair[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminateSignal::OnReadable);
}

TerminateSignal::~TerminateSignal()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &m_previous, nullptr);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void TerminateSignal::OnReadable()
{
    char bytes[16];
    if (::read(g_pair[1], bytes, sizeof bytes) <= 0)
        return;
    emit Received();
}

} // namespace hall
