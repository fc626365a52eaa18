// The store of ticket events: one work that applies a run of journalled events, the
// work keys telling what the database holds already.
#include "engine/journal/ticketstore.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/lastinfo.h"
#include "engine/db/queueplaces.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "engine/journal/refusedwork.h"
#include "engine/journal/ticketchanges.h"
#include "engine/shared/logwriter.h"

#include <QSqlQuery>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;
using PlaceMap = std::unordered_map<int32_t, double>;

const char *RoutineOf(Kind kind)
{
    switch (kind) {
    case Kind::AddTicket:
        return "AddTicket";
    case Kind::Announced:
        return "TicketSetAnnounced";
    case Kind::Finish:
        return "TicketSetFinish";
    case Kind::Waiting:
        return "TicketSetWaiting";
    case Kind::CounterTicket:
    case Kind::DisplayText:
        return "SetDisplayLastInfo";
    case Kind::Place:
        return "TicketSetPlace";
    case Kind::UnitStatus:
        return "DisplaySetInfo";
    case Kind::Renew:
        return "Renew";
    case Kind::ClearTickets:
        return "ClearTickets";
    case Kind::EarlierDay:
        return "ArchiveEarlierDays";
    case Kind::OldArchive:
        return "AutoDeleteArchive";
    case Kind::Offer:
        return "TicketOffer";
    case Kind::WrongClock:
        return "CheckRenew";
    }
    return "PendingWork";
}

// The work of the day's tables as wholes, which runs after the work before it and before
// the work after it.
bool DayWork(Kind kind)
{
    return kind == Kind::Renew || kind == Kind::ClearTickets || kind == Kind::EarlierDay ||
           kind == Kind::OldArchive || kind == Kind::WrongClock;
}

// How many of the first `events` the reset's clear among them wipes: up to and with the last
// clear the database does not hold (0 when there is none; a clear held means every one
// before it is held too).
size_t WipedByClear(const std::vector<TicketEvent> &events, const Applied &applied)
{
    for (size_t i = events.size(); i-- > 0;)
        if (events[i].kind == Kind::ClearTickets)
            return IsApplied(events[i], applied) ? 0 : i + 1;
    return 0;
}

// The events of a store between two renews: the new rows, all together, then every other
// event, folded by row.
struct StorePart
{
    std::vector<TicketRowValues> rows;
    std::vector<int32_t> placeholders; // of `rows`, in order
    std::vector<const TicketEvent *> changes;

    // Stores them, the new rows' IDs into `ids`, and starts an empty part.
    void Store(DbWork &work, bool typed, std::unordered_map<int32_t, int32_t> &ids,
               const std::function<int32_t(int32_t)> &rowOf)
    {
        std::vector<int32_t> added;
        if (work.Ok() && InsertTicketRows(work, rows, added)) {
            for (size_t i = 0; i < added.size(); ++i)
                if (placeholders[i] < 0)
                    ids[placeholders[i]] = added[i];
        }
        if (work.Ok())
            ApplyChanges(work, typed, changes, rowOf);
        rows.clear();
        placeholders.clear();
        changes.clear();
    }
};

// One store at a time on a server: the session of a program killed (or a connection cut off)
// during its commit may still be committing it, its rows and work numbers unseen here (and
// stored a second time) until its transaction ends. True when the lock's wait timed out.
bool LockStoresTimedOut(Database &db, DbWork &work)
{
    return db.Dialect() == SqlDialect::Postgresql &&
           !work.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"),
                      {qlonglong(kTicketStoreLock)}) &&
           work.GaveUp() == GiveUp::LockTimeout;
}

// The rows of new tickets that may be stored already, looked for all together: one stored
// by an earlier write (only its ID is wanted), and, as a work the database does not hold
// stored none of its rows (AppliedWork is written with them), only an event of no work
// (a journal of an earlier layout) whose commit may have been cut off. By the index in
// `events` of each event whose row was found.
std::unordered_map<size_t, int32_t> StoredNewRows(DbWork &work,
                                                  const std::vector<TicketEvent> &events,
                                                  size_t uncertain, const Applied &applied)
{
    std::unordered_set<int32_t> taken; // rows of new tickets found here
    std::vector<const TicketEvent *> lookFor;
    std::vector<size_t> lookedAt; // the index in `events` of each of lookFor
    for (size_t i = 0; i < events.size(); ++i) {
        const TicketEvent &e = events[i];
        if (e.kind != Kind::AddTicket)
            continue;
        if (IsApplied(e, applied) ? e.ticket < 0 : i < uncertain && e.workKey == 0) {
            lookFor.push_back(&e);
            lookedAt.push_back(i);
        }
    }
    std::vector<int32_t> found;
    if (work.Ok() && !StoredRows(work, lookFor, taken, found))
        found.clear();
    std::unordered_map<size_t, int32_t> storedRow; // index in `events` -> its row found
    for (size_t k = 0; k < found.size(); ++k)
        storedRow[lookedAt[k]] = found[k];
    return storedRow;
}

// The reset's last clear that the database does not hold deletes whatever the work before
// it leaves in rData and Display.LastInfo: that work only has its numbers stored (and a
// unit's status, which the clear keeps), and the clear runs before the work after it. A
// renew before the clear still archives what came before it, so only the work between the
// last such renew and the clear is passed over: the events [first, second).
std::pair<size_t, size_t> PassedOverByClear(const std::vector<TicketEvent> &events,
                                            const Applied &applied)
{
    const size_t wiped = WipedByClear(events, applied);
    size_t wipeFrom = 0;
    for (size_t i = 0; i < wiped; ++i)
        if (DayWork(events[i].kind) && events[i].kind != Kind::ClearTickets &&
            events[i].kind != Kind::WrongClock && !IsApplied(events[i], applied))
            wipeFrom = i + 1;
    return {wipeFrom, wiped};
}

// The statements of a day's work other than the reset's clear.
void StoreDayWork(DbWork &work, const TicketEvent &e)
{
    if (e.kind == Kind::Renew) {
        // The day's archive and its record are one piece of work with the events around: a
        // refusal of theirs is the work's, with the database's words.
        RenewTicketRows(work, e.when, RenewedAt(e));
    } else if (e.kind == Kind::EarlierDay) {
        int moved = 0;
        ArchiveEarlierRows(work, e.when, e.userId, moved);
        if (work.Ok() && moved > 0)
            AddLog("Renew: " + QByteArray::number(moved) +
                       " tickets of earlier days stored after their day's renew are archived",
                   LogStyle::Information);
    } else if (e.kind == Kind::OldArchive) {
        DeleteArchivedRows(work, e.when);
    } else if (e.kind == Kind::WrongClock) {
        WriteWrongClockSeen(work, e.when);
    }
}

// Why the store's work was not committed, as its caller needs to tell it and act on it.
void NoteFailure(Database &db, const DbWork &work, bool lockTimedOut, StoreOutcome &outcome)
{
    outcome.reason = work.FailureText();
    if (outcome.reason.isEmpty())
        outcome.reason = "the work was not stored";
    if (lockTimedOut)
        outcome.reason += TicketStoreLockHolder(db);
    outcome.cutOff = work.CommitCutOff();
    outcome.lost = work.ConnectionLostBeforeCommit();
    outcome.refused = work.Refused();
    outcome.certain = work.RefusedForCertain();
    outcome.code = work.FailureCode();
    outcome.rule = work.FailureRule();
    outcome.gaveUp = work.GaveUp();
}

// A day's archive or a reset's clear is long by nature: the whole work gets its bounds.
WorkLength LengthOf(const std::vector<TicketEvent> &events)
{
    // A day's archive or a reset's clear is long by nature: the whole work gets its bounds.
    const bool dayWork = std::any_of(events.begin(), events.end(),
                                     [](const TicketEvent &e) { return DayWork(e.kind); });
    return dayWork ? WorkLength::Long : WorkLength::Short;
}

// The row ID an event names: its own, or the one its placeholder got (here, `ids`, or in
// an earlier store, `known`); 0 for none.
std::function<int32_t(int32_t)> RowFinder(const std::unordered_map<int32_t, int32_t> &ids,
                                          const std::unordered_map<int32_t, int32_t> &known)
{
    return [&ids, &known](int32_t ticket) -> int32_t {
        if (ticket >= 0)
            return ticket;
        const auto found = ids.find(ticket);
        if (found != ids.end())
            return found->second;
        const auto stored = known.find(ticket);
        return stored != known.end() ? stored->second : 0;
    };
}

// The events of one store applied in order: the new rows first, all of them together; then
// every other event, folded by row. A renew splits the events: what came before it is stored
// before its archive, what came after it after, so the archive moves the old day's rows as
// their last events left them.
struct EventStore
{
    DbWork &work;
    const std::vector<TicketEvent> &events;
    const Applied &applied;
    const std::unordered_map<size_t, int32_t> storedRow; // index in `events` -> its row found
    std::unordered_map<int32_t, int32_t> &ids;
    const std::function<int32_t(int32_t)> rowOf;
    const bool typed;
    StoreOutcome &outcome;
    const HeldStore *held;
    StorePart part;
    // The place of each new row stored late, as an event of its own right behind its new row
    // (a later event of the store that sets one wins, as the last write of a column does).
    std::deque<TicketEvent> places;

    // Event `i`, which the reset's clear wipes: only counted; at the clear (`last`) what came
    // before it is stored and the clear runs.
    void PassOver(size_t i, bool last)
    {
        ++(IsApplied(events[i], applied) ? outcome.already : outcome.written);
        if (!last)
            return;
        part.Store(work, typed, ids, rowOf);
        if (work.Ok())
            ClearTicketRows(work);
    }

    void Apply(size_t i)
    {
        const TicketEvent &e = events[i];
        const auto stored = storedRow.find(i);
        const int32_t id = stored == storedRow.end() ? 0 : stored->second;
        if (IsApplied(e, applied)) {
            ++outcome.already;
            // Stored by an earlier write: only a new row's ID is wanted from it.
            if (id > 0)
                ids[e.ticket] = id;
            return;
        }
        ++outcome.written;
        if (DayWork(e.kind))
            DayTables(e);
        else if (e.kind != Kind::AddTicket)
            part.changes.push_back(&e);
        else if (id != 0 && e.ticket < 0)
            ids[e.ticket] = id;
        else if (id == 0)
            AddRow(e);
    }

    // The day's work after what came before it, before what comes after it. A reset's clear
    // applied here is one a renew follows (one not followed by a renew ends the span passed
    // over): it runs in its place, and the renew archives only what came after it.
    void DayTables(const TicketEvent &e)
    {
        part.Store(work, typed, ids, rowOf);
        if (!work.Ok())
            return;
        if (e.kind == Kind::ClearTickets)
            ClearTicketRows(work);
        else
            StoreDayWork(work, e);
    }

    void AddRow(const TicketEvent &e)
    {
        part.rows.push_back({e.when, e.ticketNo, int16_t(e.serviceId), int16_t(e.counterId), e.text,
                             e.flags, e.emergency, e.mark});
        part.placeholders.push_back(e.ticket);
        const auto place =
            held != nullptr ? held->places.find(e.ticket) : PlaceMap::const_iterator();
        if (held == nullptr || place == held->places.end())
            return;
        TicketEvent placed;
        placed.kind = Kind::Place;
        placed.when = e.when;
        placed.ticket = e.ticket;
        placed.order = place->second;
        places.push_back(placed);
        part.changes.push_back(&places.back());
    }

    // The rows of the new tickets of an ended day go to its archive once every event of the
    // store is applied.
    void Archive()
    {
        if (held == nullptr || held->archive.empty() || !work.Ok())
            return;
        std::vector<int32_t> rows;
        for (const int32_t placeholder : held->archive)
            if (const int32_t id = rowOf(placeholder); id > 0)
                rows.push_back(id);
        std::sort(rows.begin(), rows.end());
        int moved = 0;
        ArchiveRowsOf(work, rows, moved);
    }
};

// Where each work key and each new ticket stand among the events of a store made in parts,
// to give each part what the parts after it leave unstored when it commits.
class LaterEvents
{
public:
    explicit LaterEvents(const std::vector<TicketEvent> &events) : m_events(events)
    {
        for (size_t i = 0; i < events.size(); ++i) {
            const TicketEvent &e = events[i];
            if (e.workKey != 0)
                m_keys[e.workKey].emplace_back(i, e.workSeq);
            if (e.ticket < 0)
                m_lastOf[e.ticket] = i;
        }
    }

    // `held` for the part of the events [from, to): each key's floor no higher than its first
    // number in a later part, and a ticket archived by the part of its last event (the first
    // part when it has none here), so no later event looks for its row in rData.
    HeldStore PartOf(const HeldStore &held, size_t from, size_t to) const
    {
        HeldStore part;
        part.places = held.places;
        for (const int32_t placeholder : held.archive) {
            const auto last = m_lastOf.find(placeholder);
            const size_t at = last != m_lastOf.end() ? last->second : 0;
            if (at >= from && at < to)
                part.archive.insert(placeholder);
        }
        for (size_t i = from; i < to; ++i) {
            const int64_t key = m_events[i].workKey;
            if (key == 0 || part.floors.count(key) != 0)
                continue;
            const auto given = held.floors.find(key);
            int32_t floor = given != held.floors.end() ? given->second : INT32_MAX;
            const auto &at = m_keys.at(key);
            const auto next = std::lower_bound(at.begin(), at.end(), std::pair(to, INT32_MIN));
            if (next != at.end())
                floor = std::min(floor, next->second);
            if (floor != INT32_MAX)
                part.floors[key] = floor;
        }
        return part;
    }

private:
    const std::vector<TicketEvent> &m_events;
    // Work key -> (index, number) of each of its events, in order.
    std::unordered_map<int64_t, std::vector<std::pair<size_t, int32_t>>> m_keys;
    std::unordered_map<int32_t, size_t> m_lastOf; // placeholder -> index of its last event
};

} // namespace

const char *TicketRoutine(Kind kind)
{
    return RoutineOf(kind);
}

QByteArray TicketStoreLockHolder(Database &db)
{
    DbWork work(db, "PendingWork");
    work.Quiet();
    // A bigint advisory key is kept as its high and low 32 bits; each database has its own.
    if (!work.Exec(QStringLiteral(
                       R"(SELECT a.pid, a.state, EXTRACT(EPOCH FROM now() - a.state_change)::bigint,
                                 host(a.client_addr)
                          FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid
                          WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1
                            AND l.database = (SELECT oid FROM pg_database
                                              WHERE datname = current_database())
                            AND l.classid = ? AND l.objid = ? AND l.pid <> pg_backend_pid())"),
                   {qlonglong(quint64(kTicketStoreLock) >> 32),
                    qlonglong(quint64(kTicketStoreLock) & 0xffffffffU)}) ||
        !work.Query().next())
        return {};
    const QSqlQuery &row = work.Query();
    QByteArray text = "; held by session " + QByteArray::number(row.value(0).toLongLong()) + " (" +
                      ValueBytes(row.value(1)).left(64) + " for " +
                      QByteArray::number(row.value(2).toLongLong()) + " s";
    const QByteArray from = ValueBytes(row.value(3)).left(64);
    if (!from.isEmpty())
        text += ", from " + from;
    return text + ")";
}

bool StoredRows(DbWork &work, const std::vector<const TicketEvent *> &adds,
                std::unordered_set<int32_t> &taken, std::vector<int32_t> &rows)
{
    rows.assign(adds.size(), 0);
    std::vector<TicketRowValues> values;
    values.reserve(adds.size());
    for (const TicketEvent *e : adds)
        values.push_back({e->when, e->ticketNo, int16_t(e->serviceId), int16_t(e->counterId),
                          e->text, e->flags, e->emergency, e->mark});
    std::vector<std::vector<int32_t>> found;
    if (!FindTicketRowsOf(work, values, found))
        return false;
    for (size_t i = 0; i < adds.size(); ++i)
        for (const int32_t id : found[i])
            if (taken.insert(id).second) {
                rows[i] = id;
                break;
            }
    return true;
}

bool StoreTicketEvents(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
                       const std::unordered_map<int32_t, int32_t> &known,
                       std::unordered_map<int32_t, int32_t> &ids, StoreOutcome &outcome, bool trial,
                       const HeldStore *held)
{
    outcome = StoreOutcome();
    DbWork work(db, "PendingWork", LengthOf(events));
    work.Quiet();
    const bool lockTimedOut = LockStoresTimedOut(db, work);
    Applied applied;
    ReadApplied(work, events, applied);
    EventStore store{work,
                     events,
                     applied,
                     StoredNewRows(work, events, uncertain, applied),
                     ids,
                     RowFinder(ids, known),
                     db.Dialect() == SqlDialect::Postgresql,
                     outcome,
                     held,
                     {},
                     {}};
    const auto [wipeFrom, wiped] = PassedOverByClear(events, applied);
    for (size_t i = 0; i < events.size() && work.Ok(); ++i) {
        const Kind kind = events[i].kind;
        // A unit's status and its offered number outlive the clear, as the archive's delete
        // and the renew's wrong clock do.
        if (i >= wipeFrom && i < wiped && kind != Kind::UnitStatus && kind != Kind::Offer &&
            kind != Kind::OldArchive && kind != Kind::WrongClock)
            store.PassOver(i, i + 1 == wiped);
        else
            store.Apply(i);
    }
    store.part.Store(work, store.typed, ids, store.rowOf);
    store.Archive();
    if (work.Ok())
        WriteApplied(work, events, applied, held != nullptr ? &held->floors : nullptr);
    if (trial && work.Ok())
        return true; // rolled back as the work ends
    if (!trial && work.Commit())
        return true;
    NoteFailure(db, work, lockTimedOut, outcome);
    return false;
}

size_t StoreTicketParts(Database &db, const std::vector<TicketEvent> &events, size_t most,
                        size_t uncertain, const std::unordered_map<int32_t, int32_t> &known,
                        std::vector<std::pair<int32_t, int32_t>> &added, RefusedTickets &tickets,
                        std::vector<RefusedEvent> &refused, StoreOutcome &outcome,
                        const HeldStore *held)
{
    // The rows an event may name: earlier stores' and those of the parts before its own.
    std::unordered_map<int32_t, int32_t> rows = known;
    const LaterEvents later(events);
    StoreOutcome stored;
    size_t done = 0;
    while (done < events.size()) {
        const size_t count = std::min(events.size() - done, std::max<size_t>(most, 1));
        const std::vector<TicketEvent> part(events.begin() + qsizetype(done),
                                            events.begin() + qsizetype(done + count));
        std::unordered_map<int32_t, int32_t> ids;
        std::vector<RefusedEvent> aside;
        const size_t partUncertain = uncertain > done ? uncertain - done : 0;
        size_t partDone = 0;
        if (held == nullptr) {
            partDone =
                StoreSettingAside(db, part, partUncertain, rows, ids, tickets, aside, outcome);
        } else {
            const HeldStore partHeld = later.PartOf(*held, done, done + count);
            if (StoreTicketEvents(db, part, partUncertain, rows, ids, outcome, false, &partHeld))
                partDone = count;
            else
                outcome.written = outcome.already = 0; // counted by a work that did not commit
        }
        stored.written += outcome.written;
        stored.already += outcome.already;
        for (RefusedEvent &r : aside) {
            r.index += done;
            refused.push_back(std::move(r));
        }
        for (size_t i = 0; i < partDone; ++i) {
            const TicketEvent &e = part[i];
            const auto found = e.kind == Kind::AddTicket ? ids.find(e.ticket) : ids.end();
            if (e.ticket < 0 && found != ids.end()) {
                rows[e.ticket] = found->second;
                added.emplace_back(e.ticket, found->second);
            }
        }
        done += partDone;
        if (partDone < count)
            break;
    }
    outcome.written = stored.written;
    outcome.already = stored.already;
    return done;
}

} // namespace hall
