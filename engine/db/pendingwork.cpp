// The ticket work waiting for the database: batches, the writer, the journal.
#include "engine/db/pendingwork.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/lastinfo.h"
#include "engine/db/queueplaces.h"
#include "engine/db/ticketprocs.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace

PendingWork::PendingWork(Database &db) : m_db(db) {}

bool PendingWork::UseJournal(const QString &path)
{
    m_journal = std::make_unique<WorkJournal>(path);
    JournalFound found;
    std::vector<TicketEvent> events = m_journal->Load(&found);
    // Something of its name that is no journal (logged): the work of an outage waits in
    // memory only, as the first append that fails says.
    if (found.unusable)
        return true;
    const QByteArray name = QFile::encodeName(path);
    QByteArray error;
    // A damaged journal is kept for a look before it is written anew; one that cannot be
    // kept aside stays as it is (its whole records are read all the same).
    bool rewrite = found.torn > 0;
    if (found.damaged > 0) {
        QString aside;
        const bool kept = m_journal->KeepAside(aside, error);
        AddLog("Pending work journal " + name +
                   (kept ? " is damaged; kept as " + QFile::encodeName(aside)
                         : " is damaged and cannot be kept aside: " + error),
               kept ? LogStyle::Warning : LogStyle::Error);
        rewrite = kept;
    }
    if (events.empty()) {
        // Nothing waits; a header or record torn by a crash, or damage kept aside, goes.
        if (rewrite && !m_journal->Clear(error))
            AddLog("Pending work journal " + name + " cannot be emptied: " + error,
                   LogStyle::Error);
        return true;
    }
    for (const TicketEvent &event : events)
        if (event.kind == Kind::AddTicket)
            m_lastPlaceholder = std::min(m_lastPlaceholder, event.ticket);
    AddLog("Pending work journal: " + QByteArray::number(qsizetype(events.size())) +
               " records of the last run wait for the database",
           LogStyle::Information);
    // The last run may have stored them and stopped before the journal was emptied.
    m_uncertain = m_waiting.size() + events.size();
    m_waiting.insert(m_waiting.begin(), events.begin(), events.end());
    std::vector<std::pair<int32_t, int32_t>> written;
    if (Flush(written))
        return true;
    // Written anew, so a torn last record or damage is not followed by the next appends.
    // On failure the file is as it was, with every record read, so appends go on after it
    // (the reader passes over a torn record that whole ones follow).
    const bool lacking = m_waiting.size() != events.size();
    if ((rewrite || lacking) && !m_journal->Rewrite(m_waiting, error)) {
        AddLog("Pending work journal " + name + " cannot be written anew: " + error,
               LogStyle::Warning);
        m_journalFailing = lacking;
    }
    Changed();
    return false;
}

void PendingWork::Add(TicketEvent event)
{
    if (m_depth == 0) {
        // An event outside any batch is a batch of its own.
        Begin();
        m_batch.push_back(std::move(event));
        std::vector<std::pair<int32_t, int32_t>> written;
        End(written);
        return;
    }
    m_batch.push_back(std::move(event));
}

bool PendingWork::End(std::vector<std::pair<int32_t, int32_t>> &written)
{
    if (m_depth == 0)
        return false;
    if (--m_depth > 0)
        return true;
    std::vector<TicketEvent> batch;
    batch.swap(m_batch);
    if (batch.empty() && m_waiting.empty())
        return true;
    return Write(std::move(batch), written);
}

bool PendingWork::Flush(std::vector<std::pair<int32_t, int32_t>> &written)
{
    if (m_waiting.empty())
        return true;
    return Write({}, written);
}

int32_t PendingWork::WrittenId(int32_t placeholder) const
{
    const auto found = m_written.find(placeholder);
    return found == m_written.end() ? 0 : found->second;
}

bool PendingWork::Write(std::vector<TicketEvent> batch,
                        std::vector<std::pair<int32_t, int32_t>> &written)
{
    const bool wasWaiting = !m_waiting.empty();
    std::vector<TicketEvent> all = m_waiting;
    all.insert(all.end(), batch.begin(), batch.end());
    std::unordered_map<int32_t, int32_t> ids;
    QByteArray reason;
    if (!Store(all, ids, reason)) {
        // The first failure of an outage says why, unless the lost connection said so.
        if (!wasWaiting && !m_db.InOutage())
            AddLog("Database not storing: " + reason.simplified() +
                       "; ticket work waits until it can be written",
                   LogStyle::Error);
        Keep(std::move(batch));
        return false;
    }
    for (const TicketEvent &event : all) {
        if (event.kind != Kind::AddTicket || event.ticket >= 0)
            continue;
        const auto found = ids.find(event.ticket);
        if (found == ids.end())
            continue;
        m_written[event.ticket] = found->second;
        written.emplace_back(event.ticket, found->second);
    }
    if (!wasWaiting)
        return true;
    const qsizetype count = qsizetype(m_waiting.size());
    m_waiting.clear();
    m_uncertain = 0;
    QByteArray error;
    if (m_journal && !m_journal->Clear(error))
        // A start then finds the work again and looks for its rows before adding any.
        AddLog("Pending work journal " + QFile::encodeName(m_journal->Path()) +
                   " cannot be emptied: " + error,
               LogStyle::Error);
    m_journalFailing = false;
    AddLog("Database connection restored: " + QByteArray::number(count) +
               " pending records written",
           LogStyle::Information);
    Changed();
    return true;
}

bool PendingWork::Store(const std::vector<TicketEvent> &events,
                        std::unordered_map<int32_t, int32_t> &ids, QByteArray &reason)
{
    DbWork work(m_db, "PendingWork");
    work.Quiet();
    // The row ID an event names: its own, or the one its placeholder got; 0 for none.
    const auto rowOf = [&](int32_t ticket) -> int32_t {
        if (ticket >= 0)
            return ticket;
        const auto found = ids.find(ticket);
        return found != ids.end() ? found->second : WrittenId(ticket);
    };
    for (size_t i = 0; i < events.size() && work.Ok(); ++i) {
        const TicketEvent &e = events[i];
        int changed = 1;
        int32_t row = 0;
        switch (e.kind) {
        case Kind::AddTicket: {
            int32_t id = 0;
            if (i < m_uncertain)
                id = FindTicketRow(work, e.when, e.ticketNo, int16_t(e.serviceId),
                                   int16_t(e.counterId), e.flags);
            if (id == 0)
                id = InsertTicketRow(work, e.when, e.ticketNo, int16_t(e.serviceId),
                                     int16_t(e.counterId), e.text, e.flags, e.emergency, e.mark);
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
    if (work.Commit())
        return true;
    reason = work.FailureText();
    if (reason.isEmpty())
        reason = "the work was not stored";
    if (work.CommitCutOff())
        m_uncertain = events.size();
    return false;
}

void PendingWork::Keep(std::vector<TicketEvent> batch)
{
    const size_t before = m_waiting.size();
    m_waiting.insert(m_waiting.end(), batch.begin(), batch.end());
    if (m_journal) {
        QByteArray error;
        std::vector<TicketEvent> added(m_waiting.begin() + qsizetype(before), m_waiting.end());
        const bool ok = m_journalFailing ? m_journal->Rewrite(m_waiting, error)
                                         : m_journal->Append(added, error);
        if (!ok && !m_journalFailing)
            AddLog("Pending work journal " + QFile::encodeName(m_journal->Path()) +
                       " cannot be written: " + error + "; the waiting work is kept in memory only",
                   LogStyle::Error);
        else if (ok && m_journalFailing)
            AddLog("Pending work journal written again: " +
                       QByteArray::number(qsizetype(m_waiting.size())) + " records",
                   LogStyle::Information);
        m_journalFailing = !ok;
    }
    Changed();
}

int PendingWork::Stop(const QString &aside, bool *keptAside)
{
    if (keptAside)
        *keptAside = false;
    if (!Waiting())
        return 0;
    // One more try at the database, then at the journal (Keep writes it anew).
    std::vector<std::pair<int32_t, int32_t>> written;
    Flush(written);
    if (!InMemoryOnly())
        return 0;
    const int count = Count();
    const qsizetype tickets = std::count_if(m_waiting.begin(), m_waiting.end(), [](const auto &e) {
        return e.kind == Kind::AddTicket && e.ticket < 0;
    });
    QByteArray error;
    const bool kept = !aside.isEmpty() && QDir().mkpath(QFileInfo(aside).absolutePath()) &&
                      WorkJournal(aside).Append(m_waiting, error);
    if (aside.isEmpty() || (error.isEmpty() && !kept))
        error = "its folder cannot be made";
    AddLog("Pending work: " + QByteArray::number(count) + " ticket events (" +
               QByteArray::number(tickets) +
               " new tickets) could be kept neither in the database nor in the journal; " +
               (kept ? "written to " + QFile::encodeName(aside)
                     : "lost, as " + QFile::encodeName(aside) + " cannot be written: " + error),
           LogStyle::Error);
    if (keptAside)
        *keptAside = kept;
    m_waiting.clear();
    m_uncertain = 0;
    m_journalFailing = false;
    Changed();
    return count;
}

void PendingWork::Changed()
{
    if (m_changed)
        m_changed();
}

} // namespace hall
