// The engine's ticket events through the pending work.
#include "engine/qman/ticketrecords.h"

#include "engine/db/database.h"
#include "engine/db/lastinfo.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"

#include <algorithm>
#include <unordered_set>

namespace hall {

namespace {

using Written = std::vector<std::pair<int32_t, int32_t>>;

int Give(TicketItem &t, const Written &written)
{
    if (t.TicketDBID >= 0)
        return 0;
    const auto found = std::find_if(written.begin(), written.end(),
                                    [&t](const auto &w) { return w.first == t.TicketDBID; });
    if (found == written.end())
        return 0;
    t.TicketDBID = found->second;
    return 1;
}

int Give(TicketRing &ring, const Written &written)
{
    int changed = 0;
    int16_t i = ring.Head;
    for (int16_t n = 0; n < ring.Count; ++n) {
        changed += Give(ring.Items[i], written);
        i = RingNextIndex(i, ring);
    }
    return changed;
}

TicketEvent Event(QueueEngine &e, TicketEvent::Kind kind, int32_t ticket)
{
    TicketEvent event;
    event.kind = kind;
    event.when = e.db.clock().Now();
    event.ticket = ticket;
    return event;
}

// What the new day's hall is built from (RecordedDayRows): the new tickets and what changes
// their rows, the System Reset's clear, and the verdict of a wrong clock (the tickets before
// it are of the day that ends).
bool BuildsTheDay(TicketEvent::Kind kind)
{
    using Kind = TicketEvent::Kind;
    return kind == Kind::AddTicket || kind == Kind::Announced || kind == Kind::Finish ||
           kind == Kind::Waiting || kind == Kind::Place || kind == Kind::ClearTickets ||
           kind == Kind::WrongClock;
}

// Keeps a copy of `event` with the day's events when the new day is built from it, dropping
// those older than a day (the day's renew drops the ended day's: KeepTheDaysEvents).
void KeepForTheDay(QueueEngine &e, const TicketEvent &event)
{
    if (!BuildsTheDay(event.kind))
        return;
    const QDateTime oldest = event.when.addDuration(-kDayEventsKept);
    while (!e.dayEvents.empty() && e.dayEvents.front().when < oldest) {
        e.dayIds.erase(e.dayEvents.front().ticket);
        e.dayEvents.pop_front();
    }
    e.dayEvents.push_back(event);
}

void Record(QueueEngine &e, TicketEvent event)
{
    KeepForTheDay(e, event);
    TicketRecordBatch batch(e);
    e.db.Pending().Add(std::move(event));
    batch.Commit();
}

// The tickets of the tables and the day's events get the rows' IDs.
void GiveIds(QueueEngine &e, const Written &written)
{
    GiveRowIds(e.tables, written);
    for (const auto &[placeholder, id] : written)
        e.dayIds[placeholder] = id;
}

// Records the day's work of `kind` at its bound `when` (`above`: the last row the day
// kept, where it names one) in a batch of its own; false when it is in memory only (the
// journal refused it).
bool RecordDayWork(QueueEngine &e, TicketEvent::Kind kind, const QDateTime &when, int32_t above = 0)
{
    TicketEvent event = Event(e, kind, 0);
    event.when = when;
    event.userId = above;
    KeepForTheDay(e, event);
    TicketRecordBatch batch(e);
    e.db.Pending().Add(std::move(event));
    batch.Commit();
    return !e.db.Pending().InMemoryOnly();
}

} // namespace

void TakeWrittenIds(QueueEngine &e)
{
    // The engine that records is the one whose tickets get the writer's row IDs.
    if (!e.alive)
        e.alive = std::make_shared<const int>(0);
    e.db.Pending().SetWrittenHook(
        [&e, alive = std::weak_ptr<const int>(e.alive)](const Written &written) {
            // The database may report after the engine is gone (its writer's last reports).
            if (alive.expired())
                return;
            GiveIds(e, written);
            UpdateStoreState(e);
        });
}

TicketRecordBatch::TicketRecordBatch(QueueEngine &e) : m_e(e)
{
    TakeWrittenIds(e);
    e.db.Pending().Begin();
}

TicketRecordBatch::~TicketRecordBatch()
{
    Commit();
}

bool TicketRecordBatch::Commit()
{
    if (!m_open)
        return false;
    m_open = false;
    Written written;
    const bool stored = m_e.db.Pending().End(written);
    GiveIds(m_e, written);
    UpdateStoreState(m_e);
    return stored;
}

int32_t RecordAddTicket(QueueEngine &e, int16_t ticketNo, int16_t serviceId, int16_t counterId,
                        int32_t userId, const QByteArray &ticketChain, int16_t flags,
                        bool emergency, int16_t mark)
{
    PendingWork &pending = e.db.Pending();
    TicketEvent event = Event(e, TicketEvent::Kind::AddTicket, pending.NewPlaceholder());
    event.ticketNo = ticketNo;
    event.serviceId = serviceId;
    event.counterId = counterId;
    event.userId = userId;
    event.text = ticketChain;
    event.flags = flags;
    event.emergency = emergency;
    event.mark = mark;
    const int32_t placeholder = event.ticket;
    Record(e, std::move(event));
    const int32_t id = pending.WrittenId(placeholder);
    return id != 0 ? id : placeholder;
}

void RecordAnnounced(QueueEngine &e, int32_t ticket, int16_t counterId, int16_t userId,
                     int32_t serviceId, int16_t callState)
{
    TicketEvent event = Event(e, TicketEvent::Kind::Announced, ticket);
    event.counterId = counterId;
    event.userId = userId;
    event.serviceId = serviceId;
    event.value = callState;
    Record(e, std::move(event));
}

void RecordFinish(QueueEngine &e, int32_t ticket, int16_t act)
{
    TicketEvent event = Event(e, TicketEvent::Kind::Finish, ticket);
    event.value = act;
    Record(e, std::move(event));
}

void RecordWaiting(QueueEngine &e, int32_t ticket, int16_t passes, int32_t queueId, double order)
{
    TicketEvent event = Event(e, TicketEvent::Kind::Waiting, ticket);
    event.passes = passes;
    event.queueId = queueId;
    event.order = order;
    Record(e, std::move(event));
}

void RecordPlace(QueueEngine &e, int32_t ticket, double order, int32_t queueId)
{
    TicketEvent event = Event(e, TicketEvent::Kind::Place, ticket);
    event.order = order;
    event.queueId = queueId;
    Record(e, std::move(event));
}

void RecordCounterTicket(QueueEngine &e, int32_t dId, int32_t ticket)
{
    TicketEvent event = Event(e, TicketEvent::Kind::CounterTicket, ticket);
    event.display = dId;
    Record(e, std::move(event));
}

bool RecordDisplayInfo(QueueEngine &e, int32_t dId, const QByteArray &text)
{
    PendingWork &pending = e.db.Pending();
    if (!pending.HasWriter() && !pending.InBatch() && !pending.Waiting())
        return SetDisplayLastInfo(e.db, dId, text);
    TicketEvent event = Event(e, TicketEvent::Kind::DisplayText, 0);
    event.display = dId;
    event.text = text;
    Record(e, std::move(event));
    return true;
}

void RecordUnitStatus(QueueEngine &e, int32_t dId, int16_t status, int32_t value1, int32_t value2)
{
    TicketEvent event = Event(e, TicketEvent::Kind::UnitStatus, 0);
    event.display = dId;
    event.value = status;
    event.serviceId = value1;
    event.counterId = value2;
    Record(e, std::move(event));
}

bool RecordOffer(QueueEngine &e, int32_t dId, int32_t serviceId, int16_t ticketNo)
{
    TicketEvent event = Event(e, TicketEvent::Kind::Offer, 0);
    event.display = dId;
    event.serviceId = serviceId;
    event.ticketNo = ticketNo;
    PendingWork &pending = e.db.Pending();
    const bool outermost = !pending.InBatch();
    TicketRecordBatch batch(e);
    pending.Add(std::move(event));
    // Not stored on this thread: kept when the journal took it.
    const bool stored = batch.Commit();
    return outermost && (stored || (pending.HasJournal() && !pending.InMemoryOnly()));
}

bool RecordRenew(QueueEngine &e, const QDateTime &dayEnd, const QDateTime &renewedAt)
{
    TicketEvent event = Event(e, TicketEvent::Kind::Renew, 0);
    event.when = dayEnd;
    event.counterId = renewedAt.isValid() ? int32_t(dayEnd.secsTo(renewedAt)) : 0;
    TicketRecordBatch batch(e);
    e.db.Pending().Add(std::move(event));
    batch.Commit();
    return !e.db.Pending().InMemoryOnly();
}

QDateTime RenewMoment(const QDateTime &dayEnd, const QDateTime &now)
{
    using std::chrono::seconds;
    const seconds past = std::chrono::ceil<seconds>(std::chrono::milliseconds(dayEnd.msecsTo(now)));
    return dayEnd.addDuration(std::max(past, seconds(1)));
}

bool RecordWrongClock(QueueEngine &e, const QDateTime &seen)
{
    return RecordDayWork(e, TicketEvent::Kind::WrongClock, seen);
}

bool RecordArchiveEarlier(QueueEngine &e, const QDateTime &before, int32_t above)
{
    return RecordDayWork(e, TicketEvent::Kind::EarlierDay, before, above);
}

bool RecordDeleteArchive(QueueEngine &e, const QDateTime &before)
{
    return RecordDayWork(e, TicketEvent::Kind::OldArchive, before);
}

int32_t DayRowKey(const QueueEngine &e, int32_t ticket)
{
    if (ticket >= 0)
        return ticket;
    if (const auto found = e.dayIds.find(ticket); found != e.dayIds.end())
        return found->second;
    const int32_t id = e.db.Pending().WrittenId(ticket);
    return id != 0 ? id : ticket;
}

void KeepTheDaysEvents(QueueEngine &e, const std::vector<RDataRow> &dayRows)
{
    std::unordered_set<int32_t> keys;
    for (const RDataRow &row : dayRows)
        keys.insert(row.ID);
    std::erase_if(e.dayEvents, [&](const TicketEvent &event) {
        return keys.count(DayRowKey(e, event.ticket)) == 0;
    });
    std::erase_if(e.dayIds,
                  [&keys](const auto &written) { return keys.count(written.second) == 0; });
}

bool RecordClearTickets(QueueEngine &e)
{
    // Without the writer a clear that failed would wait among the tickets recorded after
    // the reset; one that is stored at once, with nothing before it, keeps the order alike.
    if (!e.db.Pending().HasWriter())
        return FlushTicketRecords(e) && ClearTickets(e.db);
    Record(e, Event(e, TicketEvent::Kind::ClearTickets, 0));
    return true;
}

bool FlushTicketRecords(QueueEngine &e)
{
    TakeWrittenIds(e);
    Written written;
    const bool stored = e.db.Pending().Flush(written);
    GiveIds(e, written);
    UpdateStoreState(e);
    return stored;
}

int GiveRowIds(HallTables &tables, const std::vector<std::pair<int32_t, int32_t>> &written)
{
    if (written.empty())
        return 0;
    int changed = 0;
    for (int16_t s = 0; s < kServiceSlots; ++s) {
        QService &service = tables.QServices[s];
        changed += Give(service.CurTicket, written) + Give(service.NormalQ, written) +
                   Give(service.EmergencyQ, written);
    }
    for (int16_t q = 0; q < kQObjectSlots; ++q) {
        hall::QObject &object = tables.QObjects[q];
        changed += Give(object.CurTicket, written) + Give(object.NormalQ, written) +
                   Give(object.EmergencyQ, written);
    }
    return changed;
}

void UpdateStoreState(QueueEngine &e)
{
    e.run.TicketsNotStorable = !e.db.Pending().CanTakeTickets();
}

} // namespace hall
