// The server probe: one worker thread per probe, a libpq login and nothing more.
#include "engine/db/serverprobe.h"

#include "engine/db/droppedthreads.h"
#include "engine/db/pqlogin.h"
#include "engine/shared/wait.h"

#include <QThread>

#include <libpq-fe.h>

#include <string>
#include <utility>
#include <vector>

namespace hall {

namespace {

// Seconds of silence before the first keepalive, between keepalives, and how many
// unanswered ones end the connection; milliseconds sent data may stay unacknowledged.
constexpr int kKeepaliveIdle = 1;
constexpr int kKeepaliveInterval = 1;
constexpr int kKeepaliveCount = 2;
constexpr int kTcpUserTimeoutMs = 2000;

// A libpq login to `address`: true when the server took it, with the address it reached.
bool ServerTakesLogin(const ServerAddress &address, int timeoutSeconds, QString &reached)
{
    LoginSettings settings;
    const auto add = [&settings](const char *key, const QString &value) {
        if (!value.isEmpty())
            settings.emplace_back(key, value.toStdString());
    };
    add("host", address.host);
    if (address.port > 0)
        add("port", QString::number(address.port));
    add("dbname", address.database);
    add("user", address.user);
    add("password", address.password);
    add("connect_timeout", QString::number(timeoutSeconds));
    add("keepalives", QStringLiteral("1"));
    add("keepalives_idle", QString::number(kKeepaliveIdle));
    add("keepalives_interval", QString::number(kKeepaliveInterval));
    add("keepalives_count", QString::number(kKeepaliveCount));
    add("tcp_user_timeout", QString::number(kTcpUserTimeoutMs));
    PGconn *conn = LoginWith(settings);
    const bool up = conn != nullptr && PQstatus(conn) == CONNECTION_OK;
    const char *hostAddress = up ? PQhostaddr(conn) : nullptr;
    if (hostAddress != nullptr)
        reached = QString::fromLatin1(hostAddress);
    PQfinish(conn);
    return up;
}

} // namespace

QString ServerProbe::TcpTimeoutOptions()
{
    return QStringLiteral("keepalives=1;keepalives_idle=%1;keepalives_interval=%2;"
                          "keepalives_count=%3;tcp_user_timeout=%4")
        .arg(kKeepaliveIdle)
        .arg(kKeepaliveInterval)
        .arg(kKeepaliveCount)
        .arg(kTcpUserTimeoutMs);
}

ServerProbe::ServerProbe(std::function<void(const QString &)> back, ProbeLogin login)
    : m_back(std::move(back)), m_login(login ? std::move(login) : ProbeLogin(ServerTakesLogin))
{
    m_next.setSingleShot(true);
    ::QObject::connect(&m_next, &QTimer::timeout, &m_context, [this] { Start(); });
}

ServerProbe::~ServerProbe()
{
    Stop();
}

bool ServerProbe::Looking() const
{
    return m_thread != nullptr || m_next.isActive() || m_held;
}

void ServerProbe::Look(const ServerAddress &address, int timeoutSeconds, bool later)
{
    if (Looking())
        return;
    m_address = address;
    m_timeoutSeconds = timeoutSeconds;
    if (later)
        m_next.start(kProbeInterval);
    else
        Start();
}

void ServerProbe::Start()
{
    if (m_thread != nullptr)
        return;
    ReapDroppedThreads();
    auto result = std::make_shared<Result>();
    m_result = result;
    m_thread = QThread::create([login = m_login, address = m_address, timeout = m_timeoutSeconds,
                                result] { result->up = login(address, timeout, result->reached); });
    m_thread->setObjectName(QStringLiteral("server probe"));
    // Emitted on the worker as it ends; the slot runs on the owner's thread after that. A
    // probe dropped after its end was posted is no longer the one running: its answer
    // would have the owner wait for the next probe's login.
    const unsigned run = ++m_run;
    ::QObject::connect(
        m_thread, &QThread::finished, &m_context, [this, run] { OnFinished(run); },
        Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

void ServerProbe::Stop()
{
    m_next.stop();
    m_held = false;
    ::QObject::disconnect(&Waits(), nullptr, &m_context, nullptr);
    if (m_thread == nullptr)
        return;
    ::QObject::disconnect(m_thread, nullptr, &m_context, nullptr);
    DropThread(std::exchange(m_thread, nullptr));
    m_result.reset();
}

void ServerProbe::OnFinished(unsigned run)
{
    if (m_thread == nullptr || run != m_run)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<Result> result = std::move(m_result);
    if (result && result->up)
        m_reached = result->reached;
    Answer(result && result->up);
}

void ServerProbe::Answer(bool up)
{
    m_held = false;
    if (!up) {
        m_next.start(kProbeInterval);
        return;
    }
    if (WaitDepth() > 0 && !m_answerInWaits) {
        m_held = true;
        ::QObject::connect(
            &Waits(), &WaitNotices::OutermostWaitEnded, &m_context, [this] { Answer(true); },
            Qt::SingleShotConnection);
        return;
    }
    if (m_back)
        m_back(m_reached);
}

} // namespace hall
