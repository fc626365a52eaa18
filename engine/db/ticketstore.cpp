// The store of ticket events: one work that applies a run of journalled events, the
// work keys telling what the database holds already.
#include "engine/db/ticketstore.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/lastinfo.h"
#include "engine/db/queueplaces.h"
#include "engine/db/ticketprocs.h"
#include "engine/shared/logwriter.h"

#include <QSqlQuery>

#include <algorithm>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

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
    }
    return "PendingWork";
}

// Stores the highest number of each work key of `events`, in the events' own work.
void WriteApplied(DbWork &work, const std::vector<TicketEvent> &events, const Applied &applied)
{
    Applied highest;
    for (const TicketEvent &e : events)
        if (e.workKey != 0)
            highest[e.workKey] = std::max(highest[e.workKey], e.workSeq);
    for (const auto &[key, seq] : highest) {
        const auto found = applied.find(key);
        if (found != applied.end() && found->second >= seq)
            continue;
        work.Exec(QStringLiteral(R"(INSERT INTO "AppliedWork" ("WorkKey", "WorkSeq") VALUES (?, ?)
                                    ON CONFLICT ("WorkKey") DO UPDATE
                                    SET "WorkSeq" = excluded."WorkSeq")"),
                  {qlonglong(key), seq});
    }
}

// "; held by session 4242 (idle in transaction for 12 s, from 10.1.2.3)": the session that
// holds the ticket store's lock, as the server sees it; empty when none or not readable.
QByteArray LockHolder(Database &db)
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

} // namespace

bool ReadApplied(DbWork &work, const std::vector<TicketEvent> &events, Applied &applied)
{
    applied.clear();
    for (const TicketEvent &e : events) {
        if (e.workKey == 0 || applied.count(e.workKey) != 0)
            continue;
        if (!work.Exec(QStringLiteral(R"(SELECT "WorkSeq" FROM "AppliedWork" WHERE "WorkKey" = ?)"),
                       {qlonglong(e.workKey)}))
            return false;
        applied[e.workKey] = work.Query().next() ? ValueInt(work.Query().value(0), 0) : 0;
    }
    return true;
}

bool IsApplied(const TicketEvent &e, const Applied &applied)
{
    if (e.workKey == 0)
        return false;
    const auto found = applied.find(e.workKey);
    return found != applied.end() && e.workSeq <= found->second;
}

int32_t StoredRow(DbWork &work, const TicketEvent &e, std::unordered_set<int32_t> &taken)
{
    std::vector<int32_t> ids;
    if (!FindTicketRows(work, e.when, e.ticketNo, int16_t(e.serviceId), e.text, e.flags,
                        e.emergency, ids))
        return -1;
    for (const int32_t id : ids)
        if (taken.insert(id).second)
            return id;
    return 0;
}

bool StoreTicketEvents(Database &db, const std::vector<TicketEvent> &events, size_t uncertain,
                       const std::unordered_map<int32_t, int32_t> &known,
                       std::unordered_map<int32_t, int32_t> &ids, StoreOutcome &outcome)
{
    outcome = StoreOutcome();
    DbWork work(db, "PendingWork");
    work.Quiet();
    // One store at a time on a server: the session of a program killed (or a connection
    // cut off) during its commit may still be committing it. Until its transaction ends,
    // its rows and work numbers are not seen here, and they would be stored a second time.
    bool lockTimedOut = false;
    if (db.Dialect() == SqlDialect::Postgresql &&
        !work.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"),
                   {qlonglong(kTicketStoreLock)}))
        lockTimedOut = work.GaveUp() == GiveUp::LockTimeout;
    // The row ID an event names: its own, or the one its placeholder got; 0 for none.
    const auto rowOf = [&](int32_t ticket) -> int32_t {
        if (ticket >= 0)
            return ticket;
        const auto found = ids.find(ticket);
        if (found != ids.end())
            return found->second;
        const auto stored = known.find(ticket);
        return stored != known.end() ? stored->second : 0;
    };
    Applied applied;
    std::unordered_set<int32_t> taken; // rows of new tickets found or added here
    ReadApplied(work, events, applied);
    for (size_t i = 0; i < events.size() && work.Ok(); ++i) {
        const TicketEvent &e = events[i];
        if (IsApplied(e, applied)) {
            ++outcome.already;
            // Stored by an earlier write: only a new row's ID is wanted from it.
            if (e.kind == Kind::AddTicket && e.ticket < 0) {
                const int32_t id = StoredRow(work, e, taken);
                if (id > 0)
                    ids[e.ticket] = id;
            }
            continue;
        }
        ++outcome.written;
        int changed = 1;
        int32_t row = 0;
        switch (e.kind) {
        case Kind::AddTicket: {
            // A commit cut off, or a journal of an earlier layout, may have stored it.
            int32_t id = i < uncertain ? StoredRow(work, e, taken) : 0;
            if (id == 0) {
                id = InsertTicketRow(work, e.when, e.ticketNo, int16_t(e.serviceId),
                                     int16_t(e.counterId), e.text, e.flags, e.emergency, e.mark);
                taken.insert(id);
            }
            if (id > 0 && e.ticket < 0)
                ids[e.ticket] = id;
            break;
        }
        case Kind::Announced:
        case Kind::Finish:
        case Kind::Waiting:
        case Kind::Place:
            row = rowOf(e.ticket);
            if (row == 0) {
                // Its row was never added (a ticket of no row): nothing to update.
                changed = 1;
            } else if (e.kind == Kind::Announced) {
                changed = MarkTicketAnnounced(work, e.when, row, int16_t(e.counterId), e.value);
            } else if (e.kind == Kind::Finish) {
                changed = MarkTicketFinished(work, e.when, row, e.value);
            } else if (e.kind == Kind::Waiting) {
                changed = MarkTicketWaiting(work, row, {e.passes, e.queueId, e.order});
            } else {
                changed = MarkTicketPlace(work, row, e.order, e.queueId);
            }
            break;
        case Kind::CounterTicket:
            row = rowOf(e.ticket);
            changed = WriteLastInfo(work, e.display, row > 0 ? QByteArray::number(row) : "0");
            break;
        case Kind::DisplayText:
            changed = WriteLastInfo(work, e.display, e.text);
            break;
        }
        // A row that is not there is the event's own fault, not the database's: it is
        // logged and passed over, so it never holds up the work behind it.
        if (changed == 0)
            AddLog(QByteArray(RoutineOf(e.kind)) +
                       (e.kind == Kind::CounterTicket || e.kind == Kind::DisplayText
                            ? ": no Display row " + QByteArray::number(e.display)
                            : ": no ticket row " + QByteArray::number(row)),
                   LogStyle::Error);
    }
    if (work.Ok())
        WriteApplied(work, events, applied);
    if (work.Commit())
        return true;
    outcome.reason = work.FailureText();
    if (outcome.reason.isEmpty())
        outcome.reason = "the work was not stored";
    if (lockTimedOut)
        outcome.reason += LockHolder(db);
    outcome.cutOff = work.CommitCutOff();
    outcome.lost = work.ConnectionLostBeforeCommit();
    return false;
}

} // namespace hall
