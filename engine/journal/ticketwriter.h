// The thread that stores the hall's ticket work, so that the hall's thread never waits on
// the database for it. The hall journals each batch (PendingWork) and hands it here; the
// writer keeps the batches in order and stores what it holds, at most kWriterStoreMost
// events to a work (the next part follows at once, so a backlog commits and is reported as
// it goes), on its own connection (Database::OpenForWorker, made, used and closed on its
// thread), with the work keys and AppliedWork as a journal's replay does
// (StoreTicketEvents). A work that does not commit keeps its events; the writer tries again
// a little later, and at once when the hall asks (a server found again). An event the
// database refuses (not for the moment) while it takes other tickets' work is found and set
// aside, and what follows it is stored (StoreSettingAside); the hall hands set-aside tickets
// back now and then to be tried again (RetryAside); a table that refuses every ticket holds
// the work, tried again a little later. It touches no
// engine table, bus or widget: what a work did goes back to the hall's thread as a
// WriterReport, in order, with the log lines the writer's thread wrote (they reach the log
// with their report, never after the end).
#pragma once

#include "engine/db/database.h"
#include "engine/journal/ticketstore.h"
#include "engine/journal/workjournal.h"
#include "engine/shared/logwriter.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QThread;

namespace hall {

class StatementCancel;

// What one work of the writer did, as the hall's thread receives it.
struct WriterReport
{
    int stored = 0;     // the first events handed over that are now stored (0: none)
    int written = 0;    // of those, applied now
    int already = 0;    // of those, held by the database already
    QByteArray failure; // why the work did not commit (empty: it did)
    // The work waits because a rule of the tables refuses every new ticket: its name.
    QByteArray refusingRule;
    bool silent = false; // a statement of the work got no answer within its deadline
    // The work's connection was lost, or made anew (after a loss, a first open that failed):
    // an episode of failures ends with "connection restored" only when one of its works
    // says so.
    bool lost = false;
    // The writer found the session it held ended under it (a server restarted, an
    // administrator ended it): the hall's own session may be ended too. Empty: not found.
    QByteArray sessionEnded;
    GiveUp gaveUp = GiveUp::None;                 // why a statement of the work was given up
    std::vector<std::pair<int32_t, int32_t>> ids; // placeholder -> row ID of new rows
    // Of the `stored` events, those the database refuses for good, set aside (refusedwork.h).
    std::vector<RefusedEvent> refused;
    // The writer's own log lines since its last report ("no ticket row", "statement given
    // up", ...), in order, for the hall's thread to log before it takes the report.
    struct Line
    {
        QByteArray message;
        LogStyle style;
        int fileNo;
    };
    std::vector<Line> lines;
    bool tried = true; // false: only lines, no work was tried
    // A report of set-aside work tried again (RetryAside), not of the queue: the groups
    // stored now (their places among those handed over) and how many were tried.
    bool aside = false;
    std::vector<size_t> asideStored;
    size_t asideTried = 0;
};

// The most events one store holds: a backlog commits and is reported part by part.
inline constexpr size_t kWriterStoreMost = 500;
// How often a writer whose work failed tries again: half the probe's interval
// (kProbeInterval, serverprobe.h), so work that failed for a passing cause (another
// session's lock, a statement time-out) is stored well within the second the hall allows
// waiting work after the database is back. A server found again is tried at once, not
// after it.
inline constexpr std::chrono::milliseconds kWriterRetry{250};
// The spacing of its tries while a rule of the tables holds the work (the table refuses every
// ticket, or a day's work it may not set aside): the rule goes when a person drops it.
inline constexpr std::chrono::milliseconds kRuleHeldRetry{2000};
// How long a writer stopped alone (its owner's end, a test) has for its last work: a
// worker's wait (kWorkerStopWait, database.h). The program's end gives it what is left of
// the end's one wait of that length, which its other workers share.
inline constexpr std::chrono::milliseconds kWriterStopWait = kWorkerStopWait;
// How long before its stop's deadline a writer still in its last work has that work's
// statement cancelled (statementcancel.h): the call fails at once (the server's cancel and
// the socket shut; SQLite's interrupt, or a busy wait's end, kSqliteBusyTimeout), no work
// follows it and the thread ends within this.
inline constexpr std::chrono::milliseconds kWriterCancelLead{1000};

class TicketWriter
{
public:
    // Starts the thread and its connection with `settings`. `waiting` are events the hall
    // journalled before (the first `uncertain` of them may be stored already); `known` the
    // row IDs their placeholders got. `report` runs on the constructing thread.
    TicketWriter(const ConnectionSettings &settings, std::vector<TicketEvent> waiting,
                 size_t uncertain, std::unordered_map<int32_t, int32_t> known,
                 std::function<void(WriterReport)> report);
    // Stop with kWriterStopWait when not stopped.
    ~TicketWriter();
    TicketWriter(const TicketWriter &) = delete;
    TicketWriter &operator=(const TicketWriter &) = delete;

    // Events to store after those handed over before.
    void Take(std::vector<TicketEvent> events);
    // Placeholders the hall has given their row IDs: no event it hands over names them.
    void Forget(std::vector<int32_t> placeholders);
    // New tickets whose row the database refused (a start's store found them): events that
    // change their rows are set aside, not stored.
    void RefuseTickets(std::vector<int32_t> placeholders);
    // Tries at once what waits (a server found again).
    void TryNow();
    // Set-aside work tried again, between two stores of the queue: each group (a new
    // ticket's events in their order) stored in a work of its own (all of them in one work
    // first), its events carrying no work key and its new row looked for before one is added,
    // so a group stored before (its set-aside file not yet written anew) is not stored twice;
    // a group refused stays set aside. The try ends
    // at a failure of the moment, or once `refusedMost` groups were refused. The report
    // (WriterReport::aside) says which were stored, with their new rows' IDs.
    void RetryAside(std::vector<std::vector<TicketEvent>> groups, size_t refusedMost);
    // Another connection found the server silent: the writer's next work opens its
    // connection anew rather than sending its statements down the old one.
    void DistrustConnection(const QByteArray &reason);
    // The writer tries once more to store what it holds, closes its connection and ends; the
    // reports it sent, and a last one with the lines it logged after them, are delivered
    // before this returns. A last work still under way kWriterCancelLead before `end` has
    // its statement cancelled and nothing after it is tried: what it did not store waits in
    // the journal (the cancel is a failure of the moment, never a refusal), and the thread
    // is joined. False, logged, when the thread still ran at `end` (a call no cancel ends: a
    // connect, a file): nothing it does is told any more, and it is joined once that call
    // ends, at the latest as the application object goes (DropThread), so no exit runs
    // under it.
    bool Stop(QDeadlineTimer end);

private:
    class Worker;
    struct Mailbox;

    // Runs `call` with the worker on its thread, after what was posted before (nothing once
    // stopped).
    template <typename Call> void Post(Call call);

    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
    std::shared_ptr<Mailbox> m_mailbox;
    std::shared_ptr<StatementCancel> m_cancel; // the worker's connection's
    ::QObject *m_context = nullptr;            // on the hall's thread: where the reports arrive
};

} // namespace hall
