// The store of ticket events: the one work that writes journalled ticket events to the
// tables, used by the ticket writer's thread (engine/journal/ticketwriter.h) and by a start's or
// a tool's write on the hall's own connection (engine/journal/pendingwork.h).
//
// Every journalled event carries its work's key and number; the work that stores them
// stores the highest number too (table AppliedWork), and each event stored past an earlier
// one of its key that waits (HeldStore's floors: table AppliedEvents), so a run of events
// read again (a journal that could not be emptied, a commit cut off) applies nothing a
// second time, whatever order its events were stored in, and
// a new ticket that AppliedWork says is stored has its row found by what the row never
// changes (FindTicketRowsOf, many to a statement). A work AppliedWork does not hold stored none of
// its rows, so its new tickets are never looked for; only an event of no work key (a journal of an
// earlier layout) among the first `uncertain` is.
//
// A store costs a few statements whatever it holds: the new rows go many to a statement
// (InsertTicketRows), and every other event is folded into what it leaves in its row (each
// column as the last event that writes it left it), the rows grouped by the columns
// written, one statement per group; each display's last LastInfo and each unit's last
// reported status (DisplayStatus) likewise, and each unit's last offered number
// (TicketOffer, a statement each); as many rows to a statement as RowsAStatement says. A
// row or display that is not there is logged and passed over. A system reset's clear
// (TicketEvent::ClearTickets) deletes what the events before it left: those are not applied
// (but a unit's status and its offered number), the clear's statements run, then the events
// after it. A store of held work (HeldStore) gives a new row stored late its customer's place
// and, after every event of the store, moves the rows of an ended day's tickets to the archive.
#pragma once

#include "engine/db/statementdeadline.h"
#include "engine/journal/workjournal.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace hall {

class Database;
class DbWork;

// The PostgreSQL advisory lock a store of ticket work holds for its transaction: one store
// at a time on a server. A store that cannot take it in time says which session holds it.
inline constexpr int64_t kTicketStoreLock = 0x68616c6c5469636b; // "hallTick"
// "; held by session 4242 (idle in transaction for 12 s, from 10.1.2.3)": the session of
// `db`'s own database that holds the lock (each database has its own advisory locks, and a
// server may hold other halls' databases), as the server sees it; empty when none or not
// readable.
QByteArray TicketStoreLockHolder(Database &db);

// The routine whose work an event of `kind` is, as the log names it ("AddTicket").
const char *TicketRoutine(TicketEvent::Kind kind);

// What one store of ticket events did.
struct StoreOutcome
{
    int written = 0;      // events applied now
    int already = 0;      // events the database held already (their work key says so)
    QByteArray reason;    // why the work did not commit
    bool cutOff = false;  // the connection went during the commit: it may be stored
    bool lost = false;    // the connection went before the commit: nothing is stored
    bool refused = false; // the database refuses the work, not for the moment (DbWork)
    bool certain = false; // of that, the data's for certain (DbWork::RefusedForCertain)
    QByteArray code;      // the driver's code of the failure (DbWork::FailureCode)
    QByteArray rule;      // the rule or words that refused it (DbWork::FailureRule)
    // The store holds an event the database refused, to tell by another ticket's event
    // whether it refuses every ticket, or one a rule holds silently (refusedwork.h): not an
    // outage, tried again shortly.
    bool looking = false;
    // The table refuses every new ticket: the rule's name (refusedwork.h).
    QByteArray refusingRule;
    // A rule refuses work that waits rather than being set aside (every new ticket, or a
    // day's work: refusedwork.h): tried again at the writer's slower spacing.
    bool heldByRule = false;
    GiveUp gaveUp = GiveUp::None; // why a statement of the work was given up
};

// An event the database refuses for good, set aside (refusedwork.h): its place among the
// events handed over and the database's words; an empty reason for a later event of a ticket
// whose new row was refused.
struct RefusedEvent
{
    size_t index = 0;
    QByteArray reason;
};

// The placeholders of new tickets whose row the database refused.
using RefusedTickets = std::unordered_set<int32_t>;

// Work key -> the lowest number of its events that is not stored and is not in the store
// at hand (held, or still queued behind it). Events of that key from that number on are
// stored as single events (AppliedEvents); below it, the highest number says it.
using WorkFloors = std::unordered_map<int64_t, int32_t>;
// What a store of held work needs besides its events.
struct HeldStore
{
    WorkFloors floors;
    // Placeholder of a new ticket stored late -> the "QueueOrder" its new row gets (its
    // customer's place among the stored rows), unless an event of the store sets one.
    std::unordered_map<int32_t, double> places;
    // Placeholders of new tickets of an ended day: once their events are applied, their rows
    // go to the archive (qData) in the same work, as the renew's archive moves a row.
    std::unordered_set<int32_t> archive;
};

// Stores `events` in order in one work on `db`, the work keys' numbers with them (the
// replay's rules: an event AppliedWork or AppliedEvents holds is passed over, the first
// `uncertain` new rows are looked for before one is added). `known`: row IDs of placeholders
// stored earlier; `ids` gets those of the rows stored or found here. True when committed.
// Runs on the thread that owns `db`. With `trial` the work is rolled back instead: true when
// it would have committed. `held` (null: the events follow every earlier one stored) is
// read during the call only; the caller's word in its floors must hold once this commits:
// every number of a key below its floor is stored.
bool StoreTicketEvents(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
                       const std::unordered_map<int32_t, int32_t> &known,
                       std::unordered_map<int32_t, int32_t> &ids, StoreOutcome &outcome,
                       bool trial = false, const HeldStore *held = nullptr);

// Stores `events` as StoreTicketEvents does, at most `most` to a work, each work committed,
// until one fails for the moment; returns how many of the first events are done (stored, or
// refused for good and set aside: `refused`, with `tickets`, as StoreSettingAside). `added`
// gets the placeholders of the new tickets stored with their rows' IDs, in the events' order
// (events of a later work may name those of an earlier one); `outcome` counts the events of
// every work that committed and says why the one that failed did not. With `held` each part
// is one StoreTicketEvents with it, nothing set aside (a refused part stops the store, as
// one of the moment does), and each part's floor of a key is lowered to the first number of
// that key in the parts after it, which are not stored when it commits.
size_t StoreTicketParts(Database &db, const std::vector<TicketEvent> &events, size_t most,
                        size_t uncertain, const std::unordered_map<int32_t, int32_t> &known,
                        std::vector<std::pair<int32_t, int32_t>> &added, RefusedTickets &tickets,
                        std::vector<RefusedEvent> &refused, StoreOutcome &outcome,
                        const HeldStore *held = nullptr);

// What the database holds of some work keys.
struct Applied
{
    // Work key -> the highest of its numbers below which (and at which) every event is stored.
    std::unordered_map<int64_t, int32_t> highest;
    // (work key, number) of each event stored past an earlier one of its key that was not.
    std::set<std::pair<int64_t, int32_t>> single;
};
// Reads what the database holds of each work key `events` carry (its highest number, 0 for
// none, and its single events), many keys to a statement.
bool ReadApplied(DbWork &work, const std::vector<TicketEvent> &events, Applied &applied);
// The database holds `e` already.
bool IsApplied(const TicketEvent &e, const Applied &applied);
// Stores, in the events' own work, what `events` applied now (those `applied` does not hold)
// leave in AppliedWork and AppliedEvents: below a key's floor (or with none) the highest
// number, raised and never lowered, a floor F itself raising it to F - 1; from the floor on
// one row each. The highest number goes on through the single events that follow on from
// it, and the single rows it passes are deleted. Many rows to a statement. False on failure
// (the work is spoilt).
bool WriteApplied(DbWork &work, const std::vector<TicketEvent> &events, const Applied &applied,
                  const WorkFloors *floors);
// The rows of new tickets `adds` the database holds already, looked for many to a statement:
// `rows[i]` is the oldest row with the values of adds[i] that no other event took (`taken`,
// in the order of `adds`), 0 when there is none. False on failure (the work is spoilt).
bool StoredRows(DbWork &work, const std::vector<const TicketEvent *> &adds,
                std::unordered_set<int32_t> &taken, std::vector<int32_t> &rows);

} // namespace hall
