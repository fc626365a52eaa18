// The journal's upkeep off the hall's thread: a worker thread writes a snapshot of the work
// that waits (by value) to a file beside the journal and flushes it. It touches nothing but
// that snapshot and its own file: no journal object, engine table, bus or widget. Its word
// comes back to the thread that started it as a queued call; that thread then appends what
// it appended to the journal since the snapshot and renames the file over the journal
// (WorkJournal::StartUpkeep). A kill at any point leaves the old journal or the new one
// whole under its name: the rename is the only switch, and a file left beside it is removed
// by the next start (WorkJournal::RemoveLeftovers).
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace hall {

struct TicketEvent;

// The file an upkeep writes beside the journal: the journal's path with this added.
inline constexpr char kUpkeepSuffix[] = ".upkeep";
// The bytes the worker gathers before each write: a few thousand records a call.
inline constexpr qsizetype kUpkeepChunk = 256 * 1024;

// The steps of an upkeep at which a test may cut it off as a kill would (UpkeepKill).
enum class UpkeepStep : std::uint8_t {
    Record,  // the worker holds `n` records of the snapshot, gathered or written, not flushed
    Written, // the worker's file holds the `n` records of the snapshot, flushed
    Tail,    // the hall's thread appended the `n` records of the tail and flushed them
};
// For tests: true cuts the upkeep off at `step`, its files left as a kill leaves them and
// no word given; the worker ends.
using UpkeepKill = std::function<bool(UpkeepStep step, size_t n)>;
// Every upkeep started from now on is cut off as `kill` says (empty: never). Tests only.
void SetUpkeepKill(UpkeepKill kill);

// What the worker did: its file written and flushed (`ok`), holding `records` records in
// `end` bytes, with the space up to `reservedTo` reserved past them (0: none); or `error`.
struct UpkeepWritten
{
    bool ok = false;
    size_t records = 0;
    qint64 end = 0;
    qint64 reservedTo = 0;
    QByteArray error;
};

// One upkeep's worker. Made, used and deleted on one thread (the hall's).
class JournalUpkeep
{
public:
    // Starts writing `snapshot` to `beside` (its header first), reserving kJournalReserve
    // past its end when `reserve`. `written` is called on this thread with what the worker
    // did, never after Cancel or Stop, nor after a test's kill cut it off.
    JournalUpkeep(QString beside, std::vector<TicketEvent> snapshot, bool reserve,
                  std::function<void(UpkeepWritten)> written);
    // Cancels it and never waits: a thread that has not ended yet (its word taken, or
    // cancelled) ends by itself (DropThread). At the end, Stop first. May run inside the
    // call of its word (`written` starting the next upkeep).
    ~JournalUpkeep();
    JournalUpkeep(const JournalUpkeep &) = delete;
    JournalUpkeep &operator=(const JournalUpkeep &) = delete;

    const QString &Beside() const { return m_beside; }
    // The test's kill cuts it off at `step` (SetUpkeepKill).
    bool KilledAt(UpkeepStep step, size_t n) const { return m_kill && m_kill(step, n); }
    // Neither its word is taken nor its thread ended: the file beside the journal is its.
    bool Running() const { return !m_ended; }
    // The worker stops at the next record and removes its file (or, when its word is given
    // but not taken, the file is removed here); its word is not taken. Never waits.
    void Cancel();
    // Cancel, then waits for the thread until `end`. One still in a call then (a disk that
    // does not answer) is logged and left to end by itself (DropThread); false then.
    bool Stop(QDeadlineTimer end);

    struct State; // shared with the worker

private:
    QString m_beside;
    UpkeepKill m_kill;
    std::shared_ptr<State> m_state;
    QThread *m_thread = nullptr;
    std::unique_ptr<::QObject> m_context; // on this thread: the worker's word lands here
    bool m_ended = false;
};

} // namespace hall
