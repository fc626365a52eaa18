// The statement watchdog: one thread of the process, a list of armed deadlines, and the
// end of a connection whose server never answered.
#include "engine/db/statementdeadline.h"

#include "engine/db/database.h"
#include "engine/db/pqlogin.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace hall {

namespace {

using Steady = std::chrono::steady_clock;

// The longest a call the server said it works on waits before it is asked about again: each
// answer doubles the wait from the answer's bound, so a report read for minutes opens a few
// logins, not one per bound.
constexpr std::chrono::milliseconds kLongestAskSpacing = std::chrono::seconds(60);

std::atomic<std::uint64_t> g_questionsAsked{0};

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

// The settings a login asking the server whether it answers is made with: the connection's
// own, keyword and value, with the connect time-out its question's bound.

std::shared_ptr<const LoginSettings> LoginSettingsOf(PGconn *pg, std::chrono::milliseconds bound)
{
    auto settings = std::make_shared<LoginSettings>();
    PQconninfoOption *options = PQconninfo(pg);
    if (options == nullptr)
        return nullptr;
    for (const PQconninfoOption *option = options; option->keyword != nullptr; ++option) {
        if (option->val != nullptr && *option->val != '\0' &&
            qstrcmp(option->keyword, "connect_timeout") != 0)
            settings->emplace_back(option->keyword, option->val);
    }
    PQconninfoFree(options);
    // libpq's time-out is whole seconds, at least 2.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(bound).count();
    settings->emplace_back("connect_timeout", std::to_string(std::max<long long>(seconds, 2)));
    return settings;
}

// What the server said of a call's session when asked (the row of pg_stat_activity).
struct SessionReply
{
    bool answered = false; // the server let the login in and answered it in time
    bool found = false;    // a session has the backend's number
    std::optional<std::string> state;
    std::optional<std::string> waitEvent;
};

// Asks the server, on a login of its own, what the session of backend `pid` does, within
// `bound`. Runs on a thread of its own: the login waits for its own time-out.
SessionReply AskAboutSession(const LoginSettings &settings, int pid,
                             std::chrono::milliseconds bound)
{
    const Steady::time_point end = Steady::now() + bound;
    PGconn *pg = LoginWith(settings);
    const std::string value = std::to_string(pid);
    const char *values[] = {value.c_str()};
    bool answered = PQstatus(pg) == CONNECTION_OK &&
                    PQsendQueryParams(pg,
                                      "SELECT state, wait_event FROM pg_catalog.pg_stat_activity "
                                      "WHERE pid = $1",
                                      1, nullptr, values, nullptr, nullptr, 0) == 1;
    while (answered && PQisBusy(pg)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now());
        pollfd watched{PQsocket(pg), POLLIN, 0};
        answered = left.count() > 0 && ::poll(&watched, 1, int(left.count())) > 0 &&
                   PQconsumeInput(pg) == 1;
    }
    SessionReply reply;
    if (answered) {
        while (PGresult *result = PQgetResult(pg)) {
            answered = answered && PQresultStatus(result) == PGRES_TUPLES_OK;
            if (answered && PQntuples(result) > 0) {
                reply.found = true;
                if (PQgetisnull(result, 0, 0) == 0)
                    reply.state = PQgetvalue(result, 0, 0);
                if (PQgetisnull(result, 0, 1) == 0)
                    reply.waitEvent = PQgetvalue(result, 0, 1);
            }
            PQclear(result);
        }
    }
    PQfinish(pg);
    reply.answered = answered && Steady::now() <= end;
    return reply;
}

class Watchdog
{
public:
    // `limit` bounds each answer, `whole` the call; with `ask`, the server is asked about
    // the session of backend `pid`.
    std::uint64_t Arm(int socket, PGcancel *cancel, std::chrono::milliseconds limit,
                      std::chrono::milliseconds whole,
                      std::shared_ptr<const LoginSettings> ask = nullptr, int pid = 0)
    {
        const Steady::time_point now = Steady::now();
        const Steady::time_point due = now + limit;
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        const std::uint64_t id = ++m_lastId;
        m_armed.emplace(id, Armed{due, now + whole, limit, limit, socket, cancel, false,
                                  std::move(ask), pid, now});
        // Statements come and go far more often than a deadline passes: the thread wakes
        // only for a deadline earlier than the one it sleeps towards.
        if (due < m_wakeAt)
            m_wake.notify_one();
        return id;
    }

    // True when the call was ended; `waited` then gets how long it had waited, and
    // `sentToNobody` whether its answer went to nobody.
    bool Disarm(std::uint64_t id, std::chrono::milliseconds &waited, bool &sentToNobody)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_armed.find(id);
        if (found == m_armed.end())
            return false;
        const bool expired = found->second.expired;
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(found->second.ended -
                                                                       found->second.armed);
        sentToNobody = found->second.sentToNobody;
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
        std::chrono::milliseconds spacing; // the last wait before a question
        int socket;
        PGcancel *cancel; // owned; handed to SendCancel when the deadline passes
        bool expired;
        std::shared_ptr<const LoginSettings> ask; // none: the call is not asked about
        int pid;                                  // the backend whose session is asked about
        Steady::time_point armed;                 // when the call began
        bool asking = false;        // a question is out, and the deadline is its answer's
        bool sentToNobody = false;  // ended because the server sent its answer to nobody
        Steady::time_point ended{}; // when the watchdog ended it
    };

    // The server's answer to the question about the call `id`: a session that works on it
    // gives the call a wait twice the last before it is asked again; one that is idle (its
    // answer was lost on the way), one sending to nobody (the call's socket still silent
    // now), or a server that does not answer, ends it now, unless the call's answer came
    // meanwhile after all.
    void Answered(std::uint64_t id, const SessionReply &reply)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_armed.find(id);
        if (found == m_armed.end() || found->second.expired || !found->second.asking)
            return;
        Armed &armed = found->second;
        armed.asking = false;
        const Steady::time_point now = Steady::now();
        bool answers = false;
        if (reply.answered) {
            const std::optional<Steady::time_point> received = LastReceived(armed.socket, now);
            const bool silent = received && *received + armed.limit <= now;
            const AskedSession session =
                JudgeSession(reply.found, reply.state ? reply.state->c_str() : nullptr,
                             reply.waitEvent ? reply.waitEvent->c_str() : nullptr, silent);
            answers = session == AskedSession::Works;
            armed.sentToNobody = session == AskedSession::SendsToNobody;
        }
        if (answers)
            armed.spacing = std::min(2 * armed.spacing, kLongestAskSpacing);
        else
            armed.ask.reset();
        armed.due = answers ? std::min(now + armed.spacing, armed.last) : now;
        m_wake.notify_one();
    }

    // Asks on a thread of its own, which holds only the settings and ends with its answer.
    // With no thread to be had the call is not asked about: its silence ends it, as any.
    void Ask(std::uint64_t id, Armed &armed, Steady::time_point now)
    {
        try {
            std::thread([this, id, settings = armed.ask, pid = armed.pid, bound = armed.limit] {
                Answered(id, AskAboutSession(*settings, pid, bound));
            }).detach();
        } catch (const std::system_error &) {
            armed.ask.reset();
            return;
        }
        g_questionsAsked.fetch_add(1, std::memory_order_relaxed);
        armed.asking = true;
        armed.due = std::min(now + armed.limit, armed.last);
    }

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
                    if (received && *received + armed.limit > now) {
                        armed.due = std::min(*received + armed.limit, armed.last);
                        armed.sentToNobody = false;
                    }
                }
                // Silent so long: a call the server may work on for long is asked about
                // before it is ended, unless the question itself went unanswered.
                if (armed.due <= now && armed.ask && !armed.asking && now < armed.last)
                    Ask(id, armed, now);
                if (armed.due > now) {
                    m_wakeAt = std::min(m_wakeAt, armed.due);
                    continue;
                }
                armed.expired = true;
                armed.ended = now;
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
    using std::chrono::seconds;
    if (bound % seconds(1) == std::chrono::milliseconds::zero())
        return QByteArray::number(qlonglong(std::chrono::duration_cast<seconds>(bound).count())) +
               " s";
    return QByteArray::number(qlonglong(bound.count())) + " ms";
}

// The libpq connection of `conn` that a deadline can watch, with its socket; null for SQLite,
// a connection that is not open, or one without a socket.
PGconn *WatchedConnection(const QSqlDatabase &conn, SqlDialect dialect, int &socket)
{
    if (dialect != SqlDialect::Postgresql)
        return nullptr;
    PGconn *pg = PostgresqlHandle(conn);
    if (pg == nullptr || PQstatus(pg) != CONNECTION_OK)
        return nullptr;
    socket = PQsocket(pg);
    return socket < 0 ? nullptr : pg;
}

} // namespace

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

void SendCancel(PGcancel *request)
{
    // The request is a connection to the server with no time-out, and the server that never
    // answered may never answer it either: the thread holds nothing but the request.
    try {
        std::thread([request] {
            char reason[256];
            PQcancel(request, reason, int(sizeof(reason)));
            PQfreeCancel(request);
        }).detach();
    } catch (const std::system_error &) {
        PQfreeCancel(request);
    }
}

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
    int socket = -1;
    if (PGconn *pg = WatchedConnection(conn, dialect, socket))
        m_id = TheWatchdog().Arm(socket, PQgetCancel(pg), limit, kAnswersInOneCall * limit);
}

StatementDeadline::StatementDeadline(const QSqlDatabase &conn, SqlDialect dialect,
                                     std::chrono::milliseconds answer,
                                     std::chrono::milliseconds whole, int backend)
{
    int socket = -1;
    PGconn *pg = WatchedConnection(conn, dialect, socket);
    if (pg == nullptr)
        return;
    std::shared_ptr<const LoginSettings> ask = LoginSettingsOf(pg, answer);
    // The connection's settings could not be read, so nobody can ask: the call's one bound
    // is its whole.
    if (!ask)
        m_id = TheWatchdog().Arm(socket, PQgetCancel(pg), whole, whole);
    else
        m_id = TheWatchdog().Arm(socket, PQgetCancel(pg), answer, whole, std::move(ask), backend);
}

std::uint64_t ServerQuestionsAsked()
{
    return g_questionsAsked.load(std::memory_order_relaxed);
}

AskedSession JudgeSession(bool found, const char *state, const char *waitEvent, bool silent)
{
    // A number no session has (a pooler's), or a state the login may not see (another
    // role's session): the server answers, and the call waits as for a busy one.
    if (!found || state == nullptr)
        return AskedSession::Works;
    if (qstrncmp(state, "idle", 4) == 0)
        return AskedSession::Idle;
    // The backend waits for its socket to take more of the answer, and none of the answer
    // has reached the call for the answer's bound: the bytes pile up on the way to a client
    // that is not there.
    if (silent && qstrcmp(state, "active") == 0 && waitEvent != nullptr &&
        qstrcmp(waitEvent, "ClientWrite") == 0)
        return AskedSession::SendsToNobody;
    return AskedSession::Works;
}

QByteArray SentToNobodyText(std::chrono::milliseconds waited)
{
    return "answer lost on the way: the server was sending it to nobody after " +
           DurationText(waited);
}

StatementDeadline::~StatementDeadline()
{
    Expired();
}

bool StatementDeadline::Expired()
{
    if (m_id != 0) {
        m_expired = TheWatchdog().Disarm(m_id, m_waited, m_sentToNobody);
        m_id = 0;
    }
    return m_expired;
}

} // namespace hall
