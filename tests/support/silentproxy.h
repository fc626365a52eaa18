// A TCP proxy on 127.0.0.1 in front of a local server, on a thread of its own (the code
// under test may block its own thread on a connection through it), that can stop
// answering as a server host gone silent does: a proxy that accepts connections and never
// answers, with or without cutting the open ones first; and a timer that makes it answer
// again. While it forwards it can also hold every answer of the server for a while, as a
// link that far away does, or cut a connection at the server's answer to a given request
// (the request done, its answer lost), or stop taking a connection's answer at a given
// request (the server's bytes pile up in the kernel's buffers until it can send no more),
// or give the clients another backend's number in the server's key at their login, as a
// connection pooler does. It counts the clients' round trips. Loopback only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace hall::test {

class SilentProxy
{
public:
    enum class Mode {
        Forward, // bytes pass both ways; a connection accepted while silent is served now
        Silent,  // new connections are accepted and never answered; open ones get nothing
                 // more, with no reset (their bytes wait in the kernel's buffers)
        Cut,     // the open connections are reset, then as Silent
    };

    // Listens on a free port of 127.0.0.1 and forwards to 127.0.0.1:`upstreamPort`, or,
    // given `upstreamSocket`, to that local socket (a server reached outside the network
    // namespace the proxy's port lives in).
    explicit SilentProxy(uint16_t upstreamPort, std::string upstreamSocket = {});
    ~SilentProxy();
    SilentProxy(const SilentProxy &) = delete;
    SilentProxy &operator=(const SilentProxy &) = delete;

    // 0 when it could not listen.
    uint16_t Port() const { return m_port; }
    void SetMode(Mode mode);
    // Forwards `bytes` more from the servers to the clients, then goes Silent (in the
    // middle of an answer when it is longer). Bytes held by SetDelay are not counted.
    void SilentAfter(std::int64_t bytes);
    // Once a client's bytes holding `clientBytes` have gone to the server, that
    // connection's next answer from the server is not passed on: the client is reset as it
    // comes, so the server did what it was asked and the client never hears it (a commit
    // stored whose answer the line lost). Once; other connections go on as before.
    void CutAtAnswerTo(std::string clientBytes);
    // The same, but that connection is not reset: it gets nothing more from the server (its
    // bytes are read and dropped), as a link that lost its way, while the server answers
    // other connections and new logins.
    void SilenceAtAnswerTo(std::string clientBytes);
    // The same, but the server's bytes on that connection are not read at all from then on:
    // its answer waits in the kernel's buffers, and a long one holds the server's send.
    void StallAtAnswerTo(std::string clientBytes);
    // Connections silenced or stalled so far (SilenceAtAnswerTo, StallAtAnswerTo).
    int Silenced() const { return m_silenced.load(); }
    // From now on the backend key the server gives at a login (BackendKeyData) reaches the
    // client with `pid` for the backend's number, as behind a pooler (a cancel with it then
    // reaches nothing); 0 stops it. Logins already made keep their number.
    void FakeBackendKeys(std::int32_t pid);
    // Backend keys given another number so far.
    int FakedKeys() const { return m_fakedKeys.load(); }
    // From now on holds each piece of the servers' bytes for `delay` after it came before
    // passing it on, in order (0: at once); the clients' bytes pass at once.
    void SetDelay(std::chrono::milliseconds delay);
    // Connections accepted so far.
    int Accepted() const { return m_accepted.load(); }
    // The clients' turns so far: bytes of a client that follow an answer of the server
    // (or open its connection), each a round trip over a link far away.
    int RoundTrips() const { return m_roundTrips.load(); }

private:
    void Run();
    // A new connection to the server; -1 when it cannot be made.
    int ConnectUpstream() const;

    uint16_t m_upstream;
    std::string m_upstreamSocket;
    uint16_t m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1}; // a byte written here wakes the thread for a new mode
    std::atomic<Mode> m_mode{Mode::Forward};
    std::atomic<std::int64_t> m_silentAfter{-1}; // bytes still to forward; -1: no limit
    std::atomic<std::int64_t> m_delayMs{0};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_roundTrips{0};
    std::atomic<int> m_silenced{0};
    std::atomic<std::int32_t> m_fakePid{0};
    std::atomic<int> m_fakedKeys{0};
    std::mutex m_cutMutex;
    std::string m_cutAt;      // CutAtAnswerTo's bytes, until a client sent them (empty: none)
    bool m_cutSilent = false; // SilenceAtAnswerTo's: the connection is not reset
    bool m_cutStall = false;  // StallAtAnswerTo's: the server's bytes are not read
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Lets the proxy forward again when told, or at the latest after `deadline`: a call that
// waits for the silent host without a bound of its own then returns at last (and the case
// fails) instead of waiting forever.
class ForwardLater
{
public:
    ForwardLater(SilentProxy &proxy, std::chrono::seconds deadline);
    ~ForwardLater() { Now(); }
    ForwardLater(const ForwardLater &) = delete;
    ForwardLater &operator=(const ForwardLater &) = delete;

    // True when the test let it forward, false when the deadline had.
    bool Now();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_now = false;
    bool m_byDeadline = false;
    std::thread m_thread;
};

} // namespace hall::test
