// Ticket work that the database has not stored yet, kept in the order it happened and
// written as soon as the database takes a write again: nothing of the hall is lost to a
// database outage.
//
// The engine records every ticket event here (a new row, a call, a finish, a pass, a
// counter's and a main display's LastInfo), one batch per ticket or key. A batch is
// written in one work together with whatever waits before it; when that work does not
// commit, the batch joins the waiting work, appended to the journal file (flushed to the
// disk) before the caller answers the unit, so a crash keeps it too. Each new batch tries
// again, so later work never overtakes the work waiting before it (while a PostgreSQL
// server is away a batch fails at once without trying the host; once the database's
// probe finds it, the waiting work is written: Database::SetConnectionBackHook).
//
// A new ticket whose row waits carries a placeholder ID below 0; when its row is written
// the placeholder's ID comes back to the caller (Written), which gives it to the tickets
// in memory. Events that name the placeholder are written with the row's ID.
//
// Every journalled event carries its work's key and number (TicketEvent::workKey); the
// work that stores them stores the highest number too (table AppliedWork), so a journal
// that is read again (it could not be emptied, the program stopped before it was, a
// commit was cut off) applies no event a second time, whatever the ticket did since.
// A new ticket's row is then found by what the row never changes (FindTicketRows).
//
// When the journal cannot be written either, the work is kept in memory only (logged,
// and CanTakeTickets is false, so dispensers are refused new numbers). One line is
// logged when the database stops storing, one when it stores again, with the count.
// At a stop (Stop) the database and the journal get one more try; what neither keeps is
// written to a second file in the journal's layout (beside the day's log) and counted in
// the log, never dropped without a word.
//
// A journal found damaged at the start is kept aside under a name of its own
// ("PendingWork.jnl.bad", ".bad.2", ...) before it is written anew; one torn by a crash is
// written anew; one that is no regular file (a folder, a FIFO) is logged once and not used.
#pragma once

#include "engine/db/workjournal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hall {

class Database;

// The journal's file in the main program's data folder.
inline constexpr char kPendingJournalName[] = "PendingWork.jnl";

class PendingWork
{
public:
    // `db` must outlive this.
    explicit PendingWork(Database &db);
    PendingWork(const PendingWork &) = delete;
    PendingWork &operator=(const PendingWork &) = delete;

    // From now on waiting work is kept in the journal file at `path`. Work the file holds
    // from an earlier run (a crash during an outage) is written at once, before anything
    // else reads the tables; what cannot be written waits. Call it once, after the
    // database opened and before the restore. False when the file's work still waits:
    // then the events the database holds already are dropped from it (read, not
    // written), and the restore puts the rest on top of what the tables say
    // (engine/db/pendingview.h).
    //
    // `spills` are the files of work that an earlier stop could keep in neither store
    // (Database::PendingSpillFiles): their events come back with the journal's, in the
    // order they happened, each once (the work keys tell the journal's copies), their
    // placeholders renumbered below the journal's; the log says what came from which file.
    // Once their work is stored each is renamed as done (".done") and never read again.
    bool UseJournal(const QString &path, const QStringList &spills = {});

    // A placeholder ID for a new ticket whose row is added by the current batch.
    int32_t NewPlaceholder() { return --m_lastPlaceholder; }

    // Opens a batch; batches nest, and only the outermost one writes.
    void Begin() { ++m_depth; }
    bool InBatch() const { return m_depth > 0; }
    void Add(TicketEvent event);
    // Ends a batch. The outermost one writes everything waiting and the batch in one
    // work; true when it was stored. Each written placeholder with its row's ID is added
    // to `written` (given in the order the rows were added).
    bool End(std::vector<std::pair<int32_t, int32_t>> &written);
    // Writes the waiting work alone (a start, a renew), as End does.
    bool Flush(std::vector<std::pair<int32_t, int32_t>> &written);

    // Events waiting for the database, in order.
    const std::vector<TicketEvent> &Events() const { return m_waiting; }
    int Count() const { return int(m_waiting.size()); }
    bool Waiting() const { return !m_waiting.empty(); }
    // The journal could not be written: the waiting work is in memory only.
    bool InMemoryOnly() const { return m_journalFailing && Waiting(); }
    // A new ticket can be kept: stored, or journalled while the database waits.
    bool CanTakeTickets() const { return !InMemoryOnly(); }
    // In memory only because the journal's disk is full (its reserve spent).
    bool JournalFull() const { return InMemoryOnly() && m_journal && m_journal->Full(); }
    // The row ID a placeholder got when it was written; 0 while it waits.
    int32_t WrittenId(int32_t placeholder) const;

    // At a stop: the waiting work is tried once more at the database and then the
    // journal; what neither keeps is appended to the journal-format file `aside` (its
    // folder made) and logged with its count, and memory is emptied. Returns how many
    // events neither store keeps (0: none); `keptAside` (when given) says whether they
    // are in `aside`.
    int Stop(const QString &aside, bool *keptAside = nullptr);

    // Called after every change of Count or InMemoryOnly (the status bar).
    void SetChangedHook(std::function<void()> hook) { m_changed = std::move(hook); }

private:
    bool Write(std::vector<TicketEvent> batch, std::vector<std::pair<int32_t, int32_t>> &written);
    // Runs every event of `events` in one work; fills `ids` with the placeholders
    // written. `reason` the failure.
    bool Store(const std::vector<TicketEvent> &events, std::unordered_map<int32_t, int32_t> &ids,
               QByteArray &reason);
    void Keep(std::vector<TicketEvent> batch);
    // Drops the waiting events the database holds already (after a start whose write
    // failed); their new rows' IDs go to m_written. True when some were dropped.
    bool DropStored();
    // Puts the events of the `spills` files that `events` do not hold among them; true
    // when some were taken.
    bool TakeSpills(const QStringList &spills, std::vector<TicketEvent> &events);
    // Renames the spill files taken once their work is stored.
    void SpillsStored();
    void Changed();

    Database &m_db;
    std::unique_ptr<WorkJournal> m_journal;
    std::vector<TicketEvent> m_waiting;
    std::vector<TicketEvent> m_batch;
    int m_depth = 0;
    int32_t m_lastPlaceholder = 0;
    // The first events of m_waiting that may be stored already (the journal of a run
    // that stopped after its write, a commit cut off): their rows are looked for first.
    size_t m_uncertain = 0;
    bool m_journalFailing = false;                  // the journal misses some of m_waiting
    int64_t m_workKey = 0;                          // the key of the journalled work
    int32_t m_workSeq = 0;                          // its last event's number
    std::unordered_map<int32_t, int32_t> m_written; // placeholder -> row ID
    std::function<void()> m_changed;
    QStringList m_spills;        // spill files taken whose work is not stored yet
    bool m_toldNotAFile = false; // the start logged that the journal's name is no file
};

} // namespace hall
