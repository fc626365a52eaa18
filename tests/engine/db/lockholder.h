// Another session's hold on the ticket tables (PostgreSQL: a SHARE lock on rData, as a
// CREATE INDEX takes, or a lock of the mode named on the tables named; SQLite: the write lock),
// taken on a thread and connection of its own and kept until Release or, at the latest, its
// deadline: a hall whose thread waited for the lock would otherwise wait for the test, and the case
// would never end.
#pragma once

#include "engine/db/database.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hall::test {

class LockHolder
{
public:
    // Opens a connection with `settings` on the holder's thread and takes the lock there.
    explicit LockHolder(ConnectionSettings settings,
                        std::chrono::seconds deadline = std::chrono::seconds(20),
                        QString tables = QStringLiteral(R"("rData")"),
                        QString mode = QStringLiteral("SHARE"));
    ~LockHolder();
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Waits until the lock is taken; false, with the reason in Error(), when it could not be.
    bool Taken();
    QString Error();
    // Ends the hold; true when this call ended it, false when the deadline had.
    bool Release();

private:
    enum class State { Taking, Held, Failed };

    void Run(const ConnectionSettings &settings, std::chrono::seconds deadline,
             const QString &tables, const QString &mode);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Taking;
    QString m_error;
    bool m_released = false;
    bool m_byDeadline = false;
    std::thread m_thread;
};

} // namespace hall::test
