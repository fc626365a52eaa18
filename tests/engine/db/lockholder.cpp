// Another session's lock on a thread of its own.
#include "tests/engine/db/lockholder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace hall::test {

// The thread starts in the member initializer with moved copies of the arguments; m_thread is
// declared last, so the mutex, condition variable and state it uses already exist when Run begins.
LockHolder::LockHolder(ConnectionSettings settings, std::chrono::seconds deadline, QString tables,
                       QString mode)
    : m_thread([this, settings = std::move(settings), deadline, tables = std::move(tables),
                mode = std::move(mode)] { Run(settings, deadline, tables, mode); })
{
}

LockHolder::~LockHolder()
{
    // Joining here means the thread never outlives the members it uses; after an explicit Release
    // the thread is no longer joinable, so this call only repeats the result.
    Release();
}

bool LockHolder::Taken()
{
    std::unique_lock lock(m_mutex);
    // Blocks until Run replaces Taking with Held or Failed; the predicate also guards against
    // spurious wake-ups.
    m_changed.wait(lock, [this] { return m_state != State::Taking; });
    return m_state == State::Held;
}

QString LockHolder::Error()
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool LockHolder::Release()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex before notifying, so Run's wait_for predicate cannot miss it.
        m_released = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Read without the lock because the thread has already been joined; stays false when taking
    // the lock failed, since Run then never waits.
    return !m_byDeadline;
}

void LockHolder::Run(const ConnectionSettings &settings, std::chrono::seconds deadline,
                     const QString &tables, const QString &mode)
{
    const QString name = QStringLiteral("hall-test-lock-holder");
    {
        // The connection and query live in this block so that no copy of the connection remains
        // when removeDatabase runs.
        QSqlDatabase db = AddConnection(settings, name);
        QSqlQuery query(db);
        // For example, tables "Message" and mode ACCESS EXCLUSIVE give LOCK TABLE "Message" IN
        // ACCESS EXCLUSIVE MODE; SQLite's BEGIN IMMEDIATE takes the write lock at once.
        const QStringList statements =
            settings.dialect == SqlDialect::Sqlite
                ? QStringList{QStringLiteral("BEGIN IMMEDIATE")}
                : QStringList{QStringLiteral("BEGIN"),
                              QStringLiteral("LOCK TABLE %1 IN %2 MODE").arg(tables, mode)};
        QString error;
        if (!db.open())
            error = db.lastError().text();
        for (const QString &statement : statements) {
            // After the first failure, later statements are skipped, so Error() reports the first
            // reason.
            if (error.isEmpty() && !query.exec(statement))
                error = query.lastError().text();
        }
        {
            std::unique_lock lock(m_mutex);
            m_error = error;
            m_state = error.isEmpty() ? State::Held : State::Failed;
            m_changed.notify_all();
            if (error.isEmpty())
                m_byDeadline = !m_changed.wait_for(lock, deadline, [this] { return m_released; });
        }
        if (error.isEmpty())
            query.exec(QStringLiteral("ROLLBACK"));
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace hall::test
