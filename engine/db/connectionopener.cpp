// The hall's connection opened on a worker and handed over to the hall's thread.
#include "engine/db/connectionopener.h"

#include "engine/db/droppedthreads.h"
#include "engine/db/namedconnection.h"
#include "engine/shared/wait.h"

#include <QSqlDriver>
#include <QThread>

#include <mutex>
#include <utility>

namespace hall {

// What the worker and the owner share: whether the connection was handed over, whether
// the owner dropped the open. Whoever comes second of a handover and a drop closes it.
struct ConnectionOpener::Handover
{
    QString name;
    std::mutex mutex;
    bool handed = false;  // the connection is open and the owner's thread's
    bool dropped = false; // the owner wants it no more
};

ConnectionOpener::ConnectionOpener(std::function<void(const QString &)> opened)
    : m_opened(std::move(opened))
{
}

ConnectionOpener::~ConnectionOpener()
{
    Stop();
}

bool ConnectionOpener::Opening() const
{
    return m_handover != nullptr;
}

void ConnectionOpener::Open(const ConnectionSettings &settings, Prepare prepare)
{
    if (Opening())
        return;
    ReapDroppedThreads();
    auto handover = std::make_shared<Handover>();
    handover->name = NewConnectionName("hall-db");
    m_handover = handover;
    QThread *owner = QThread::currentThread();
    m_thread = QThread::create([settings, prepare = std::move(prepare), owner, handover] {
        {
            QSqlDatabase db = AddConnection(settings, handover->name);
            if (db.open() && prepare(db)) {
                const std::lock_guard lock(handover->mutex);
                if (!handover->dropped) {
                    db.driver()->moveToThread(owner);
                    // No handle of this thread's outlives the handover.
                    db = QSqlDatabase();
                    handover->handed = true;
                    return;
                }
            }
        }
        // Failed or dropped: the connection never leaves this thread.
        CloseNamedConnection(handover->name);
    });
    m_thread->setObjectName(QStringLiteral("connection open"));
    const unsigned run = ++m_run;
    ::QObject::connect(
        m_thread, &QThread::finished, &m_context, [this, run] { OnFinished(run); },
        Qt::QueuedConnection);
    m_thread->start();
}

void ConnectionOpener::Stop()
{
    m_held = false;
    ::QObject::disconnect(&Waits(), nullptr, &m_context, nullptr);
    if (m_thread != nullptr) {
        ::QObject::disconnect(m_thread, nullptr, &m_context, nullptr);
        DropThread(std::exchange(m_thread, nullptr));
    }
    const std::shared_ptr<Handover> handover = std::exchange(m_handover, nullptr);
    if (!handover)
        return;
    const std::lock_guard lock(handover->mutex);
    handover->dropped = true;
    if (handover->handed)
        CloseNamedConnection(handover->name);
}

void ConnectionOpener::Retire(const QString &name)
{
    m_retired.push_back(name);
}

void ConnectionOpener::CloseRetired()
{
    for (const QString &name : std::exchange(m_retired, {}))
        CloseNamedConnection(name);
}

void ConnectionOpener::OnFinished(unsigned run)
{
    if (m_thread == nullptr || run != m_run)
        return;
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    Answer();
}

void ConnectionOpener::Answer()
{
    m_held = false;
    if (WaitDepth() > 0 && !m_answerInWaits) {
        m_held = true;
        ::QObject::connect(
            &Waits(), &WaitNotices::OutermostWaitEnded, &m_context, [this] { Answer(); },
            Qt::SingleShotConnection);
        return;
    }
    const std::shared_ptr<Handover> handover = std::exchange(m_handover, nullptr);
    if (!handover)
        return;
    bool handed = false;
    {
        const std::lock_guard lock(handover->mutex);
        handed = handover->handed;
    }
    if (m_opened)
        m_opened(handed ? handover->name : QString());
}

} // namespace hall
