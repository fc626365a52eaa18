// The store of ticket events: the one work that writes journalled ticket events to the
// tables, used by the ticket writer's thread (engine/journal/ticketwriter.h) and by a start's or
// a tool's write on the hall's own connection (engine/journal/pendingwork.h).
//
// Every journalled event carries its work's key and number; the work that stores them
// stores the highest number too (table AppliedWork), so a run of events read again (a
// journal that could not be emptied, a commit cut off) applies nothing a second time, and
// a new ticket that AppliedWork says is stored has its row found by what the row never
// changes (FindTicketRows). A work AppliedWork does not hold stored none of its rows, so
// its new tickets are never looked for; only an event of no work key (a journal of an
// earlier layout) among the first `uncertain` is.
//
// A store costs a few statements whatever it holds: the new rows go many to a statement
// (InsertTicketRows), and every other event is folded into what it leaves in its row (each
// column as the last event that writes it left it), the rows grouped by the columns
// written, one statement per group; each display's last LastInfo and each unit's last
// reported status (DisplayStatus) likewise; as many rows to a statement as RowsAStatement
// says. A row or display that is not there is logged and passed over.
#pragma once

#include "engine/db/statementdeadline.h"
#include "engine/journal/workjournal.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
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

// What one store of ticket events did.
struct StoreOutcome
{
    int written = 0;              // events applied now
    int already = 0;              // events the database held already (their work key says so)
    QByteArray reason;            // why the work did not commit
    bool cutOff = false;          // the connection went during the commit: it may be stored
    bool lost = false;            // the connection went before the commit: nothing is stored
    GiveUp gaveUp = GiveUp::None; // why a statement of the work was given up
};

// Stores `events` in order in one work on `db`, the work keys' numbers with them (the
// replay's rules: an event AppliedWork holds is passed over, the first `uncertain` new rows
// are looked for before one is added). `known`: row IDs of placeholders stored earlier;
// `ids` gets those of the rows stored or found here. True when committed. Runs on the
// thread that owns `db`.
bool StoreTicketEvents(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
                       const std::unordered_map<int32_t, int32_t> &known,
                       std::unordered_map<int32_t, int32_t> &ids, StoreOutcome &outcome);

// Stores `events` as StoreTicketEvents does, at most `most` to a work, each work committed,
// until one fails; returns how many of the first events are stored. `added` gets the
// placeholders of the new tickets stored with their rows' IDs, in the events' order (events
// of a later work may name those of an earlier one); `outcome` counts the events of every
// work that committed and says why the one that failed did not.
size_t StoreTicketParts(Database &db, const std::vector<TicketEvent> &events, size_t most,
                        size_t uncertain, const std::unordered_map<int32_t, int32_t> &known,
                        std::vector<std::pair<int32_t, int32_t>> &added, StoreOutcome &outcome);

// Work key -> the highest of its numbers that the database holds.
using Applied = std::unordered_map<int64_t, int32_t>;
// Reads the highest number the database holds of each work key `events` carry (0: none).
bool ReadApplied(DbWork &work, const std::vector<TicketEvent> &events, Applied &applied);
// The database holds `e` already.
bool IsApplied(const TicketEvent &e, const Applied &applied);
// The row of new ticket `e` the database holds already: the oldest with its values that no
// other event took (`taken`); 0 when there is none, -1 on failure.
int32_t StoredRow(DbWork &work, const TicketEvent &e, std::unordered_set<int32_t> &taken);

} // namespace hall
