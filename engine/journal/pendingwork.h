// Ticket work that the database has not stored yet, kept in the order it happened: the
// one path of every ticket event, so nothing of the hall is lost to a database outage and
// the hall's thread never waits on the database for it.
//
// The engine records every ticket event here (a new row, a call, a finish, a pass, a
// counter's and a main display's LastInfo, a unit's reported status), one batch per
// ticket or key. Once the journal
// is in use (UseJournal), a batch gets its work key and numbers, is appended to the
// journal file (flushed to the disk: what the unit's answer waits for) and handed to the
// ticket writer (engine/journal/ticketwriter.h), whose thread stores it, in order, on a
// connection of its own; its report comes back to this thread, the stored events leave
// the waiting work, new rows' IDs go to the tickets in memory (SetWrittenHook) and the
// journal is emptied once nothing waits, or written anew with the waiting work alone once
// the stored records at its head pass kJournalStoredMost while work waits (its upkeep: the
// copy written off this thread from a snapshot, the records appended since added on this
// thread and the copy renamed over the journal, WorkJournal::StartUpkeep; a kill at any point
// leaves the old journal or the new one whole; the end stops and joins its worker, a clear
// cancels it). A batch with no event
// touches no file. A writer that cannot store (a server stopped, silent, locked) keeps the work and
// tries again; the hall goes on meanwhile, its work in the journal. Without a journal (tools, tests
// of the routines) a batch is written on the calling thread together with whatever waits before it,
// kWriteStoreMost events to a work, and what a failed work leaves joins the waiting work.
//
// A new ticket carries a placeholder ID below 0 until its row is written; events that
// name the placeholder are written with the row's ID, and once the row is stored the
// waiting events name the row itself, so a journal written anew without the new ticket's
// event still says which ticket they are for. Only the IDs that waiting events
// may still need are kept (WrittenId), not one per ticket ever issued.
//
// Every event carries its work's key and number (TicketEvent::workKey), given before its
// first store, with the writer or without it; the work that stores them stores the
// highest number too (table AppliedWork), so a journal that is read again (it could not be
// emptied, the program stopped before it was) or a work tried again after its commit was
// cut off applies no event a second time, whatever the ticket did since.
// A new ticket's row is then found by what the row never changes (FindTicketRowsOf).
//
// When the journal cannot be written, the work it misses is kept in memory only (logged,
// and CanTakeTickets is false from that refusal until the database stored that work, so
// dispensers are refused new numbers). One line is logged when the database stops
// storing, one each time the reason changes to one not told in that outage, one when it
// stores again ("N written, M already stored"): the outage's lines are the database's
// (Database::Outage), so a loss of the hall's connection in the same outage adds none, and
// the status bar says the last reason (StallReason); one when the journal
// refuses a write, not again until it is written again, and one per outage whose work only
// memory holds. A database that stores, but late (a server far away or loaded), is logged
// once when the oldest waiting work passes kStoreLateAfter and once when it is back under
// kStoreInTime (Late, OldestWait: the status bar says how far behind it is). At a stop
// (Stop) the writer gets one more try; work the journal keeps waits there for the next
// start, and what it does not keep gets one more try at the database and the journal, and
// what neither keeps is written to a second file in the journal's layout (beside the day's
// log, or in the next place that takes it) and counted in the log, never dropped without a
// word.
//
// An event the database refuses for good (a value it cannot hold, a constraint) is set
// aside, logged once with the ticket, the event and the database's words, and leaves the
// waiting work: the rest is stored in order, and nothing waits for it (but a day's work and
// a number offered to a kiosk, which wait: refusedwork.h).
// It is appended to "PendingWork.jnl.refused" beside the journal, in its layout, for a
// person (refusedwork.h says how it is found and what goes with it). A start reads that file
// too: a new ticket set aside keeps its customer, waiting in its queue with its placeholder
// (not stored) until it is called, the day is renewed or a System Reset clears the tickets,
// and its number is not issued again (engine/journal/pendingview.h); the placeholders of a
// new run go below every one that the journal, the spills and that file name, and an event
// naming a placeholder whose new row is in no waiting work (set aside in an earlier run) is
// set aside too, never stored on the row of another ticket. The status bar says how many
// events the file holds until a person acknowledges them (SetAsideUnacknowledged). A verdict
// may be wrong (a rule dropped after it, a quiet hall with no witness): the day's set-aside
// work is tried again by the writer, each ticket's events in their order, when it starts
// and every kSetAsideRetry, and by the renew before its move (RetrySetAside): what the
// database takes is stored once and leaves the file, its count and its placeholders, its
// ticket getting its row; what it still refuses stays. The renew then moves the work of the
// tickets issued before its moment to a file of their day beside it
// ("PendingWork.jnl.refused.2026-04-05", named in the log), so the file a start reads holds
// today's alone: on a thread of its own (a file of an earlier version may hold months), the
// file renamed aside for it (kSetAsideMovingSuffix) and read before the file by a start
// until the move is done, so neither a failed move, a kill in it nor a start after one loses
// or doubles an event. Which set-aside tickets a start gives back is told by their moments,
// and by the writer's order where it is known (SetAsideOfTheDay): beside the file are the
// work keys given since the last renew and since the last System Reset's clear
// (SetAsideOrder), so a ticket set aside after the renew is the new day's whatever its time
// says (a clock stepped back), and one set aside before the clear is gone with its day. A
// rule of the tables that refuses every ticket its writer tries sets nothing aside: the work
// waits as in an outage, the rule named in its line and on the status bar (RefusingRule)
// once two were refused alike; a ticket with no other ticket's work of its kind behind it
// within kRuleLookWait (a quiet hall) is set aside all the same (refusedwork.h).
//
// A journal found damaged at the start is kept aside under a name of its own
// ("PendingWork.jnl.bad", ".bad.2", ...) before it is written anew; one torn by a crash is
// written anew; one that is no regular file (a folder, a FIFO) is logged once and not used.
#pragma once

#include "engine/db/waitingwork.h"
#include "engine/journal/ticketstore.h"
#include "engine/journal/ticketwriter.h"
#include "engine/journal/workjournal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class QThread;
class QTimer;

namespace hall {

class Database;
struct SetAsideMove; // what the renew's move did (engine/journal/setasidemove.cpp)

// Work that waits this long while the database stores makes a late episode; it ends once
// the oldest waiting work is younger than kStoreInTime.
inline constexpr std::chrono::milliseconds kStoreLateAfter{5000};
inline constexpr std::chrono::milliseconds kStoreInTime{2000};
// Says on the hall's thread that a report of the ticket writer was taken, so a routine
// can wait for the writer's word (WaitUntil) instead of guessing.
class PendingNotices final : public ::QObject
{
    Q_OBJECT
signals:
    void ReportTaken();
};

// The most events one work stores on the hall's thread (a start's journal, a write without
// the writer): a long journal is stored part by part, each part committed, so no work
// holds SQLite's write lock or a server's transaction for the whole of it, and what was
// stored stays stored when a later part fails.
inline constexpr size_t kWriteStoreMost = 2000;

// The stored records the journal may keep at its head while work still waits behind them (a
// writer that never finds nothing waiting: a server far away, a ticket every second). Past
// this many, and past as many as wait (so a rewrite costs a bounded share of the appends),
// the journal is written anew with the waiting work alone: its size follows what waits.
inline constexpr size_t kJournalStoredMost = 256;

// The journal's file in the main program's data folder.
inline constexpr char kPendingJournalName[] = "PendingWork.jnl";
// The file a renew moves a past day's set-aside work to: the set-aside file's path with "."
// and the day's date in this form added.
inline constexpr char kSetAsideDayFormat[] = "yyyy-MM-dd";
// How often the day's set-aside work is tried again while the writer runs (on the clock's
// Elapsed), and how many of its tickets a try finds refused before it ends (the next try
// takes those tried longest ago first). The renew's try before its move tries them all.
inline constexpr std::chrono::minutes kSetAsideRetry{3};
inline constexpr size_t kSetAsideRetryRefusedMost = 3;
// The set-aside file renamed aside while the renew's move reads it: the older part of the
// set-aside work until the move is done (the set-aside file's path with this added).
inline constexpr char kSetAsideMovingSuffix[] = ".moving";
// Where a set-aside event stands in the writer's order against a renew or a clear.
enum class WorkOrder : std::uint8_t { Before, After, Unknown };

class PendingWork final : public WaitingWork
{
public:
    // `db` must outlive this.
    explicit PendingWork(Database &db);
    ~PendingWork() override;
    PendingWork(const PendingWork &) = delete;
    PendingWork &operator=(const PendingWork &) = delete;

    // From now on every batch is kept in the journal file at `path` and stored by the
    // writer's thread. Work the file holds from an earlier run (a crash) is written at
    // once, on this thread, before anything else reads the tables, kWriteStoreMost events
    // to a work; what cannot be written waits, for the writer (the file written anew with
    // it when some parts were stored). Call it once, after the database opened and before the
    // restore. False when the file's work still waits: then the events the database holds
    // already are dropped from it (read, not written), and the restore puts the rest on
    // top of what the tables say (engine/journal/pendingview.h).
    //
    // `spills` are the files of work that an earlier stop could keep in neither store
    // (Database::PendingSpillFiles): their events come back with the journal's, in the
    // order they happened, each once (the work keys tell the journal's copies), their
    // placeholders renumbered below the journal's; the log says what came from which file.
    // Once their work is stored each is renamed as done (".done") and never read again.
    //
    // With `writer` Later the writer is not started yet: batches and Flush write on this
    // thread until ResumeWriter. A start keeps it so until its restore has read the tables,
    // so what the restore reads from them and what it puts on top from the waiting work
    // are of one moment: no work of the journal is stored in between behind its back.
    enum class Writer : std::uint8_t { Now, Later };
    bool UseJournal(const QString &path, const QStringList &spills = {},
                    Writer writer = Writer::Now);
    // Ends the writer by `end` (TicketWriter::Stop): its last reports are taken; what it did
    // not store waits, journalled. No upkeep of the journal runs once it returns, not even one
    // its last reports began: the file is as the stop left it until this object writes it
    // again. Batches are written on this thread from then on.
    // False when it or an upkeep still ran at `end` (joined once its call ends).
    bool StopWriter(QDeadlineTimer end) override;
    // The same with a deadline of its own (kWriterStopWait).
    bool StopWriter() { return StopWriter(QDeadlineTimer(kWriterStopWait)); }
    // Starts the writer when the journal is in use and it does not run (a start's, after
    // its restore; a restore's reopen); otherwise the batches would be written on this
    // thread.
    void ResumeWriter() override;
    bool HasWriter() const override { return m_writer != nullptr; }
    // The journal is in use (UseJournal), whether its file takes writes now or not.
    bool HasJournal() const { return m_journal != nullptr; }
    // The journal is being written anew without its stored head (its upkeep, off this
    // thread), and the new file is not in its place yet.
    bool JournalUpkeepRunning() const { return m_journal && m_journal->UpkeepRunning(); }
    // This run's start took work from spill files (UseJournal): the only work of an earlier
    // day that can come in after the renew that ended it.
    bool TookSpills() const { return m_tookSpills; }
    // The hall's connection found the server silent: the writer's is not trusted either
    // (TicketWriter::DistrustConnection).
    void DistrustWriter(const QByteArray &reason) override;
    // Emits ReportTaken after each of the writer's reports is applied.
    const PendingNotices &Notices() const { return m_notices; }

    // A placeholder ID for a new ticket whose row is added by the current batch.
    int32_t NewPlaceholder() { return --m_lastPlaceholder; }

    // Opens a batch; batches nest, and only the outermost one writes.
    void Begin() { ++m_depth; }
    bool InBatch() const override { return m_depth > 0; }
    // The writer's reports that came inside the open batch and wait for its end.
    size_t HeldReports() const { return m_deferred.size(); }
    void Add(TicketEvent event);
    // Ends a batch. With the writer the outermost one journals its events and hands them
    // over; true when they are kept (journalled, or the database does not hold things up).
    // Without it, it writes everything waiting and the batch in one work; true when it was
    // stored, and each written placeholder with its row's ID is added to `written` (in
    // the order the rows were added).
    bool End(std::vector<std::pair<int32_t, int32_t>> &written);
    // Without the writer: writes the waiting work alone (a start, a renew), as End does.
    // With it: has the writer try at once. True when nothing waits.
    bool Flush(std::vector<std::pair<int32_t, int32_t>> &written) override;

    // The events set aside for good: those the refused work's file held at the start, then
    // those set aside since, each in its order. What a start folds onto the tables besides
    // the waiting work (engine/journal/pendingview.h).
    const std::vector<TicketEvent> &SetAsideEvents() const { return m_setAside; }
    // How many events the refused work's file holds (as far as this run knows) that no
    // person acknowledged: the status bar's lasting word while above 0.
    int SetAsideUnacknowledged() const { return m_setAsideCount - m_setAsideAcknowledged; }
    // A person saw `seen` unacknowledged events of the set-aside work (the count they were
    // shown): those are acknowledged, and the word goes unless more were set aside since.
    // Kept beside the file (kSetAsideStateSuffix), so a start shows only what was set aside
    // since.
    void AcknowledgeSetAside(int seen);
    // The last System Reset's clear kept (invalid: none known): the set-aside tickets issued
    // before it are gone with the tickets of the tables. Kept beside the file too.
    const QDateTime &SetAsideFrom() const { return m_setAsideFrom; }
    // Where set-aside event `e` stands in the writer's order against the last renew kept,
    // when that renew ended the day at `dayEnd` (another's order is not known), and against
    // the last System Reset's clear kept. Unknown for an event of no work key, or when the
    // order was not kept (a file of an earlier version, too many runs since).
    WorkOrder SetAsideOrder(const TicketEvent &e, const QDateTime &dayEnd) const;
    WorkOrder SetAsideOrderToClear(const TicketEvent &e) const;
    // Set-aside new ticket `e` is of the day that began at `dayStart` (the end of the day the
    // last renew ended; invalid: no renew is known, the day began at `today`, the start of
    // today's date) and not before the last System Reset's clear: kept after that renew in
    // the writer's order, or issued from its start on, whatever the order; kept after the
    // clear, or, where its order is not known, issued from the clear's moment on. A start
    // gives back these, and the writer tries these again.
    bool SetAsideOfTheDay(const TicketEvent &e, const QDateTime &dayStart,
                          const QDateTime &today) const;
    // The renew's move of earlier days' set-aside work runs (its thread has not ended).
    bool MovingSetAside() const { return m_moveThread != nullptr; }
    // The refused work's file (kRefusedSuffix).
    QString SetAsidePath() const { return RefusedPath(); }
    // Events refused for good that the set-aside file could not take: the journal keeps
    // them (and a start finds them refused again) until the file takes them, tried again
    // every kRuleHeldRetry while the writer runs. Their tickets wait all the same, and
    // their numbers are taken. 0 when none.
    int SetAsideHeld() const { return int(m_heldAside.size()); }
    // Why the file did not take them (the last try's words).
    const QByteArray &SetAsideHeldReason() const { return m_heldError; }
    // Hands the day's set-aside work to the writer to be tried again (TicketWriter::
    // RetryAside): the new tickets issued since the day began (the last renew this run saw,
    // or today's midnight; after the last System Reset's clear), each with its later events,
    // but none a waiting event names, at most `refusedMost` found refused. An event of a
    // stored row or a display stays set aside (later ones may have changed what it changes). False
    // when nothing was handed over (no writer, a try under way, nothing of the day set aside). The
    // writer starts with one and tries again every kSetAsideRetry.
    bool RetrySetAside(size_t refusedMost = kSetAsideRetryRefusedMost);

    // Events not stored yet (with the writer: not reported stored), in order.
    const std::vector<TicketEvent> &Events() const { return m_waiting; }
    int Count() const { return int(m_waiting.size()); }
    bool Waiting() const override { return !m_waiting.empty(); }
    // The database does not store: the writer's last work failed (without the writer:
    // work waits). The status bar's word and the outage's log lines follow this.
    bool Stalled() const override { return m_writer ? m_writerFailing && Waiting() : Waiting(); }
    // Why the database does not store now: the last failed store's words (empty while it
    // stores). Changed follows each new reason.
    const QByteArray &StallReason() const { return m_stallReason; }
    // The database does not store because a rule of its tables refuses every new ticket (a
    // CHECK or trigger someone added; refusedwork.h): the rule's name; empty otherwise.
    const QByteArray &RefusingRule() const { return m_refusingRule; }
    // The journal could not be written and the database has not stored all of the work it
    // misses: that work is in memory only, from the journal's refusal on, whether the
    // database has failed yet or not (a disk that refuses the journal may take the database
    // with it before the writer's next report).
    bool InMemoryOnly() const override { return m_journalFailing && Waiting(); }
    // A new ticket can be kept: stored, or journalled while the database waits.
    bool CanTakeTickets() const { return !InMemoryOnly(); }
    // The database stores, but late: with the writer, work waits that was kept
    // kStoreLateAfter ago or longer (logged once when it starts, once when it catches up).
    bool Late() const { return m_late; }
    // How long the oldest waiting work has waited (0 when nothing waits).
    std::chrono::milliseconds OldestWait() const;
    // In memory only because the journal's disk is full (its reserve spent).
    bool JournalFull() const { return InMemoryOnly() && m_journal && m_journal->Full(); }
    // The row ID a placeholder got when it was written, while waiting work may still name
    // it (or, without the writer, until the next write); 0 otherwise.
    int32_t WrittenId(int32_t placeholder) const;

    // At a stop: the waiting work is tried once more at the database and then the
    // journal; what neither keeps is appended to the first of the journal-format files
    // `asides` that takes it whole (its folder made) and logged with its count and the
    // places that refused, and memory is emptied. The writer and the renew's move end by
    // `end`, the end's one deadline (a thread still running then is logged now, while the
    // log is open). Returns how many events neither store keeps (0: none); `keptIn` (when
    // given) gets the file that holds them (empty: lost).
    int Stop(const QStringList &asides, QString *keptIn, QDeadlineTimer end) override;
    int Stop(const QStringList &asides, QString *keptIn = nullptr)
    {
        return Stop(asides, keptIn, QDeadlineTimer(kWriterStopWait));
    }

    // Called after every change of Stalled, of Count while stalled, of StallReason while
    // stalled, of InMemoryOnly or of Late, and once a second while late (the status bar).
    void SetChangedHook(std::function<void()> hook) { m_changed = std::move(hook); }
    // Called on this thread with the placeholders the writer's work gave row IDs (the
    // engine gives them to its tickets; none when only Stalled or InMemoryOnly changed),
    // never inside a batch.
    using WrittenHook = std::function<void(const std::vector<std::pair<int32_t, int32_t>> &)>;
    void SetWrittenHook(WrittenHook hook) { m_writtenHook = std::move(hook); }

private:
    bool LoadJournal(const QString &path, const QStringList &spills);
    void StartWriter();
    // The writer's report, taken between batches.
    void Take(WriterReport report);
    void Apply(WriterReport report);
    // A report of work not stored: the episode's line and state, the hall's connection
    // distrusted when the server went silent.
    void WriterFailed(const WriterReport &report);
    bool Write(std::vector<TicketEvent> batch, std::vector<std::pair<int32_t, int32_t>> &written);
    // Gives the events of `batch` that have none their work key and numbers, going on
    // with the current work's (a new key when there is none).
    void GiveWorkKeys(std::vector<TicketEvent> &batch);
    // Gives `batch` its work numbers and appends it to the waiting work and the journal;
    // returns the events added.
    std::vector<TicketEvent> Keep(std::vector<TicketEvent> batch);
    // Empties the journal once nothing waits.
    void ClearJournal();
    // Writes the journal anew without its stored head once that passes kJournalStoredMost,
    // or at once with `setAside` (events set aside, which a start after a crash would find
    // there again): its upkeep (WorkJournal::StartUpkeep), off this thread. While one runs
    // no other starts; events set aside meanwhile make the next one start at once.
    void DropStoredHead(bool setAside = false);
    // Drops the waiting events the database holds already (after a start whose write
    // failed); their new rows' IDs go to m_written. True when some were dropped.
    bool DropStored();
    // Puts the events of the `spills` files that `events` do not hold among them; true
    // when some were taken. New placeholders go below every one that `events`, the spills
    // and the set-aside events name.
    bool TakeSpills(const QStringList &spills, std::vector<TicketEvent> &events);
    // Reads the refused work's file: its events (SetAsideEvents), its new tickets refused.
    void TakeSetAside();
    // The set-aside work in its order: what a renew's move left aside, then the file.
    std::vector<TicketEvent> LoadSetAside() const;
    // Sets aside the events of `events` that change the row of a placeholder whose new row
    // is in none of them (its ticket was set aside in an earlier run); true when some were.
    bool SetAsideOrphans(std::vector<TicketEvent> &events);
    // Renames the spill files taken once their work is stored.
    void SpillsStored();
    // Sets the `refused` of `events` aside in the refused work's file (its path: RefusedPath)
    // and logs each the database refused with its words, before they leave the waiting work.
    void SetAside(const std::vector<TicketEvent> &events, const std::vector<RefusedEvent> &refused);
    // Appends `aside` to the refused work's file and to SetAsideEvents; false (`error`) when
    // the file did not take them.
    bool KeepAside(const std::vector<TicketEvent> &aside, QByteArray &error);
    // The file refused `aside` (`error`): they go to the journal under a work key of their
    // own and wait there (SetAsideHeld). False (`error` says why) when the journal refuses
    // them too.
    bool HoldInJournal(const std::vector<TicketEvent> &aside, QByteArray &error);
    // Tries the held events at the file again; true when it took them (logged), then with
    // `rewriteJournal` the journal is written without them.
    bool SetHeldAside(bool rewriteJournal = true);
    // What the journal holds besides its stored head: the held events, then the waiting work.
    std::vector<TicketEvent> JournalWork() const;
    // Drops from a start's journal `events` the first copy of a ticket held there again
    // (HoldInJournal after a rewrite that failed); true when some went.
    static bool DropHeldCopies(std::vector<TicketEvent> &events);
    // Writes what a start reads beside the set-aside file (kSetAsideStateSuffix).
    void SaveSetAsideState();
    // Moves the set-aside work of the tickets issued before `dayEnd` (and of rows and
    // displays, by their own moments) from the set-aside file to a file of each one's day
    // (kSetAsideDayFormat), logged with its name; the file keeps the rest. The file is
    // renamed aside and read on a thread of its own (engine/journal/setasidemove.cpp); the
    // hall's thread takes its end (MoveEnded). One under way runs again once it ended.
    void MoveEarlierSetAside(const QDateTime &dayEnd);
    // The renew ending the day at `dayEnd`: its set-aside work is tried again first, and the
    // move waits for that try's report (AsideTried). False when nothing is tried (move now).
    bool RetryBeforeMove(const QDateTime &dayEnd);
    // The writer's report of a RetrySetAside: what was stored leaves the set-aside file
    // (LeaveSetAside), its tickets get their rows; a move the renew left waits no more.
    void AsideTried(const WriterReport &report);
    // Takes `stored` out of the set-aside file and SetAsideEvents, with their count: every
    // copy of each, so a start finds none of them set aside.
    void LeaveSetAside(const std::vector<TicketEvent> &stored);
    // Every second while the writer runs: a try every kSetAsideRetry.
    void MaybeRetrySetAside();
    void MoveEnded();
    // Stops a move under way at the end and waits for it until `end`; one that still runs
    // then is logged and joined as the application object goes. What it did is read again
    // by the next start (the file aside, then the file).
    void StopMove(QDeadlineTimer end);
    // Keeps where the renew or clear that `m_batch` ends with stands in the writer's order
    // (its work key given now), then, for a renew, moves the earlier days' set-aside work.
    void MarkDayWork();
    // Work key `key` began after the marks from its number `from` on (a new work, the
    // journal's held events): kept with them.
    void NoteWorkKey(int64_t key, int32_t from);
    // The journal holds `aside` under key `key` (HoldInJournal): its numbers stand where the
    // events they came as stood.
    void NoteHeldKey(const std::vector<TicketEvent> &aside, int64_t key);
    // Reads and writes the marks' lines of the set-aside state.
    void ReadMarks(const QList<QByteArray> &lines);
    QByteArray MarkLines() const;
    // Beside the journal; without one, in the Log folder.
    QString RefusedPath() const;
    void Changed();
    // Logs the start of an outage whose work only memory holds.
    void TellInMemory();
    // The waiting work's ages: `count` events kept now; the first `count` stored; the
    // waiting work as a whole kept now (read, or written anew).
    void NoteKept(size_t count);
    void NoteStored(size_t count);
    void ResetAges();
    // Starts or ends a late episode by the oldest waiting work's age.
    void CheckLate();
    // A store failed (`why` a statement was given up; `lost` its connection went or was
    // made anew): the first failure starts an episode, which the next store that commits
    // ends (`lost` as above). The words its line begins with say what ended: "Database
    // connection restored" where a connection was lost and made again in it, else "Database
    // storing again after 12.3 s of another session's lock" (statement time-outs; nothing
    // named for another failure).
    void EpisodeFailed(GiveUp why, bool lost);
    QByteArray EpisodeEnded(bool lost);
    // Logs the line that ends the outage (Database::Outage).
    void EndEpisode(const QByteArray &line);

    Database &m_db;
    std::unique_ptr<WorkJournal> m_journal;
    std::vector<TicketEvent> m_waiting;
    std::vector<TicketEvent> m_batch;
    int m_depth = 0;
    int32_t m_lastPlaceholder = 0;
    // The first events of m_waiting that may be stored already (the journal of a run
    // that stopped after its write, a commit cut off): their rows are looked for first.
    size_t m_uncertain = 0;
    bool m_journalFailing = false; // the journal misses some of m_waiting
    // The records the journal file holds: stored ones first, then all of m_waiting (while
    // the journal does not fail).
    size_t m_journalRecords = 0;
    // The last clear of the journal failed (logged).
    bool m_clearRefused = false;
    bool m_headRefused = false; // the last rewrite without the stored head failed (logged)
    bool m_upkeepAgain = false; // events were set aside while the journal's upkeep ran
    int64_t m_workKey = 0;      // the key of the journalled work
    int32_t m_workSeq = 0;      // its last event's number
    // placeholder -> row ID, for the waiting events that may name it
    std::unordered_map<int32_t, int32_t> m_written;
    std::function<void()> m_changed;
    QStringList m_spills;            // spill files taken whose work is not stored yet
    bool m_tookSpills = false;       // the start took some (TookSpills)
    RefusedTickets m_refusedTickets; // new tickets whose row the database refused
    bool m_toldNotAFile = false;     // the start logged that the journal's name is no file
    bool m_journalRefused = false;   // its last write failed (logged)
    bool m_toldInMemory = false;     // the outage's work in memory only was logged
    WrittenHook m_writtenHook;
    std::unique_ptr<TicketWriter> m_writer;
    bool m_writerFailing = false;         // its last work did not commit
    QByteArray m_stallReason;             // why the last store failed (StallReason)
    QByteArray m_refusingRule;            // the rule that refuses every ticket (RefusingRule)
    bool m_starting = false;              // the start writes the journal it found
    std::vector<WriterReport> m_deferred; // reports that came inside a batch
    // The waiting events by the moment they were kept (the clock's Elapsed), oldest first:
    // how many of them, and when.
    std::deque<std::pair<size_t, std::chrono::milliseconds>> m_ages;
    bool m_episode = false; // stores fail (EpisodeFailed) and none committed since
    std::chrono::milliseconds m_episodeSince{0}; // its first failure, on the clock's Elapsed
    GiveUp m_episodeWhy = GiveUp::None;          // why its first failure was given up
    bool m_episodeLost = false;                  // a connection was lost or made anew in it
    int m_episodeReopens = 0;                    // the hall's connection's Reopens at its start
    bool m_late = false;
    std::chrono::milliseconds m_lateSince{0}; // when the late episode's oldest work was kept
    std::unique_ptr<QTimer> m_lateTimer;      // with the writer: looks at the ages every second
    PendingNotices m_notices;

    std::vector<TicketEvent> m_setAside;  // SetAsideEvents
    int m_setAsideCount = 0;              // the events of the refused work's file
    int m_setAsideAcknowledged = 0;       // of those, the ones a person acknowledged
    QDateTime m_setAsideFrom;             // SetAsideFrom
    std::vector<TicketEvent> m_heldAside; // SetAsideHeld: journalled, under their own key
    QByteArray m_heldError;               // SetAsideHeldReason
    std::unique_ptr<QTimer> m_heldTimer;  // with the writer: tries them at the file again
    // Set-aside work tried again (RetrySetAside): the try under way, its groups as handed
    // over; when the last began (the clock's Elapsed); each group's last try (by its first
    // event's work key, number and ticket) as the count of tries then; the day's start as
    // the last renew set it; the moment a renew's move waits for the try's report.
    std::unique_ptr<QTimer> m_asideTimer;
    bool m_asideInFlight = false;
    std::vector<std::vector<TicketEvent>> m_asideRound;
    std::chrono::milliseconds m_asideTriedAt{0};
    bool m_asideTriedOnce = false;
    std::map<std::tuple<int64_t, int32_t, int32_t>, int> m_asideTries;
    int m_asideRounds = 0;
    QDateTime m_dayStart;
    QDateTime m_moveAfterRetry;
    // A renew or clear in the writer's order: its moment and the runs of work numbers given
    // after it, each a work key and its first number there (none: the order is not known).
    struct SetAsideMark
    {
        QDateTime when;
        std::vector<std::pair<int64_t, int32_t>> runs;
        bool Covers(const TicketEvent &e) const;
        WorkOrder Order(const TicketEvent &e) const;
    };
    SetAsideMark m_renewMark;
    SetAsideMark m_clearMark;
    QThread *m_moveThread = nullptr;          // MovingSetAside
    std::unique_ptr<::QObject> m_moveContext; // on this thread: the move's end lands here
    std::shared_ptr<SetAsideMove> m_move;     // what the move under way did
    QDateTime m_moveAgain;                    // a renew's move asked while one ran
};

} // namespace hall
