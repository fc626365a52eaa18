// The statement watchdog: one thread of the process, a list of armed deadlines, and the
// end of a connection whose server never answered.
#include "engine/db/statementdeadline.h"

#include "engine/db/database.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace hall {

namespace {

using Steady = std::chrono::steady_clock;

PGconn *PostgresqlHandle(const QSqlDatabase &conn)
{
    const QSqlDriver *driver = conn.driver();
    if (driver == nullptr || !conn.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    // Qt 6 names the handle after libpq's struct tag; older releases after its typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// The cancel request goes out on a thread of its own: it is a connection to the server
// with no time-out, and the server that never answered may never answer it either. The
// thread holds nothing but the request and ends with it.
void SendCancel(PGcancel *request)
{
    std::thread([request] {
        char reason[256];
        PQcancel(request, reason, int(sizeof(reason)));
        PQfreeCancel(request);
    }).detach();
}

// When the TCP connection `socket` last received data, as the kernel saw it (to its tick,
// a few milliseconds); nullopt for a socket that is no TCP one (a local socket).
std::optional<Steady::time_point> LastReceived(int socket, Steady::time_point now)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < socklen_t(offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv))
        return std::nullopt;
    return now - std::chrono::milliseconds(info.tcpi_last_data_recv);
}

class Watchdog
{
public:
    std::uint64_t Arm(int socket, PGcancel *cancel, std::chrono::milliseconds limit)
    {
        const Steady::time_point now = Steady::now();
        const Steady::time_point due = now + limit;
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        const std::uint64_t id = ++m_lastId;
        m_armed.emplace(id,
                        Armed{due, now + kAnswersInOneCall * limit, limit, socket, cancel, false});
        // Statements come and go far more often than a deadline passes: the thread wakes
        // only for a deadline earlier than the one it sleeps towards.
        if (due < m_wakeAt)
            m_wake.notify_one();
        return id;
    }

    bool Disarm(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_armed.find(id);
        if (found == m_armed.end())
            return false;
        const bool expired = found->second.expired;
        PQfreeCancel(found->second.cancel);
        m_armed.erase(found);
        return expired;
    }

private:
    struct Armed
    {
        Steady::time_point due;  // the current answer's
        Steady::time_point last; // the whole call's
        std::chrono::milliseconds limit;
        int socket;
        PGcancel *cancel; // owned; handed to SendCancel when the deadline passes
        bool expired;
    };

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const Steady::time_point now = Steady::now();
            m_wakeAt = Steady::time_point::max();
            for (auto &[id, armed] : m_armed) {
                if (armed.expired)
                    continue;
                // An answer that came meanwhile starts the next one's bound, up to the
                // whole call's.
                if (armed.due <= now && armed.due < armed.last) {
                    const std::optional<Steady::time_point> received =
                        LastReceived(armed.socket, now);
                    if (received && *received + armed.limit > now)
                        armed.due = std::min(*received + armed.limit, armed.last);
                }
                if (armed.due > now) {
                    m_wakeAt = std::min(m_wakeAt, armed.due);
                    continue;
                }
                armed.expired = true;
                if (armed.cancel != nullptr)
                    SendCancel(std::exchange(armed.cancel, nullptr));
                // Under the lock: the owner disarms before its connection can close, so
                // the socket is still the connection's own.
                ::shutdown(armed.socket, SHUT_RDWR);
            }
            if (m_wakeAt == Steady::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, m_wakeAt);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::uint64_t, Armed> m_armed;
    std::uint64_t m_lastId = 0;
    Steady::time_point m_wakeAt = Steady::time_point::max();
    std::thread m_thread;
};

Watchdog &TheWatchdog()
{
    // Never destroyed: a worker left to end by itself (a ticket writer whose Stop gave up)
    // may arm and disarm its deadlines after the program's static objects are gone. Its
    // thread sleeps until the process ends.
    static Watchdog *const watchdog = new Watchdog;
    return *watchdog;
}

QByteArray DurationText(std::chrono::milliseconds bound)
{
    if (bound.count() % 1000 == 0)
        return QByteArray::number(qlonglong(bound.count() / 1000)) + " s";
    return QByteArray::number(qlonglong(bound.count())) + " ms";
}

} // namespace

QByteArray GiveUpText(GiveUp why, std::chrono::milliseconds bound)
{
    switch (why) {
    case GiveUp::LockTimeout:
        return "lock time-out (another session held its lock past " + DurationText(bound) + ")";
    case GiveUp::StatementTimeout:
        return "statement time-out (no result within " + DurationText(bound) + ")";
    case GiveUp::NoAnswer:
        return "no answer within " + DurationText(bound);
    case GiveUp::None:
        break;
    }
    return {};
}

QString ServerAddressOf(const QSqlDatabase &conn)
{
    PGconn *pg = PostgresqlHandle(conn);
    const char *address = pg != nullptr ? PQhostaddr(pg) : nullptr;
    return address != nullptr ? QString::fromLatin1(address) : QString();
}

bool ConnectionBroken(const QSqlDatabase &conn)
{
    PGconn *pg = PostgresqlHandle(conn);
    return pg != nullptr && PQstatus(pg) == CONNECTION_BAD;
}

bool SessionEndedByServer(const QSqlDatabase &conn)
{
    PGconn *pg = PostgresqlHandle(conn);
    if (pg == nullptr)
        return false;
    const int socket = PQsocket(pg);
    if (PQstatus(pg) == CONNECTION_BAD || socket < 0)
        return true;
    // The server's last words (a FATAL notice) may wait unread before its end of the
    // stream: the hang-up shows all the same, and nothing is read here.
    pollfd watched{socket, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

StatementDeadline::StatementDeadline(const QSqlDatabase &conn, SqlDialect dialect,
                                     std::chrono::milliseconds limit)
{
    if (dialect != SqlDialect::Postgresql)
        return;
    PGconn *pg = PostgresqlHandle(conn);
    if (pg == nullptr || PQstatus(pg) != CONNECTION_OK)
        return;
    const int socket = PQsocket(pg);
    if (socket < 0)
        return;
    m_id = TheWatchdog().Arm(socket, PQgetCancel(pg), limit);
}

StatementDeadline::~StatementDeadline()
{
    Expired();
}

bool StatementDeadline::Expired()
{
    if (m_id != 0) {
        m_expired = TheWatchdog().Disarm(m_id);
        m_id = 0;
    }
    return m_expired;
}

} // namespace hall
