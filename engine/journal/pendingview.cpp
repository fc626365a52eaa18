// The tables with the waiting ticket work on top of them.
#include "engine/journal/pendingview.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/workjournal.h"
#include "engine/shared/clock.h"

#include <QTime>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

// A set-aside ticket's place between the stored row it follows and the next row's ID.
constexpr double kBetweenRows = 0.5;

// A row as the events leave it, and whether it waits in a queue (Announced 0).
struct ViewRow
{
    RDataRow row;
    bool waiting = false;
    bool added = false; // a new row of the waiting work
};

// The row an event names: its own ID, or the one its placeholder got when it was written.
int32_t RowKey(const PendingWork &pending, int32_t ticket)
{
    if (ticket >= 0)
        return ticket;
    const int32_t id = pending.WrittenId(ticket);
    return id != 0 ? id : ticket;
}

RDataRow NewRow(const TicketEvent &e, int32_t key)
{
    RDataRow row;
    row.ID = key;
    row.TicketNo = e.ticketNo;
    row.ServiceId = e.serviceId;
    row.DisplayId = e.counterId;
    row.DateTime = e.when;
    row.Flags = e.flags;
    row.ticketFlag = e.emergency;
    row.ticketChain = e.text.left(kServiceListSize);
    row.ticketMark = e.mark;
    return row;
}

// What the writer's statement of `e` does to its row (TicketProcs, MarkTicketPlace).
void Apply(const TicketEvent &e, ViewRow &v)
{
    RDataRow &row = v.row;
    switch (e.kind) {
    case Kind::Announced:
        v.waiting = false;
        row.Announced = 1;
        row.DisplayId = e.counterId;
        row.DateTimeServ = e.when;
        row.Call = e.value;
        break;
    case Kind::Finish:
        row.DateTimeFinish = e.when;
        row.Action = e.value;
        break;
    case Kind::Waiting:
        v.waiting = true;
        row.Announced = 0;
        if (e.queueId >= 0) {
            row.Passes = e.passes;
            row.QueueId = e.queueId;
            row.QueueOrder = e.order;
        }
        break;
    case Kind::Place:
        row.QueueOrder = e.order;
        if (e.queueId >= 0)
            row.QueueId = e.queueId;
        break;
    default:
        break;
    }
}

bool NamesARow(Kind kind)
{
    return kind == Kind::Announced || kind == Kind::Finish || kind == Kind::Waiting ||
           kind == Kind::Place;
}

// How many of `events` come up to and with the last renew among them (0 when none): the
// writer stores in this order, so every ticket after it is of the day it began, whatever
// its time says (a clock stepped back after the renew).
size_t UpToTheLastRenew(const std::vector<TicketEvent> &events)
{
    for (size_t n = events.size(); n > 0; --n)
        if (events[n - 1].kind == Kind::Renew)
            return n;
    return 0;
}

// The moment the last renew among `events` ran (RenewedAt); invalid when none is there or
// its record does not say.
QDateTime LastRenewedAt(const std::vector<TicketEvent> &events)
{
    const size_t renew = UpToTheLastRenew(events);
    return renew > 0 ? RenewedAt(events[renew - 1]) : QDateTime();
}

// How many of `events` come up to and with the verdict of a wrong clock (Kind::WrongClock) on
// the renew before the one that ends their day: the last verdict ahead of their last renew and
// after any renew before that; with no renew among them (a run's own events, whose renew is to
// come), the last verdict. 0 when there is none. What was recorded before it was stamped by
// that clock, and is of the day the renew ends whatever its time.
size_t UpToTheVerdict(const std::vector<TicketEvent> &events)
{
    const size_t renew = UpToTheLastRenew(events);
    for (size_t n = renew > 0 ? renew - 1 : events.size(); n > 0; --n) {
        if (events[n - 1].kind == Kind::Renew)
            return 0;
        if (events[n - 1].kind == Kind::WrongClock)
            return n;
    }
    return 0;
}

// Whether a ticket issued at `when` before the renew that ended its day at `dayStart` and ran
// at `renewedAt` (invalid: not known) is of the day that renew began: issued from its end
// on, and not stamped after the renew itself (a clock that was fast: tomorrow's time on a
// ticket of the day that ends).
bool OfTheNewDay(const QDateTime &when, const QDateTime &dayStart, const QDateTime &renewedAt)
{
    return when.isValid() && when >= dayStart && (!renewedAt.isValid() || when <= renewedAt);
}

// The rows (keys) of the new tickets the work issued before `dayStart` (none when it is
// invalid), or stamped after the last renew it holds, and recorded before that renew: an
// earlier day's.
std::set<int32_t> EarlierDays(const PendingWork &pending, const QDateTime &dayStart)
{
    std::set<int32_t> earlier;
    if (!dayStart.isValid())
        return earlier;
    const std::vector<TicketEvent> &events = pending.Events();
    const size_t renew = UpToTheLastRenew(events);
    const QDateTime renewedAt = LastRenewedAt(events);
    for (size_t i = 0; i < events.size(); ++i) {
        const TicketEvent &e = events[i];
        if (e.kind == Kind::AddTicket && (renew == 0 || i < renew) && e.when.isValid() &&
            !OfTheNewDay(e.when, dayStart, renewedAt))
            earlier.insert(RowKey(pending, e.ticket));
    }
    return earlier;
}

// The events a view folds: the waiting work's and, merged among them by their moments, the
// set-aside ones (PendingWork::SetAsideEvents) of the new tickets of the day that began at
// `setAsideFrom` (PendingWork::SetAsideOfTheDay). A set-aside ticket keeps its placeholder for
// good: it waits in its queue, not stored, until it is called, and its number is taken, until the
// day's renew.
std::vector<TicketEvent> ViewEvents(Database &db, const QDateTime &setAsideFrom,
                                    std::set<int32_t> *setAsideTickets = nullptr)
{
    const PendingWork &pending = db.Pending();
    const QDateTime today(db.clock().Now().date(), QTime(0, 0));
    std::vector<TicketEvent> setAside;
    std::set<int32_t> tickets;
    for (const TicketEvent &e : pending.SetAsideEvents()) {
        if (e.ticket >= 0)
            continue;
        // A ticket the file holds twice (set aside again by a start whose journal still held
        // it) waits once.
        if (e.kind == Kind::AddTicket && tickets.count(e.ticket) > 0)
            continue;
        if (e.kind == Kind::AddTicket && pending.SetAsideOfTheDay(e, setAsideFrom, today))
            tickets.insert(e.ticket);
        if (tickets.count(e.ticket) > 0)
            setAside.push_back(e);
    }
    if (setAsideTickets)
        *setAsideTickets = tickets;
    if (setAside.empty())
        return pending.Events();
    std::vector<TicketEvent> events;
    events.reserve(pending.Events().size() + setAside.size());
    std::merge(pending.Events().begin(), pending.Events().end(), setAside.begin(), setAside.end(),
               std::back_inserter(events),
               [](const TicketEvent &a, const TicketEvent &b) { return a.when < b.when; });
    return events;
}

} // namespace

bool AddWaitingWork(Database &db, std::vector<RDataRow> &rows, int32_t &highest,
                    const QDateTime &dayStart, const QDateTime &setAsideFrom)
{
    const PendingWork &pending = db.Pending();
    std::set<int32_t> setAside;
    const std::vector<TicketEvent> events = ViewEvents(db, setAsideFrom, &setAside);
    if (events.empty())
        return true;
    const std::set<int32_t> earlier = EarlierDays(pending, dayStart);
    std::map<int32_t, ViewRow> view; // by row ID or placeholder
    for (const RDataRow &row : rows)
        view[row.ID] = {row, true};
    std::vector<int32_t> added; // the new rows' keys in the order they were issued
    bool cleared = false;       // a reset's clear waits: no row of the tables is left
    for (const TicketEvent &e : events) {
        const int32_t key = RowKey(pending, e.ticket);
        if (earlier.count(key) > 0)
            continue;
        if (e.kind == Kind::ClearTickets) {
            view.clear();
            added.clear();
            highest = 0;
            cleared = true;
            continue;
        }
        if (e.kind == Kind::AddTicket) {
            view[key] = {NewRow(e, key), true, true};
            added.push_back(key);
            if (e.flags == 0)
                highest = std::max<int32_t>(highest, e.ticketNo);
            continue;
        }
        if (!NamesARow(e.kind) || key == 0)
            continue;
        auto found = view.find(key);
        if (found == view.end() && key > 0 && !cleared) {
            // A row that does not wait now: called before the work began to wait.
            RDataRow row;
            if (!ReadTicketRow(db, key, row))
                return false;
            if (row.ID != 0)
                found = view.emplace(key, ViewRow{row, false}).first;
        }
        if (found != view.end())
            Apply(e, found->second);
    }
    std::vector<RDataRow> result;
    for (const auto &[key, v] : view)
        if (key > 0 && v.waiting && !v.added)
            result.push_back(v.row);
    const size_t stored = result.size();
    for (const int32_t key : added) {
        const ViewRow &v = view[key];
        if (!v.waiting)
            continue;
        result.push_back(v.row);
        // A set-aside ticket gets no ID: it keeps its place among the stored ones by the
        // moment it was issued, behind the last one issued before it (and before the work
        // that waits, whose rows get IDs above every stored one).
        RDataRow &row = result.back();
        if (setAside.count(key) == 0 || row.QueueOrder != 0)
            continue;
        double behind = 0;
        for (size_t i = 0; i < stored; ++i)
            if (result[i].QueueOrder == 0 && result[i].DateTime <= row.DateTime)
                behind = std::max(behind, double(result[i].ID));
        row.QueueOrder = behind + kBetweenRows;
    }
    rows.swap(result);
    return true;
}

bool CountWaitingWork(Database &db, WaitingCounts &counts, const QDateTime &dayStart,
                      const QDateTime &setAsideFrom)
{
    counts = WaitingCounts();
    const PendingWork &pending = db.Pending();
    const std::vector<TicketEvent> events = ViewEvents(db, setAsideFrom);
    if (events.empty())
        return true;
    const std::set<int32_t> earlier = EarlierDays(pending, dayStart);
    // Each row the work names, as the tables hold it and as the work leaves it.
    struct Counted
    {
        RDataRow before;
        ViewRow after;
        bool stored = false;
    };
    std::map<int32_t, Counted> rows;
    DbWork work(db, "CountWaitingWork");
    for (const TicketEvent &e : events) {
        const int32_t key = RowKey(pending, e.ticket);
        if (earlier.count(key) > 0)
            continue;
        if (e.kind == Kind::ClearTickets) {
            // The tables' counts go with their rows: only what follows counts.
            rows.clear();
            counts.highest.clear();
            counts.cleared = true;
            continue;
        }
        if (e.kind == Kind::AddTicket) {
            rows[key] = {RDataRow(), {NewRow(e, key), true, true}, false};
            if (e.flags == 0)
                counts.highest[e.serviceId] =
                    std::max<int32_t>(counts.highest[e.serviceId], e.ticketNo);
            continue;
        }
        if (!NamesARow(e.kind) || key == 0)
            continue;
        auto found = rows.find(key);
        if (found == rows.end() && key > 0 && !counts.cleared) {
            RDataRow row;
            if (!ReadTicketRow(db, key, row))
                return false;
            if (row.ID != 0)
                found = rows.emplace(key, Counted{row, {row, row.Announced == 0}, true}).first;
        }
        if (found == rows.end())
            continue;
        Apply(e, found->second.after);
    }
    if (!work.Commit())
        return false;
    for (const auto &[key, c] : rows) {
        if (c.stored)
            CountRow(c.before, -1, counts);
        CountRow(c.after.row, 1, counts);
    }
    return true;
}

void CountRow(const RDataRow &row, int sign, WaitingCounts &counts)
{
    const WaitingCounts::RowKind kind{row.ServiceId, row.Flags};
    counts.tickets[kind] += sign;
    counts.called[kind] += sign * row.DateTimeServ.isValid();
    counts.issued[row.ServiceId] += sign * (row.Flags == 0);
    if (row.Announced == 1 || row.Action == 2 || row.Action == 6)
        counts.served[row.DisplayId] += sign;
}

bool WaitingLastInfo(const PendingWork &pending, int32_t dId, QByteArray &text)
{
    const std::vector<TicketEvent> &events = pending.Events();
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        if (e->kind == Kind::ClearTickets) {
            text.clear();
            return true;
        }
        if (e->display != dId)
            continue;
        if (e->kind == Kind::CounterTicket) {
            text = QByteArray::number(RowKey(pending, e->ticket));
            return true;
        }
        if (e->kind == Kind::DisplayText) {
            text = e->text;
            return true;
        }
    }
    return false;
}

void AddWaitingOffers(const PendingWork &pending, std::map<int32_t, TicketOfferRow> &offers)
{
    FoldOffers(pending.Events(), offers);
}

void FoldOffers(const std::vector<TicketEvent> &events, std::map<int32_t, TicketOfferRow> &offers)
{
    // The renew and a System Reset's clear leave them: the units hold their numbers across
    // both (TicketOffer).
    for (const TicketEvent &e : events) {
        if (e.kind != Kind::Offer)
            continue;
        if (e.ticketNo == 0)
            offers.erase(e.display);
        else
            offers[e.display] = {e.display, e.serviceId, e.ticketNo, e.when};
    }
}

bool ReadWaitingRow(Database &db, int32_t ticket, RDataRow &row)
{
    const PendingWork &pending = db.Pending();
    const int32_t key = RowKey(pending, ticket);
    row = RDataRow();
    if (key > 0 && !ReadTicketRow(db, key, row))
        return false;
    ViewRow v{row, false};
    for (const TicketEvent &e : pending.Events()) {
        if (e.kind == Kind::ClearTickets)
            v = ViewRow();
        if (RowKey(pending, e.ticket) != key)
            continue;
        if (e.kind == Kind::AddTicket)
            v = {NewRow(e, key), true};
        else if (NamesARow(e.kind) && v.row.ID != 0)
            Apply(e, v);
    }
    row = v.row;
    return true;
}

QDateTime WaitingRenew(const PendingWork &pending)
{
    const std::vector<TicketEvent> &events = pending.Events();
    for (auto e = events.rbegin(); e != events.rend(); ++e)
        if (e->kind == Kind::Renew)
            return e->when;
    return {};
}

void FoldDayRows(const std::vector<TicketEvent> &events,
                 const std::function<int32_t(int32_t)> &keyOf, const QDateTime &dayStart,
                 std::vector<RDataRow> &rows, const QDateTime &renewedAt,
                 const std::set<int32_t> &ofTheDay)
{
    std::map<int32_t, ViewRow> view;
    std::vector<int32_t> order;
    for (const RDataRow &row : rows) {
        view[row.ID] = {row, row.Announced == 0};
        order.push_back(row.ID);
    }
    const size_t renew = UpToTheLastRenew(events);
    const size_t verdict = UpToTheVerdict(events);
    const QDateTime until = renew > 0 ? RenewedAt(events[renew - 1]) : renewedAt;
    for (size_t i = 0; i < events.size(); ++i) {
        const TicketEvent &e = events[i];
        // A System Reset's clear deletes every row there is at its point, the day's too.
        if (e.kind == Kind::ClearTickets) {
            view.clear();
            order.clear();
            continue;
        }
        const int32_t key = keyOf(e.ticket);
        if (e.kind == Kind::AddTicket) {
            const bool dayRow = ofTheDay.count(key) > 0 || (renew > 0 && i >= renew) ||
                                (i >= verdict && OfTheNewDay(e.when, dayStart, until));
            if (dayRow && view.count(key) == 0) {
                view[key] = {NewRow(e, key), true, true};
                order.push_back(key);
            }
            continue;
        }
        if (!NamesARow(e.kind) || key == 0)
            continue;
        if (const auto found = view.find(key); found != view.end())
            Apply(e, found->second);
    }
    std::vector<RDataRow> result;
    result.reserve(order.size());
    for (const int32_t key : order)
        result.push_back(view[key].row);
    rows.swap(result);
}

QDateTime WaitingRenewedAt(const PendingWork &pending)
{
    return LastRenewedAt(pending.Events());
}

std::set<int32_t> AfterTheWaitingRenew(const PendingWork &pending)
{
    std::set<int32_t> keys;
    const std::vector<TicketEvent> &events = pending.Events();
    for (size_t i = UpToTheLastRenew(events); i > 0 && i < events.size(); ++i)
        if (events[i].kind == Kind::AddTicket)
            keys.insert(RowKey(pending, events[i].ticket));
    return keys;
}

WaitingVerdict VerdictBeforeTheWaitingRenew(const PendingWork &pending)
{
    WaitingVerdict verdict;
    const std::vector<TicketEvent> &events = pending.Events();
    const size_t renew = UpToTheLastRenew(events);
    if (renew == 0)
        return verdict;
    const size_t upTo = UpToTheVerdict(events);
    verdict.waits = upTo > 0;
    verdict.stored =
        !verdict.waits && std::none_of(events.begin(), events.begin() + std::ptrdiff_t(renew - 1),
                                       [](const TicketEvent &e) { return e.kind == Kind::Renew; });
    for (size_t i = 0; i < upTo; ++i)
        if (events[i].kind == Kind::AddTicket)
            verdict.tickets.insert(RowKey(pending, events[i].ticket));
    return verdict;
}

bool WaitingDayRows(Database &db, const QDateTime &dayStart, std::vector<RDataRow> &rows,
                    int32_t storedThrough)
{
    // Every stored row came before the renew: one stamped after it was stamped by a clock
    // that was fast.
    if (!ReadTicketsFrom(db, dayStart, rows, WaitingRenewedAt(db.Pending())))
        return false;
    std::erase_if(rows, [storedThrough](const RDataRow &row) { return row.ID <= storedThrough; });
    const PendingWork &pending = db.Pending();
    // The day's set-aside tickets are of the day the renew began: once the writer set one
    // aside the journal holds only its later events.
    std::set<int32_t> setAside;
    const std::vector<TicketEvent> events = ViewEvents(db, dayStart, &setAside);
    FoldDayRows(
        events, [&pending](int32_t ticket) { return RowKey(pending, ticket); }, dayStart, rows, {},
        setAside);
    return true;
}

} // namespace hall
