// The ticket work waiting for a connection, as the connection itself sees it: what the
// hall's Database asks of the ticket journal and its writer (PendingWork, which implements
// it) when it opens, closes, loses or distrusts its connection. The journal sits above
// this layer and includes it, never the other way round.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace hall {

class WaitingWork
{
public:
    virtual ~WaitingWork() = default;

    // The writer's thread: ended by `end` (its statement cancelled near it; false when the
    // thread still ran at it), started again when the journal is in use, present, told that
    // the connection's server went silent.
    virtual bool StopWriter(QDeadlineTimer end) = 0;
    virtual void ResumeWriter() = 0;
    virtual bool HasWriter() const = 0;
    virtual void DistrustWriter(const QByteArray &reason) = 0;

    // A batch of ticket work is open on this thread.
    virtual bool InBatch() const = 0;
    // Events wait; the database does not store them; the journal misses some of them.
    virtual bool Waiting() const = 0;
    virtual bool Stalled() const = 0;
    virtual bool InMemoryOnly() const = 0;

    // Writes the waiting work (with the writer: has it try at once); true when nothing
    // waits. Each written placeholder with its row's ID is added to `written`.
    virtual bool Flush(std::vector<std::pair<int32_t, int32_t>> &written) = 0;
    // The program's end: one more try, then the first of `asides` that takes what neither
    // store keeps; every thread of the work ended by `end`, the end's one deadline. Returns
    // how many events none keeps; `keptIn` gets the file that holds them.
    virtual int Stop(const QStringList &asides, QString *keptIn, QDeadlineTimer end) = 0;
};

} // namespace hall
