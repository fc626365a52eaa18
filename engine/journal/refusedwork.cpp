// The ticket work the database refuses for good: the event found and set aside, the rest
// stored in order.
#include "engine/journal/refusedwork.h"

#include "engine/db/database.h"
#include "engine/db/schema.h"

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

    // Whether the database would take event `i` alone now: tried and rolled back.
    bool Takes(size_t i, StoreOutcome &outcome)
    {
        std::unordered_map<int32_t, int32_t> got;
        return StoreTicketEvents(m_db, {m_events[i]}, 0, m_rows, got, outcome, true);
    }

    // The row ID event `e` names (0: none known).
    int32_t RowOf(const TicketEvent &e) const
    {
        if (e.ticket >= 0)
            return e.ticket;
        const auto found = m_rows.find(e.ticket);
        return found != m_rows.end() ? found->second : 0;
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

// The same rule refused both: the driver's code and the rule's name.
bool SameRefusal(const StoreOutcome &a, const StoreOutcome &b)
{
    return a.refused && b.refused && a.byRule && b.byRule && a.code == b.code && a.rule == b.rule;
}

// An event of `events` after `at`, before the next day's work, of another ticket (or display)
// than `at`'s and of its kind, whose row is known: what a rule that refuses every ticket
// would refuse too. events.size() when none waits.
size_t Witness(const Runs &runs, const std::vector<TicketEvent> &events, size_t at)
{
    const TicketEvent &refused = events[at];
    for (size_t i = at + 1; i < events.size(); ++i) {
        const TicketEvent &e = events[i];
        if (e.kind == Kind::Renew || e.kind == Kind::ClearTickets)
            break;
        if (e.kind != refused.kind)
            continue;
        switch (e.kind) {
        case Kind::AddTicket:
            if (e.ticket != refused.ticket)
                return i;
            break;
        case Kind::CounterTicket:
        case Kind::DisplayText:
        case Kind::UnitStatus:
            if (e.display != refused.display)
                return i;
            break;
        default:
            if (runs.RowOf(e) != 0 && runs.RowOf(e) != runs.RowOf(refused))
                return i;
            break;
        }
    }
    return events.size();
}

// Event `at`, refused stored alone (`tried`), tried alone once more: a passing cause (rData's
// numbering behind its rows, after rows were copied in with their IDs) is not the data's.
bool StoredOnSecondTry(Database &db, Runs &runs, const TicketEvent &e, size_t at,
                       StoreOutcome &tried)
{
    // PostgreSQL's identity does not follow rows written with their IDs; SQLite's does.
    if (e.kind == Kind::AddTicket && db.Dialect() == SqlDialect::Postgresql &&
        tried.code == "23505")
        SyncIdentity(db, "rData");
    StoreOutcome again;
    if (runs.Store(at, at + 1, again))
        return true;
    tried = again;
    return false;
}

// What becomes of event `at`, refused by a rule twice alone (`tried`): set aside, unless the
// same rule refuses another ticket's event behind it (the table refuses every ticket: the
// store waits and says so), that event's try failed for the moment (`other`: the store waits)
// or, with `watch`, none waits behind it yet and it has waited less than kRuleLookWait (the
// store waits for one).
enum class Verdict : std::uint8_t { SetAside, TableRefuses, Moment, Look };
Verdict JudgeRuleRefusal(Runs &runs, const std::vector<TicketEvent> &events, size_t at,
                         const StoreOutcome &tried, RefusalWatch *watch, StoreOutcome &other)
{
    if (!tried.byRule)
        return Verdict::SetAside;
    const size_t witness = Witness(runs, events, at);
    if (witness < events.size()) {
        if (runs.Takes(witness, other))
            return Verdict::SetAside;
        if (!other.refused)
            return Verdict::Moment;
        return SameRefusal(tried, other) ? Verdict::TableRefuses : Verdict::SetAside;
    }
    if (watch == nullptr)
        return Verdict::SetAside;
    const TicketEvent &e = events[at];
    if (watch->workKey != e.workKey || watch->workSeq != e.workSeq || watch->kind != e.kind) {
        *watch = {e.workKey, e.workSeq, e.kind, QDeadlineTimer(kRuleLookWait)};
        return Verdict::Look;
    }
    return watch->until.hasExpired() ? Verdict::SetAside : Verdict::Look;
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
                         std::vector<RefusedEvent> &refused, StoreOutcome &outcome,
                         RefusalWatch *watch)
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
        const Found found = FindRefused(runs, next, end, tried);
        if (found != Found::Refused) {
            if (!tried.refused)
                failed = tried;
            continue;
        }
        // Refused alone, after everything before it was stored.
        const TicketEvent &e = events[next];
        if (StoredOnSecondTry(db, runs, e, next, tried)) {
            ++next;
            continue;
        }
        if (!tried.refused) {
            failed = tried;
            break;
        }
        if (e.kind == Kind::Renew || e.kind == Kind::ClearTickets || e.kind == Kind::EarlierDay) {
            // Set aside, the day's archive (or a reset's clear, a start's move of an earlier
            // day) would leave its day in rData for the next start to serve again: it waits,
            // and the hall says why.
            failed = tried;
            failed.heldByRule = true;
            failed.reason = (e.kind == Kind::Renew
                                 ? QByteArray("the database refuses the day's archive, the renew "
                                              "and the work after it wait: ")
                                 : "the database refuses " + QByteArray(TicketRoutine(e.kind)) +
                                       ", it and the work after it wait: ") +
                            tried.reason;
            break;
        }
        StoreOutcome other;
        const Verdict verdict = JudgeRuleRefusal(runs, events, next, tried, watch, other);
        if (verdict == Verdict::Moment) {
            failed = other;
            break;
        }
        if (verdict == Verdict::TableRefuses) {
            failed = tried;
            failed.refused = false;
            failed.refusingRule = tried.rule;
            failed.heldByRule = true;
            failed.reason = "the database refuses every new ticket: " + failed.refusingRule;
            break;
        }
        if (verdict == Verdict::Look) {
            failed = tried;
            failed.refused = false;
            failed.looking = true;
            break;
        }
        refused.push_back({next, tried.reason});
        if (e.kind == Kind::AddTicket && e.ticket < 0)
            tickets.insert(e.ticket);
        ++next;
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
