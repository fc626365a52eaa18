// How the engine records its ticket events: through the database's pending work
// (engine/journal/pendingwork.h): journalled and stored by the writer's thread in order (or,
// without a journal, written at once on this thread, waiting when they cannot be). A new
// ticket carries a placeholder ID below 0 until its row is written; then every ticket in
// the hall's tables that carries the placeholder gets the row's ID (the writer's report
// comes to the engine that recorded last, between batches).
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace hall {

struct HallTables;
struct QueueEngine;
struct RDataRow;

// How long the engine keeps the events it recorded (QueueEngine::dayEvents) at most: a day,
// with room for a renew that runs a while after the day's end. The renew keeps only the new
// day's (KeepTheDaysEvents); this bounds a run whose renews are off.
inline constexpr std::chrono::hours kDayEventsKept{25};

// One batch of events (a ticket's issue, a key): written in one work when it ends, with
// whatever waits before it. Batches nest; the outermost writes. `e` must outlive it.
class TicketRecordBatch
{
public:
    explicit TicketRecordBatch(QueueEngine &e);
    // Ends the batch when Commit was not called.
    ~TicketRecordBatch();
    TicketRecordBatch(const TicketRecordBatch &) = delete;
    TicketRecordBatch &operator=(const TicketRecordBatch &) = delete;

    // Ends the batch; true when its events are stored (false: they wait, journalled).
    bool Commit();

private:
    QueueEngine &m_e;
    bool m_open = true;
};

// A new rData row (AddTicket's values): its ID, or a placeholder below 0 while it waits
// (always inside a batch, until the batch is written). `mark`: the ticket's own emergency
// mark when the row's flag names a queue of the other kind (-1: none).
int32_t RecordAddTicket(QueueEngine &e, int16_t ticketNo, int16_t serviceId, int16_t counterId,
                        int32_t userId, const QByteArray &ticketChain, int16_t flags,
                        bool emergency, int16_t mark = -1);
// TicketSetAnnounced, TicketSetFinish and TicketSetWaiting of ticket `ticket` (a row ID or
// a placeholder), at the moment of the call.
void RecordAnnounced(QueueEngine &e, int32_t ticket, int16_t counterId, int16_t userId,
                     int32_t serviceId, int16_t callState);
void RecordFinish(QueueEngine &e, int32_t ticket, int16_t act);
// A passed ticket waits again with `passes`, in the normal queue of service `queueId`
// (q_Id) at place `order` (0: its ID).
void RecordWaiting(QueueEngine &e, int32_t ticket, int16_t passes, int32_t queueId, double order);
// A waiting ticket's new place `order` (0: its ID), in the queues of service `queueId`
// from now on when that is >= 0 (a merge).
void RecordPlace(QueueEngine &e, int32_t ticket, double order, int32_t queueId);
// Display.LastInfo of counter `dId`: the row of `ticket` ("0" for 0).
void RecordCounterTicket(QueueEngine &e, int32_t dId, int32_t ticket);
// Display.LastInfo of main display `dId`. Without the writer, outside a batch with
// nothing waiting, it is written at once, and false means it was not (no such row, or a
// failure).
bool RecordDisplayInfo(QueueEngine &e, int32_t dId, const QByteArray &text);

// The status unit `dId` reported (DisplaySetInfo's values: its status and two values),
// kept in DisplayStatus as each unit's last, at the moment of the call.
void RecordUnitStatus(QueueEngine &e, int32_t dId, int16_t status, int32_t value1, int32_t value2);

// Unit `dId` (d_Id) was offered number `ticketNo` of service `serviceId` (q_Id) and holds it
// until it reports its ticket; `ticketNo` 0: it reported it (TicketOffer). True when the
// offer is kept now (stored, or journalled until the database takes it); false inside an
// open batch (it is journalled with the batch, later) or when memory alone holds it.
bool RecordOffer(QueueEngine &e, int32_t dId, int32_t serviceId, int16_t ticketNo);

// The daily renew of the day that ended at `dayEnd` (its archive and its date), in the
// order of the ticket work: after the old day's, before the new day's. `renewedAt` the
// moment it runs (RenewMoment; invalid: not known), which a ticket stored before it and
// stamped later passes (TicketEvent::Renew). True when it is kept (stored, or journalled
// until the database takes it).
bool RecordRenew(QueueEngine &e, const QDateTime &dayEnd, const QDateTime &renewedAt = {});
// The moment a renew of the day that ended at `dayEnd` run at `now` records: whole seconds
// after `dayEnd`, rounded up (a ticket issued before it in the same second is not stamped
// after it), at least one.
QDateTime RenewMoment(const QDateTime &dayEnd, const QDateTime &now);

// The renew recorded last was made under a wrong clock, noticed at `seen`: kept with its record
// in the order of the ticket work, so every start reads it, and with the day's events, so the
// renew that ends the day takes what was recorded before it as that day's. True when it is
// kept (stored, or journalled until the database takes it).
bool RecordWrongClock(QueueEngine &e, const QDateTime &seen);

// A start's move to the archive of the rows of an earlier day stored after the renew that
// ended it (those issued before `before` with an ID above `above`; -1: any ID), and the
// archive's auto-delete of what was issued before `before`: ticket work after what the
// start took, before what the hall does next. True when it is kept (stored, or journalled
// until the database takes it).
bool RecordArchiveEarlier(QueueEngine &e, const QDateTime &before, int32_t above);
bool RecordDeleteArchive(QueueEngine &e, const QDateTime &before);

// After the renew: of the day's events (QueueEngine::dayEvents) and their rows' IDs only those
// of the new day's rows `dayRows` stay.
void KeepTheDaysEvents(QueueEngine &e, const std::vector<RDataRow> &dayRows);

// The row an event of the day's (QueueEngine::dayEvents) names: its ID once known, else its
// placeholder, as the tickets in the tables carry it.
int32_t DayRowKey(const QueueEngine &e, int32_t ticket);

// The system reset's clear (every rData row deleted, every Display.LastInfo emptied) as
// ticket work after all that was recorded before it, so none of that comes back after the
// reset. With the writer it is journalled and stored in its order, the hall's thread never
// waiting for it: true. Without the writer (no journal: the configuration program) what
// waits is written first and then the clear, on this thread; false (logged) when either
// fails, and then nothing of the reset is recorded.
bool RecordClearTickets(QueueEngine &e);

// From now on the writer's row IDs go to the tickets of `e` (every batch and InitQman
// say so; `e` must outlive it or another engine's call).
void TakeWrittenIds(QueueEngine &e);

// Writes the work waiting for the database now (before the renew archives the day; with
// the writer: has it try at once); true when nothing waits any more.
bool FlushTicketRecords(QueueEngine &e);

// Every ticket in the tables (queues, current tickets of services and objects) that
// carries one of the placeholders gets its row's ID. Returns how many changed.
int GiveRowIds(HallTables &tables, const std::vector<std::pair<int32_t, int32_t>> &written);

// The dispensers are refused new numbers while neither the database nor the journal can
// keep a ticket (RunState::TicketsNotStorable), as the pending work says now.
void UpdateStoreState(QueueEngine &e);

} // namespace hall
