// The tables as the ticket work that waits for the database (PendingWork) leaves them: what
// a start restores while the database still refuses to write the journal of the last run.
// The queues, each counter's current ticket, each main display's information and the next
// numbers are those of the tables with the waiting events on top, so the hall goes on
// being served and no number is issued twice; a ticket whose row waits keeps the
// placeholder of its new-row event (or the ID its row got) and gets its row's ID when the
// work is written (GiveRowIds).
//
// An event changes the row it names as the writer's statement would: a new row waits,
// a call takes it out of its queue and sets its counter and call state, a finish its
// action and time, a pass puts it back with its pass count and place, a place moves it; a
// system reset's clear leaves none of the rows before it, stored or waiting.
#pragma once

#include "engine/db/ticketoffers.h"
#include "engine/db/tickettables.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace hall {

class Database;
class PendingWork;
struct TicketEvent;

// Puts the waiting work on the waiting rows `rows` (OpenUnannouncedTickets, in ID order)
// and the highest issued number `highest` (GetMaxTicket of every service): the rows the
// events leave waiting, the stored ones first in ID order, then the new ones in the order
// they were issued; `highest` raised to the new tickets' issued numbers. A called row the
// work names is read. False (logged) when a row could not be read.
//
// With `dayStart` valid the tickets the work issued before it, or stamped after the last renew
// it holds ran (a clock that was fast), and recorded before that renew (what follows a renew
// is the day it began), and the events that follow them, are
// left out here and in CountWaitingWork: work of an earlier day (a spill taken
// after today's renew) belongs to its day's archive (ArchiveEarlierDays moves its rows once
// stored), neither to today's queues nor to today's counts and numbers.
//
// Both put the new tickets set aside for good (PendingWork::SetAsideEvents) of the day that
// began at `setAsideFrom` (the end of the day the last renew ended: those set aside after that
// renew in the writer's order, whatever their time, and those issued from it on; from the
// start of today's date when it is invalid), and not before the last System Reset's clear
// (after it in the writer's order; from its moment on where that is not known), among the
// waiting work, with their own events set aside after them: such a ticket waits with its
// placeholder, never stored, until it is called, it counts as issued, and the series goes
// on past its number.
bool AddWaitingWork(Database &db, std::vector<RDataRow> &rows, int32_t &highest,
                    const QDateTime &dayStart = {}, const QDateTime &setAsideFrom = {});

// What the waiting work changes in today's counts once it is stored, as the loaders read
// them from rData (LoadServices, LoadCounters): per service and kind of row (ServiceId,
// Flags) the tickets (CountTicket of the service CountingService names) and those of them
// called (CountTicketServ); per service the issued ones (IssuedCount) and the highest
// issued number; per counter (DisplayId) the tickets called there (CountServed). A start
// adds them to what the tables say, so the waiting counts match the queues, and the write
// of the work changes no count.
struct WaitingCounts
{
    using RowKind = std::pair<int32_t, int16_t>; // ServiceId, Flags
    std::map<RowKind, int32_t> tickets;
    std::map<RowKind, int32_t> called;
    std::map<int32_t, int32_t> issued;  // by ServiceId
    std::map<int32_t, int32_t> highest; // by ServiceId; absent when none was issued
    std::map<int32_t, int32_t> served;  // by DisplayId
    // A system reset's clear waits: the tables' counts and highest numbers are gone with
    // their rows, and the counts above are the whole day's.
    bool cleared = false;
};

// Row `row` counted into `counts` (`sign` 1) or out of them (-1), as the loaders count a
// row: by its service and kind, and called; issued; called at its counter (marked called,
// or passed there). The highest numbers are the caller's.
void CountRow(const RDataRow &row, int sign, WaitingCounts &counts);

// The counts of the waiting work into `counts` (empty when nothing waits). A stored row the
// work changes is read. False (logged) when a row could not be read.
bool CountWaitingWork(Database &db, WaitingCounts &counts, const QDateTime &dayStart = {},
                      const QDateTime &setAsideFrom = {});

// The Display.LastInfo the waiting work leaves for unit `dId` (d_Id) into `text`: a
// counter's ticket as its row ID or placeholder ("0" for none), a main display's text.
// False when no waiting event writes it (the tables' LastInfo stands).
bool WaitingLastInfo(const PendingWork &pending, int32_t dId, QByteArray &text);

// The numbers offered to units that the waiting work leaves, on top of `offers` (TicketOffer's
// rows, by d_Id): an offer replaces its unit's, a report of the ticket (0) ends it; a renew
// or a System Reset's clear ends none (the units hold their numbers across both).
void AddWaitingOffers(const PendingWork &pending, std::map<int32_t, TicketOfferRow> &offers);
// The same over `events`, in their order.
void FoldOffers(const std::vector<TicketEvent> &events, std::map<int32_t, TicketOfferRow> &offers);

// Row `ticket` (a row ID, or a placeholder) as the waiting work leaves it into `row`;
// row.ID is 0 when there is none. False (logged) when it could not be read.
bool ReadWaitingRow(Database &db, int32_t ticket, RDataRow &row);

// The end of the day that the last renew waiting in the work ended (its event's moment);
// invalid when no renew waits.
QDateTime WaitingRenew(const PendingWork &pending);
// The moment that renew ran (RenewedAt); invalid when none waits or its record does not say.
QDateTime WaitingRenewedAt(const PendingWork &pending);

// The rows of the day that began at `dayStart`, as `events` leave them, on top of `rows` (the
// stored rows issued at or after it, or none): each new ticket issued at or after it and
// recorded before the last renew among `events` (all of them when there is none) but not
// stamped after that renew ran (its RenewedAt, else `renewedAt` when valid: a clock that was
// fast stamps a ticket of the day that ends with tomorrow's time) nor recorded before the
// verdict of a wrong clock on the renew before (TicketEvent::Kind::WrongClock, ahead of that
// renew and after any renew before it; with no renew among `events`, the last: every ticket
// recorded before it was stamped by that clock), or recorded after that renew whatever its
// time (the writer stores them after the renew's archive: a clock stepped back after the
// renew stamps them earlier), is added, each event that names one of these rows changes it,
// and the rest (the rows of the day that ended, which go to the archive) is passed over; a
// System Reset's clear leaves only what follows it. `keyOf` gives the row an event names (its
// ID, or its placeholder while it has none). The new tickets of `ofTheDay` (keys: the day's
// set-aside tickets, chosen by their own rule) are of the day wherever `events` hold them.
void FoldDayRows(const std::vector<TicketEvent> &events,
                 const std::function<int32_t(int32_t)> &keyOf, const QDateTime &dayStart,
                 std::vector<RDataRow> &rows, const QDateTime &renewedAt = {},
                 const std::set<int32_t> &ofTheDay = {});

// The rows (their IDs, or placeholders while they have none) of the new tickets the waiting
// work recorded after the last renew it holds: the day that renew began, whatever their
// times say. Empty when no renew waits.
std::set<int32_t> AfterTheWaitingRenew(const PendingWork &pending);

// The verdict of a wrong clock on the renew before the last one waiting in the work: `waits`
// when the work holds it ahead of that renew (after any renew before it: every stored row came
// before it), with the new tickets (their keys) the work recorded before it; `stored` when
// neither it nor another renew waits ahead of that renew, so a verdict stored with the renew's
// record (RenewRecord::wrongClockLastId) is the one. What came before it was stamped by that
// clock and is of the day the waiting renew ends, whatever its time. Nothing while no renew
// waits.
struct WaitingVerdict
{
    bool waits = false;
    bool stored = false;
    std::set<int32_t> tickets;
};
WaitingVerdict VerdictBeforeTheWaitingRenew(const PendingWork &pending);

// The stored rows issued at or after `dayStart`, and not after the waiting renew ran, nor with
// an ID up to `storedThrough` (stored under the wrong clock of a verdict: WaitingVerdict), with
// the waiting work on top (FoldDayRows), the day's set-aside tickets among it as AddWaitingWork
// and CountWaitingWork take them (`dayStart` is where they begin): the day a waiting renew
// began, read while the tables still hold the day it ended. False (logged) when they could not
// be read.
bool WaitingDayRows(Database &db, const QDateTime &dayStart, std::vector<RDataRow> &rows,
                    int32_t storedThrough = -1);

} // namespace hall
