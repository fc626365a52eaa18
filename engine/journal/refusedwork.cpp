// The ticket work the database refuses for good: the event found and set aside, the rest
// stored in order.
#include "engine/journal/refusedwork.h"

#include "engine/db/database.h"

#include <algorithm>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

// The stores of one StoreSettingAside: runs of its events, each its own work, the rows
// of the runs that committed known to the later ones.
class Runs
{
public:
    Runs(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
         const std::unordered_map<int32_t, int32_t> &known,
         std::unordered_map<int32_t, int32_t> &ids)
        : m_db(db), m_events(events), m_uncertain(uncertain), m_rows(known), m_ids(ids)
    {
    }

    // Stores the events from `from` up to `to` (not included); true when committed.
    bool Store(size_t from, size_t to, StoreOutcome &outcome)
    {
        const std::vector<TicketEvent> run(m_events.begin() + qsizetype(from),
                                           m_events.begin() + qsizetype(to));
        std::unordered_map<int32_t, int32_t> got;
        if (!StoreTicketEvents(m_db, run, m_uncertain > from ? m_uncertain - from : 0, m_rows, got,
                               outcome))
            return false;
        m_written += outcome.written;
        m_already += outcome.already;
        for (const auto &[placeholder, id] : got) {
            m_rows[placeholder] = id;
            m_ids[placeholder] = id;
        }
        return true;
    }

    int Written() const { return m_written; }
    int Already() const { return m_already; }

private:
    Database &m_db;
    const std::vector<TicketEvent> &m_events;
    size_t m_uncertain;
    std::unordered_map<int32_t, int32_t> m_rows; // placeholder -> row ID, known and stored here
    std::unordered_map<int32_t, int32_t> &m_ids;
    int m_written = 0;
    int m_already = 0;
};

enum class Found : std::uint8_t {
    Refused, // the event at `next` is refused stored alone: `tried` says why
    Stored,  // what was refused stored after all, up to `next` (folded with what it followed)
    Failed,  // a store failed for the moment: `tried` says why
};

// The run from `next` to `to` is refused for good as things stand (`tried`). Its front half
// is stored: committed, the refusal lies in the back half; refused, in the front half; until
// one event is left, which is refused only when it is refused stored alone. `next` moves
// past what was stored.
Found FindRefused(Runs &runs, size_t &next, size_t to, StoreOutcome &tried)
{
    bool exact = true; // the run from `next` to `to` was itself refused since the last commit
    while (to - next > 1 || !exact) {
        const size_t half = next + std::max<size_t>((to - next) / 2, 1);
        StoreOutcome part;
        if (runs.Store(next, half, part)) {
            next = half;
            exact = false;
            if (next == to)
                return Found::Stored;
            continue;
        }
        tried = part;
        if (!part.refused)
            return Found::Failed;
        to = half;
        exact = true;
    }
    return Found::Refused;
}

} // namespace

bool OfRefusedTicket(const TicketEvent &e, const RefusedTickets &tickets)
{
    switch (e.kind) {
    case Kind::Announced:
    case Kind::Finish:
    case Kind::Waiting:
    case Kind::Place:
        return e.ticket < 0 && tickets.count(e.ticket) != 0;
    default:
        return false;
    }
}

size_t StoreSettingAside(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
                         const std::unordered_map<int32_t, int32_t> &known,
                         std::unordered_map<int32_t, int32_t> &ids, RefusedTickets &tickets,
                         std::vector<RefusedEvent> &refused, StoreOutcome &outcome)
{
    Runs runs(db, events, uncertain, known, ids);
    StoreOutcome failed; // the store that failed for the moment, when one did
    size_t next = 0;     // the events before it are stored or set aside
    while (next < events.size() && failed.reason.isEmpty()) {
        if (OfRefusedTicket(events[next], tickets)) {
            refused.push_back({next, {}});
            ++next;
            continue;
        }
        // A run up to the next event of a refused ticket.
        size_t end = next + 1;
        while (end < events.size() && !OfRefusedTicket(events[end], tickets))
            ++end;
        StoreOutcome tried;
        if (runs.Store(next, end, tried)) {
            next = end;
            continue;
        }
        if (!tried.refused) {
            failed = tried;
            break;
        }
        if (FindRefused(runs, next, end, tried) == Found::Refused) {
            if (events[next].kind == Kind::Renew) {
                // Set aside, the day's archive would leave its day in rData for the next
                // start to serve again: the renew waits, and the hall says why.
                failed = tried;
                failed.reason = "the database refuses the day's archive, the renew and the work "
                                "after it wait: " +
                                tried.reason;
                break;
            }
            // Refused alone, after everything before it was stored.
            refused.push_back({next, tried.reason});
            const TicketEvent &e = events[next];
            if (e.kind == Kind::AddTicket && e.ticket < 0)
                tickets.insert(e.ticket);
            ++next;
        } else if (!tried.refused) {
            failed = tried;
        }
    }
    if (failed.reason.isEmpty() && next < events.size())
        failed.reason = "the work was not stored";
    outcome = failed;
    outcome.written = runs.Written();
    outcome.already = runs.Already();
    return next;
}

QByteArray DescribeTicketEvent(const TicketEvent &e)
{
    QByteArray what = TicketRoutine(e.kind);
    switch (e.kind) {
    case Kind::AddTicket:
        what += " of ticket " + QByteArray::number(e.ticketNo) + " of service " +
                QByteArray::number(e.serviceId);
        break;
    case Kind::CounterTicket:
    case Kind::DisplayText:
    case Kind::UnitStatus:
        what += " of display " + QByteArray::number(e.display);
        break;
    default:
        what += " of ticket row " + QByteArray::number(e.ticket);
        break;
    }
    return what + " at " + e.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
}

} // namespace hall
