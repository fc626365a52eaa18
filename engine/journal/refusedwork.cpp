// The ticket work the database refuses for good: the event found and set aside, the rest
// stored in order.
#include "engine/journal/refusedwork.h"

#include "engine/db/database.h"
#include "engine/db/outagelog.h"
#include "engine/db/schema.h"

#include <algorithm>
#include <unordered_set>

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

// A renew (or its wrong clock), a reset's clear or a start's move of an earlier day: never
// set aside.
bool DaysWork(Kind kind)
{
    return kind == Kind::Renew || kind == Kind::ClearTickets || kind == Kind::EarlierDay ||
           kind == Kind::WrongClock;
}

// Work that waits when the database refuses it, never set aside: a day's, and a number
// offered to a kiosk, which a start holds only from the table and the journal (set aside, it
// would be given to the next customer).
bool NeverSetAside(Kind kind)
{
    return DaysWork(kind) || kind == Kind::Offer;
}

// An event as a watch remembers it among the witnesses it found refused alike.
RefusalWatch::Witness WitnessKey(const TicketEvent &e)
{
    return {e.workKey, e.workSeq, int(e.kind), e.ticket, e.display};
}

// Both refused alike: the same code, and the same rule or words once their words with a digit
// or hex and their quoted parts are masked (a trigger's words may name the row it refuses, or
// carry a fresh value).
bool Alike(const StoreOutcome &a, const StoreOutcome &b)
{
    return a.refused && b.refused && a.code == b.code &&
           OutageReasonKey(a.rule) == OutageReasonKey(b.rule);
}

// What a rule that refuses every event of `kind` refuses, as the log and the status bar say.
QByteArray RefusedWork(Kind kind)
{
    switch (kind) {
    case Kind::AddTicket:
        return "every new ticket";
    case Kind::Announced:
        return "the calls";
    case Kind::Finish:
        return "the finishes";
    case Kind::Waiting:
        return "the passes";
    case Kind::Place:
        return "the tickets' places";
    case Kind::CounterTicket:
    case Kind::DisplayText:
        return "the displays' LastInfo";
    case Kind::UnitStatus:
        return "the units' status";
    default:
        return "every " + QByteArray(TicketRoutine(kind));
    }
}

// The ticket (or display) `e` is of, as far as its kind goes: the placeholder or row, or the
// display. 0 when its row is not known.
int64_t TicketOf(const Runs &runs, const TicketEvent &e)
{
    switch (e.kind) {
    case Kind::AddTicket:
        return e.ticket;
    case Kind::CounterTicket:
    case Kind::DisplayText:
    case Kind::UnitStatus:
    case Kind::Offer:
        return e.display;
    default:
        return runs.RowOf(e);
    }
}

// The events of `events` after `at`, before the next day's work, of other tickets (or
// displays) than `at`'s and of its kind, whose row is known, one a ticket: what a table that
// refuses every ticket would refuse too. Those of `at`'s own service come first (a rule on
// one service refuses them, not the others'); of each, those `watch` tried at an earlier try
// come after the others, so each try takes new ones first and a rule that changed is met
// anew. A renew or a
// reset's clear ends the look: a ticket of the next day (its number given again) tells
// nothing of this one's.
std::vector<size_t> Witnesses(const Runs &runs, const std::vector<TicketEvent> &events, size_t at,
                              const RefusalWatch *watch)
{
    const TicketEvent &refused = events[at];
    const int64_t own = TicketOf(runs, refused);
    std::unordered_set<int64_t> tickets;
    // Of its service fresh, then tried before; then of others the same.
    std::vector<size_t> found[4];
    for (size_t i = at + 1; i < events.size(); ++i) {
        const TicketEvent &e = events[i];
        if (e.kind == Kind::Renew || e.kind == Kind::ClearTickets)
            break;
        const int64_t ticket = TicketOf(runs, e);
        if (e.kind != refused.kind || ticket == 0 || ticket == own ||
            !tickets.insert(ticket).second)
            continue;
        const bool seen = watch != nullptr && watch->tried.count(WitnessKey(e)) != 0;
        const bool ofItsService = e.serviceId == refused.serviceId;
        found[(ofItsService ? 0 : 2) + (seen ? 1 : 0)].push_back(i);
    }
    std::vector<size_t> witnesses;
    for (const std::vector<size_t> &part : found)
        witnesses.insert(witnesses.end(), part.begin(), part.end());
    return witnesses;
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

// What becomes of event `at`, refused twice alone (`tried`), told by other tickets' events
// behind it, each tried alone and rolled back, at most kWitnesses whatever their refusal
// (`watch` keeps them for the next try): set aside when one is taken (the data's), or when
// the refusal is the data's for certain; when every one tried is refused, with whatever
// words, the store waits as a rule holds it: saying so (the table refuses every ticket) once
// two or more were refused alike, silently otherwise (one refused neighbour may be a rule on
// a few tickets in a row: the next try meets others); the store waits when a try failed for
// the moment (`other`); with `watch`, when none waits behind it yet and it has waited less
// than kRuleLookWait, the store waits for one.
enum class Verdict : std::uint8_t { SetAside, TableRefuses, Held, Moment, Look };
Verdict Judge(Runs &runs, const std::vector<TicketEvent> &events, size_t at,
              const StoreOutcome &tried, RefusalWatch *watch, StoreOutcome &other)
{
    if (tried.certain)
        return Verdict::SetAside;
    const std::vector<size_t> witnesses = Witnesses(runs, events, at, watch);
    size_t refused = 0;
    size_t alike = 0;
    for (size_t i = 0; i < witnesses.size() && refused < kWitnesses; ++i) {
        StoreOutcome witness;
        if (runs.Takes(witnesses[i], witness))
            return Verdict::SetAside;
        if (!witness.refused) {
            other = witness;
            return Verdict::Moment;
        }
        ++refused;
        alike += Alike(tried, witness) ? 1 : 0;
        if (watch != nullptr)
            watch->tried.insert(WitnessKey(events[witnesses[i]]));
    }
    if (refused > 0)
        return alike == refused && alike >= 2 ? Verdict::TableRefuses : Verdict::Held;
    if (watch == nullptr)
        return Verdict::SetAside;
    const TicketEvent &e = events[at];
    if (watch->workKey != e.workKey || watch->workSeq != e.workSeq || watch->kind != e.kind) {
        watch->workKey = e.workKey;
        watch->workSeq = e.workSeq;
        watch->kind = e.kind;
        watch->until = QDeadlineTimer(kRuleLookWait);
        return Verdict::Look;
    }
    return watch->until.hasExpired() ? Verdict::SetAside : Verdict::Look;
}

// The store's failure when event `e`, refused twice alone (`tried`), waits: a day's work,
// which set aside would leave its day in rData for the next start to serve again, or any
// event by `verdict`. False when it does not wait (set aside).
bool Waits(const TicketEvent &e, const StoreOutcome &tried, Verdict verdict,
           const StoreOutcome &other, StoreOutcome &failed)
{
    if (NeverSetAside(e.kind)) {
        failed = tried;
        failed.heldByRule = true;
        QByteArray what = "the database refuses " + QByteArray(TicketRoutine(e.kind)) +
                          ", it and the work after it wait: ";
        if (e.kind == Kind::Renew)
            what = "the database refuses the day's archive, the renew and the work after it wait: ";
        else if (e.kind == Kind::Offer)
            what = "the database refuses the number offered to unit " +
                   QByteArray::number(e.display) + ", it and the work after it wait: ";
        failed.reason = what + tried.reason;
        return true;
    }
    switch (verdict) {
    case Verdict::SetAside:
        return false;
    case Verdict::Moment:
        failed = other;
        return true;
    case Verdict::TableRefuses:
        failed = tried;
        failed.refused = false;
        failed.refusingRule = tried.rule;
        failed.heldByRule = true;
        failed.reason = "the database refuses " + RefusedWork(e.kind) + ": " + failed.refusingRule;
        return true;
    case Verdict::Held:
        // Not an outage, told to nobody: tried again at a rule's spacing.
        failed = tried;
        failed.refused = false;
        failed.looking = true;
        failed.heldByRule = true;
        return true;
    case Verdict::Look:
        failed = tried;
        failed.refused = false;
        failed.looking = true;
        return true;
    }
    return false;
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
        if (tried.refused && FindRefused(runs, next, end, tried) != Found::Refused) {
            if (!tried.refused)
                failed = tried;
            continue;
        }
        // Refused alone, after everything before it was stored.
        const TicketEvent &e = events[next];
        if (tried.refused && StoredOnSecondTry(db, runs, e, next, tried)) {
            ++next;
            continue;
        }
        if (!tried.refused) {
            failed = tried;
            break;
        }
        StoreOutcome other;
        const Verdict verdict = NeverSetAside(e.kind)
                                    ? Verdict::SetAside
                                    : Judge(runs, events, next, tried, watch, other);
        if (Waits(e, tried, verdict, other, failed))
            break;
        refused.push_back({next, tried.reason});
        if (e.kind == Kind::AddTicket && e.ticket < 0)
            tickets.insert(e.ticket);
        ++next;
    }
    // The witnesses tried are forgotten once no rule holds the work.
    if (watch != nullptr && failed.refusingRule.isEmpty() && !(failed.looking && failed.heldByRule))
        watch->tried.clear();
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
    case Kind::Offer:
        what += " of display " + QByteArray::number(e.display);
        break;
    default:
        what += " of ticket row " + QByteArray::number(e.ticket);
        break;
    }
    return what + " at " + e.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
}

} // namespace hall
