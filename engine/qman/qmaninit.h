// The engine's memory built from the database: the tables at start and after the daily
// renew (InitQman), and what the hall held when the program last stopped, read back from
// rData and Display.LastInfo with the ticket work still waiting for the database on top
// (engine/journal/pendingview.h; a start while the database refuses to write its journal): the
// waiting tickets in their queues, each counter's current ticket, each main display's
// information, the next numbers.
#pragma once

#include "engine/queue/ticketring.h"

#include <QByteArray>

#include <cstdint>
#include <map>

namespace hall {

struct HallTables;
struct ProgramProfile;
struct QueueEngine;
struct SystemOptions;
struct WaitingCounts;

// Builds the tables in place, by the rules of the engine's profile: the waiting counts are
// marked changed and the silence count cleared; the pseudo-service "Unknown" (the main
// programs); services (their next numbers raised by the waiting work's new tickets, with
// InitNextTicketNo and the series), queue objects (the day's counts of both as the tables
// will hold them once the waiting work is stored: CountWaitingWork), main-display
// directions and scan plan, each from a fresh read; the lookups the running hall answers
// from (QueueEngine::lookups: LoadHallLookups); every object's own service and the hub
// members; an empty announcement queue; the main displays' information
// (RestoreDisplayInfo); then the "tables rebuilt" hook. False when a loader failed
// (logged): its table stays as it was, and the rest is still built, except after a read the
// database refused for the moment (Database::Refusal): no later read is tried (each would
// wait as long for the same refusal), and the tables not read stay as they were. The configuration
// program's build also answers false when the scan plan has no entry.
bool InitQman(QueueEngine &e);

// The rows counted in `counts` (CountRow) added to the CountTicket and CountTicketServ of the
// services they count in (CountingService), as LoadServices counts the stored rows.
void AddRowCounts(HallTables &t, const WaitingCounts &counts);

// With RoutedSeries on: raises each route target's NextTicketNo to the highest of its own
// and those of the services routed to it, so the series they share goes on past both. A
// route number no loaded service has names the profile's NoServiceSlot.
void InitNextTicketNo(HallTables &tables, const SystemOptions &options,
                      const ProgramProfile &profile);

// Gives every main display (d_Type 2 or 4) its information table back from its
// Display.LastInfo (the waiting work's last text when it wrote one). A display without a
// table, or whose LastInfo cannot be read, is left as it is. `stored`: the texts the caller
// read already (LoadCounters' read), instead of a read of its own.
void RestoreDisplayInfo(QueueEngine &e, const std::map<int32_t, QByteArray> *stored = nullptr);

// Puts today's tickets not yet called back into the rings, oldest row first: a ticket
// transferred to a counter into that counter's own ring, every other into its service's
// ring, or into its route target's when the service is routed (as it was issued or
// transferred there); then the tickets passed back into their queue, in the order they
// were passed, each into the normal ring its pass put it in (the one it waited in: a routed
// service's ticket into its route target's) behind the first PassPosition tickets, counted
// as passed once. A ring that is full logs "Lost Ticket, no buffer!" and the
// ticket stays in the database only. The main programs find a ticket's service along its
// route chain (rows without one are left out); the configuration program
// (ProgramProfile::restoreByServiceId) by the row's ServiceId, its first service when no
// loaded service has it, and a ticket whose counter's ring is full goes to its service.
// `nextTicketNo` := today's highest issued number + 1 (1 with none), the next number of the
// single series. Rows and highest number are read in one transaction, then the waiting
// work is put on them (AddWaitingWork: its new tickets wait with their placeholders, behind
// every stored one); each unit's offered number is held again (RestoreOffers) in the same
// transaction; false when they cannot be read (logged): no ticket is restored and
// `nextTicketNo` is untouched.
bool RestoreTickets(QueueEngine &e, int16_t &nextTicketNo);

// How a load of the whole hall went (LoadHall).
enum class HallLoad : std::uint8_t {
    Loaded,  // every table read, the waiting tickets restored
    Refused, // the database refused the reads for the moment: the set is tried again whole
    Failed,  // a read failed on its own (a table missing, a statement refused)
};

// The hall as a start builds it from the database, as one set: InitQman, then
// RestoreTickets into `nextTicketNo`, every read in one transaction with the long work's
// bounds (statementdeadline.h: a start waits longer for another session's lock than the
// running hall's routines do). Loaded only when every read of the set succeeded. When the
// database refused them for the moment (another session's lock, a time-out, a lost
// connection: Database::Refusal, into `why`) the answer is Refused, else Failed (`why`
// empty); either way the tables may be half built and serve nobody until a later call
// answers Loaded: InitQman starts every ring afresh, so a set tried again puts no ticket in
// twice. A load added to the start belongs here, so it is tried again with the rest.
// Under a renew that waits for the database the hall is the new day's (StartNewDay): the
// stored rows and the work before the renew issued since its end (but what was stored or
// recorded before the verdict of a wrong clock on the renew before: VerdictBeforeTheWaitingRenew),
// and every ticket the journal holds after the renew, whatever its time (WaitingDayRows).
HallLoad LoadHall(QueueEngine &e, int16_t &nextTicketNo, QByteArray &why);

// The current ticket of counter `dId` (d_Id) when the program stopped: the rData row its
// Display.LastInfo names (both as the waiting work leaves them). No ticket (TicketNo 0, TicketDBID
// 0, service 63) when LastInfo is empty or "0", names no row, cannot be read, or names a
// ticket of a day before today's renew (once it ran: it belongs to its day's archive, as
// does one stored before the verdict of a wrong clock that renew follows; a ticket the
// journal holds after a renew that waits is of the new day whatever its time).
// `lastInfos` (when given): every unit's LastInfo read at once (ReadLastInfos), not read
// again here.
TicketItem RestoreCounterTicket(QueueEngine &e, int32_t dId,
                                const std::map<int32_t, QByteArray> *lastInfos = nullptr);

// Display.LastInfo of every loaded unit as the waiting work leaves it, by d_Id, in one read
// (a start restores every counter's ticket from it, not with a read a counter). False when
// it could not be read.
bool ReadLastInfos(QueueEngine &e, std::map<int32_t, QByteArray> &texts);

} // namespace hall
