// The silent proxy: a poll loop over the listener and each pair of sockets.
#include "tests/support/silentproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hall::test {

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Closes `fd` with a reset instead of an orderly end.
void Reset(int fd)
{
    const linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

// One byte to the wake pipe; a full pipe wakes the thread all the same.
void Poke(int fd)
{
    [[maybe_unused]] const ssize_t written = write(fd, "x", 1);
}

using Steady = std::chrono::steady_clock;

// A piece of a server's bytes held until it is due (SetDelay).
struct Held
{
    Steady::time_point due;
    std::string bytes;
};

struct Pair
{
    int client = -1;
    int server = -1;          // -1 until the connection is forwarded
    std::deque<Held> held;    // the server's bytes not passed on yet, in order
    bool cutAtAnswer = false; // the client is reset when the server's next bytes come
    bool silenced = false;    // the server's bytes are dropped (SilenceAtAnswerTo)
    bool stalled = false;     // the server's bytes are not read (StallAtAnswerTo)
    bool answered = true;     // the server's bytes came after the client's last (a new turn)
    bool fakeKey = false;     // accepted while FakeBackendKeys was on
    bool keySeen = false;     // the server's BackendKeyData has passed
};

// BackendKeyData: its type byte and its length (itself, the backend's number, the key).
constexpr char kBackendKey[] = {'K', 0, 0, 0, 12};

// Writes `pid` for the backend's number into the first BackendKeyData of `bytes`; false when
// there is none (a key split between two reads is not found: the caller counts the ones it
// changed).
bool FakeKey(char *bytes, size_t size, std::int32_t pid)
{
    const std::string_view view(bytes, size);
    const size_t at = view.find(std::string_view(kBackendKey, sizeof kBackendKey));
    if (at == std::string_view::npos || at + sizeof kBackendKey + 4 > size)
        return false;
    const std::uint32_t number = htonl(std::uint32_t(pid));
    std::memcpy(bytes + at + sizeof kBackendKey, &number, 4);
    return true;
}

// Moves what `from` has to `to`, at most `most` bytes; the bytes moved, or -1 when either
// end is done. `moved` (when given) gets a copy of them.
ssize_t Pass(int from, int to, std::int64_t most = -1, std::string *moved = nullptr)
{
    char buffer[16384];
    const size_t size = most < 0 ? sizeof buffer : std::min(sizeof buffer, size_t(most));
    const ssize_t n = read(from, buffer, size);
    if (n <= 0)
        return -1;
    if (moved)
        moved->assign(buffer, size_t(n));
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t m = write(to, buffer + sent, size_t(n - sent));
        if (m <= 0)
            return -1;
        sent += m;
    }
    return n;
}

bool WriteAll(int fd, const char *data, size_t size)
{
    for (size_t sent = 0; sent < size;) {
        const ssize_t m = write(fd, data + sent, size - sent);
        if (m <= 0)
            return false;
        sent += size_t(m);
    }
    return true;
}

// Passes on what `pair` holds that is due by `now`; false when the client is gone.
bool PassDue(Pair &pair, Steady::time_point now)
{
    while (!pair.held.empty() && pair.held.front().due <= now) {
        if (!WriteAll(pair.client, pair.held.front().bytes.data(), pair.held.front().bytes.size()))
            return false;
        pair.held.pop_front();
    }
    return true;
}

// Milliseconds until the first held piece of `pairs` is due; -1 when none is held.
int NextDue(const std::vector<Pair> &pairs, Steady::time_point now)
{
    int timeout = -1;
    for (const Pair &pair : pairs) {
        if (pair.held.empty())
            continue;
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(pair.held.front().due - now).count();
        const int ms = int(std::max<long long>(0, wait));
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    return timeout;
}

} // namespace

SilentProxy::SilentProxy(uint16_t upstreamPort, std::string upstreamSocket)
    : m_upstream(upstreamPort), m_upstreamSocket(std::move(upstreamSocket))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (m_listener < 0 || pipe2(m_wake, O_CLOEXEC) != 0 ||
        bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

SilentProxy::~SilentProxy()
{
    m_stop = true;
    if (m_wake[1] >= 0)
        Poke(m_wake[1]);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
}

void SilentProxy::SetMode(Mode mode)
{
    m_silentAfter = -1;
    m_mode = mode;
    Poke(m_wake[1]);
}

void SilentProxy::SetDelay(std::chrono::milliseconds delay)
{
    m_delayMs = delay.count();
    Poke(m_wake[1]);
}

void SilentProxy::SilentAfter(std::int64_t bytes)
{
    m_silentAfter = bytes;
    m_mode = Mode::Forward;
    Poke(m_wake[1]);
}

void SilentProxy::CutAtAnswerTo(std::string clientBytes)
{
    std::lock_guard lock(m_cutMutex);
    m_cutAt = std::move(clientBytes);
    m_cutSilent = false;
    m_cutStall = false;
}

void SilentProxy::SilenceAtAnswerTo(std::string clientBytes)
{
    std::lock_guard lock(m_cutMutex);
    m_cutAt = std::move(clientBytes);
    m_cutSilent = true;
    m_cutStall = false;
}

void SilentProxy::StallAtAnswerTo(std::string clientBytes)
{
    std::lock_guard lock(m_cutMutex);
    m_cutAt = std::move(clientBytes);
    m_cutSilent = true;
    m_cutStall = true;
}

void SilentProxy::FakeBackendKeys(std::int32_t pid)
{
    m_fakePid = pid;
}

int SilentProxy::ConnectUpstream() const
{
    if (m_upstreamSocket.empty()) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(m_upstream);
        if (fd >= 0 &&
            connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_upstreamSocket.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, m_upstreamSocket.c_str(), m_upstreamSocket.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

void SilentProxy::Run()
{
    std::vector<Pair> pairs;
    while (!m_stop) {
        const Mode mode = m_mode.load();
        if (mode == Mode::Cut) {
            for (const Pair &pair : pairs) {
                Reset(pair.client);
                if (pair.server >= 0)
                    close(pair.server);
            }
            pairs.clear();
            m_mode = Mode::Silent;
            continue;
        }
        const bool forward = mode == Mode::Forward;
        if (forward) {
            // Connections accepted while silent reach the server now.
            for (Pair &pair : pairs) {
                if (pair.server >= 0)
                    continue;
                pair.server = ConnectUpstream();
                if (pair.server < 0) {
                    close(pair.client);
                    pair.client = -1;
                }
            }
            std::erase_if(pairs, [](const Pair &pair) { return pair.client < 0; });
        }
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        if (forward) {
            for (const Pair &pair : pairs) {
                fds.push_back({pair.client, POLLIN, 0});
                // A negative descriptor is passed over by poll.
                fds.push_back({pair.stalled ? -1 : pair.server, POLLIN, 0});
            }
        }
        if (poll(fds.data(), fds.size(), forward ? NextDue(pairs, Steady::now()) : -1) < 0)
            continue;
        if (fds[0].revents != 0) {
            char bytes[64];
            [[maybe_unused]] const ssize_t drained = read(m_wake[0], bytes, sizeof bytes);
        }
        if (fds[1].revents & POLLIN) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ++m_accepted;
                Pair pair{client, -1, {}};
                pair.fakeKey = m_fakePid.load() != 0;
                pairs.push_back(std::move(pair));
            }
            continue; // a new pair is forwarded, or held, from the next round on
        }
        if (!forward)
            continue;
        std::string cutAt;
        bool cutSilent = false;
        bool cutStall = false;
        {
            std::lock_guard lock(m_cutMutex);
            cutAt = m_cutAt;
            cutSilent = m_cutSilent;
            cutStall = m_cutStall;
        }
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair &pair = pairs[i];
            const short up = fds[2 + 2 * i].revents;
            const short down = fds[3 + 2 * i].revents;
            const std::int64_t left = m_silentAfter.load();
            if (left == 0) {
                m_mode = Mode::Silent;
                break;
            }
            std::string sent;
            bool ok =
                up == 0 || Pass(pair.client, pair.server, -1, cutAt.empty() ? nullptr : &sent) >= 0;
            if (ok && up != 0 && pair.answered) {
                ++m_roundTrips;
                pair.answered = false;
            }
            if (ok && down != 0)
                pair.answered = true;
            if (ok && !cutAt.empty() && sent.find(cutAt) != std::string::npos) {
                pair.cutAtAnswer = !cutStall;
                pair.stalled = cutStall;
                if (cutStall)
                    ++m_silenced;
                cutAt.clear();
                std::lock_guard lock(m_cutMutex);
                m_cutAt.clear();
            }
            if (ok && down != 0 && pair.cutAtAnswer && cutSilent) {
                pair.silenced = true;
                pair.cutAtAnswer = false;
                ++m_silenced;
            }
            if (ok && down != 0 && pair.silenced) {
                char dropped[16384];
                ok = read(pair.server, dropped, sizeof dropped) > 0;
                if (!ok) {
                    close(pair.client);
                    close(pair.server);
                    pair.client = -1;
                }
                continue;
            }
            if (ok && down != 0 && pair.cutAtAnswer) {
                Reset(pair.client);
                close(pair.server);
                pair.client = -1;
                continue;
            }
            const std::chrono::milliseconds delay(m_delayMs.load());
            if (ok && down != 0 && (delay.count() > 0 || !pair.held.empty())) {
                // Held from its arrival, behind what is held already.
                char buffer[16384];
                const ssize_t n = read(pair.server, buffer, sizeof buffer);
                ok = n > 0;
                if (ok)
                    pair.held.push_back({Steady::now() + delay, std::string(buffer, size_t(n))});
            } else if (ok && down != 0 && pair.fakeKey && !pair.keySeen) {
                char buffer[16384];
                const ssize_t n = read(pair.server, buffer, sizeof buffer);
                ok = n > 0;
                if (ok && FakeKey(buffer, size_t(n), m_fakePid.load())) {
                    pair.keySeen = true;
                    ++m_fakedKeys;
                }
                ok = ok && WriteAll(pair.client, buffer, size_t(n));
            } else if (ok && down != 0) {
                const ssize_t n = Pass(pair.server, pair.client, left);
                ok = n >= 0;
                if (ok && left > 0)
                    m_silentAfter = std::max<std::int64_t>(left - n, 0);
            }
            ok = ok && PassDue(pair, Steady::now());
            if (!ok) {
                close(pair.client);
                close(pair.server);
                pair.client = -1;
            }
        }
        std::erase_if(pairs, [](const Pair &pair) { return pair.client < 0; });
    }
    for (const Pair &pair : pairs) {
        close(pair.client);
        if (pair.server >= 0)
            close(pair.server);
    }
}

ForwardLater::ForwardLater(SilentProxy &proxy, std::chrono::seconds deadline)
    : m_thread([this, &proxy, deadline] {
          std::unique_lock lock(m_mutex);
          m_byDeadline = !m_changed.wait_for(lock, deadline, [this] { return m_now; });
          proxy.SetMode(SilentProxy::Mode::Forward);
      })
{
}

bool ForwardLater::Now()
{
    {
        std::lock_guard lock(m_mutex);
        m_now = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return !m_byDeadline;
}

} // namespace hall::test
