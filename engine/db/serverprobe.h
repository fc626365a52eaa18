// Whether a PostgreSQL server that went away takes logins again, found out off the hall's
// thread: a worker opens a libpq connection of its own with a short connect time-out,
// closes it at once and ends; the answer reaches the owner's thread as an event. The
// worker holds copies of the settings only and touches nothing else (no table, no log,
// no QtSql connection), so the hall's thread never waits for a host that does not answer.
// One probe at a time, again and again until one gets in; a probe the owner drops ends on
// its own and its answer is lost: each probe has a run number, and an answer already on
// its way when the probe was dropped is not taken for a later probe's. The probe resolves
// the host name; the answer carries the address it reached, which the owner connects to.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace hall {

// How long after a probe that did not get in the next one starts: with a login to a server
// that answers, the hall is back within about a second of the server's return.
inline constexpr std::chrono::milliseconds kProbeInterval{500};

// Where a PostgreSQL connection goes, as plain values that may cross to another thread.
// It carries the login's password in memory only: never logged.
struct ServerAddress
{
    QString host; // a host, an address or a socket folder; empty: the default socket
    int port = -1;
    QString database;
    QString user;
    QString password;
};

// One login of a probe, on the worker: true when the server took it, with the address it
// reached in `reached` (empty over a local socket). `timeoutSeconds` is libpq's
// connect_timeout.
using ProbeLogin =
    std::function<bool(const ServerAddress &address, int timeoutSeconds, QString &reached)>;

class ServerProbe
{
public:
    // `back` runs on the owner's thread once a probe got in, with the address it reached,
    // never inside a wait: an answer that comes during one (a bus exchange) is held until
    // the outermost wait is over. `login` is libpq's unless a test gives its own.
    explicit ServerProbe(std::function<void(const QString &reached)> back, ProbeLogin login = {});
    // Never waits: a running probe is dropped.
    ~ServerProbe();
    ServerProbe(const ServerProbe &) = delete;
    ServerProbe &operator=(const ServerProbe &) = delete;

    // Looks for the server at `address`: a probe now (after kProbeInterval when `later`),
    // and again kProbeInterval after each one that did not get in, each giving up after
    // `timeoutSeconds` (libpq's connect_timeout). Nothing while it looks already.
    void Look(const ServerAddress &address, int timeoutSeconds, bool later = false);
    bool Looking() const;
    // Stops looking; a running probe is dropped and its answer never comes.
    void Stop();
    // While `allow`, an answer that comes during a wait is not held: the one wait that lets
    // it through waits for the connection opened again at the top of the hall's thread
    // (Database::AwaitReopened), where no routine is under way.
    void AnswerInWaits(bool allow) { m_answerInWaits = allow; }

    // The connection settings of libpq's TCP time-outs that every connection of the
    // program to a server uses: a host that goes silent (packets dropped, no reset) fails
    // the call that waits for it within a few seconds instead of the system's minutes.
    static QString TcpTimeoutOptions();

private:
    void Start();
    void OnFinished(unsigned run);
    void Answer(bool up);

    std::function<void(const QString &)> m_back;
    ProbeLogin m_login;
    ServerAddress m_address;
    int m_timeoutSeconds = 2;
    ::QObject m_context; // the probe's answer arrives through it, on the owner's thread
    QThread *m_thread = nullptr;
    unsigned m_run = 0; // counts the probes started: a dropped one's end is passed over
    struct Result
    {
        bool up = false;
        QString reached;
    };
    std::shared_ptr<Result> m_result; // written by the worker, read once it has ended
    QTimer m_next;                    // the next probe after one that did not get in
    bool m_answerInWaits = false;
    bool m_held = false; // got in during a wait: `back` follows the wait
    QString m_reached;   // the address the last probe that got in reached
};

} // namespace hall
