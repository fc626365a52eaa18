// The hall's own PostgreSQL connection opened again without the hall's thread waiting for
// it: once the server probe got in, a worker adds a connection under a new name, opens it
// (connect, login, the driver's own set-up statements) and prepares its session, each
// within its bounds, then hands it over to the owner's thread and ends. The handover moves
// the connection's driver object to the owner's thread, which is the thread QtSql lets
// use a connection; from then on only the owner's thread touches it. The owner takes it
// under its new name, or closes it. A worker that fails closes its connection itself; an
// open the owner drops (Stop) is closed by the worker, or by the owner when the worker had
// handed it over already, so no dropped open leaves a session behind.
//
// At a server 150 ms away an open costs a dozen round trips or more, seconds that the bus
// and the clients never wait for now; the hall's routines fail at once meanwhile, as they
// did while the server was away, and the ticket work goes on through the writer's own
// connection.
#pragma once

#include "engine/db/database.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace hall {

class ConnectionOpener
{
public:
    // Runs on the worker on the connection it opened (the session's settings); false
    // fails the open.
    using Prepare = std::function<bool(const QSqlDatabase &conn)>;

    // `opened` runs on the owner's thread once an open ended, never inside a wait (an end
    // that comes during one is held until the outermost wait is over): with the name of
    // the connection, open and the owner's from then on, or empty when the open failed.
    explicit ConnectionOpener(std::function<void(const QString &name)> opened);
    // Never waits: a running open is dropped.
    ~ConnectionOpener();
    ConnectionOpener(const ConnectionOpener &) = delete;
    ConnectionOpener &operator=(const ConnectionOpener &) = delete;

    // Opens a connection with `settings` on a worker under a name of its own ("hall-db-N")
    // and prepares it with `prepare`. Nothing while an open runs or its end is held.
    void Open(const ConnectionSettings &settings, Prepare prepare);
    bool Opening() const;
    // Drops the open under way: its connection is closed and `opened` never comes.
    void Stop();
    // While `allow`, an answer that comes during a wait is not held: the one wait that lets
    // it through waits for the connection opened again at the top of the hall's thread
    // (Database::AwaitReopened), where no routine is under way.
    void AnswerInWaits(bool allow) { m_answerInWaits = allow; }

    // The owner's connection `name`, closed, that a connection handed over replaced: kept
    // until CloseRetired, so that what a model made on it read stays readable (a removed
    // connection's driver takes the rows its models read with it, and a view that paints
    // them then reads freed memory); its reads and writes fail meanwhile. Owner's thread.
    void Retire(const QString &name);
    // Removes the connections retired.
    void CloseRetired();

private:
    struct Handover;
    void OnFinished(unsigned run);
    void Answer();

    std::function<void(const QString &)> m_opened;
    ::QObject m_context; // the worker's end arrives through it, on the owner's thread
    QThread *m_thread = nullptr;
    unsigned m_run = 0; // counts the opens started: a dropped one's end is passed over
    std::shared_ptr<Handover> m_handover; // the open under way or whose end is held
    bool m_answerInWaits = false;
    bool m_held = false;
    std::vector<QString> m_retired;
};

} // namespace hall
