// The spill files of pending ticket work: at a stop, the work that neither the database nor
// the journal keeps goes to the first place that takes it; it comes back at the next start,
// and its file is marked done once that work is stored.
#include "engine/journal/pendingwork.h"

#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <map>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

} // namespace

bool PendingWork::TakeSpills(const QStringList &spills, std::vector<TicketEvent> &events)
{
    using Work = std::pair<int64_t, int32_t>; // work key, number
    // The journal's events as they are; a spill's copies of them are passed over, and its
    // own new tickets' placeholders go below every one that any event names: an event whose
    // new row is elsewhere (stored, or set aside) must not name a new ticket of this run.
    std::map<Work, int32_t> held; // -> the event's ticket (a new row's placeholder)
    for (const TicketEvent &e : events) {
        m_lastPlaceholder = std::min(m_lastPlaceholder, e.ticket);
        if (e.workKey != 0)
            held[{e.workKey, e.workSeq}] = e.ticket;
    }
    std::vector<std::pair<QString, std::vector<TicketEvent>>> files;
    for (const QString &file : spills) {
        JournalFound found;
        std::vector<TicketEvent> read = WorkJournal(file).Load(&found);
        if (found.unusable)
            continue;
        for (const TicketEvent &e : read)
            m_lastPlaceholder = std::min(m_lastPlaceholder, e.ticket);
        files.emplace_back(file, std::move(read));
    }
    bool took = false;
    for (const auto &[file, read] : files) {
        m_spills << file;
        std::unordered_map<int32_t, int32_t> renamed; // the file's placeholder -> ours
        std::vector<TicketEvent> taken;
        qsizetype tickets = 0;
        for (TicketEvent e : read) {
            const auto copy = e.workKey != 0 ? held.find({e.workKey, e.workSeq}) : held.end();
            if (e.kind == Kind::AddTicket && e.ticket < 0)
                renamed[e.ticket] = copy != held.end() ? copy->second : NewPlaceholder();
            if (copy != held.end())
                continue;
            if (const auto r = renamed.find(e.ticket); e.ticket < 0 && r != renamed.end())
                e.ticket = r->second;
            if (e.workKey != 0)
                held[{e.workKey, e.workSeq}] = e.ticket;
            tickets += e.kind == Kind::AddTicket ? 1 : 0;
            taken.push_back(std::move(e));
        }
        AddLog("Pending work: " + QByteArray::number(qsizetype(taken.size())) + " ticket events (" +
                   QByteArray::number(tickets) + " new tickets) taken from " +
                   QFile::encodeName(file) +
                   (read.size() > taken.size()
                        ? ", " + QByteArray::number(qsizetype(read.size() - taken.size())) +
                              " more held by the journal already"
                        : QByteArray()),
               LogStyle::Information);
        if (taken.empty())
            continue;
        took = true;
        // In the order they happened: each file's own order kept, interleaved by time.
        std::vector<TicketEvent> merged;
        merged.reserve(events.size() + taken.size());
        std::merge(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()),
                   std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()),
                   std::back_inserter(merged),
                   [](const TicketEvent &a, const TicketEvent &b) { return a.when < b.when; });
        events.swap(merged);
    }
    return took;
}

void PendingWork::SpillsStored()
{
    for (const QString &file : std::as_const(m_spills)) {
        QString done;
        QByteArray error;
        if (WorkJournal(file).MoveAside(QStringLiteral(".done"), done, error))
            AddLog("Pending work: the work of " + QFile::encodeName(file) +
                       " is stored; the file is kept as " + QFile::encodeName(done),
                   LogStyle::Information);
        else
            AddLog("Pending work: the work of " + QFile::encodeName(file) +
                       " is stored, but the file cannot be renamed as done: " + error,
                   LogStyle::Warning);
    }
    m_spills.clear();
}

int PendingWork::Stop(const QStringList &asides, QString *keptIn, QDeadlineTimer end)
{
    if (keptIn)
        keptIn->clear();
    // The writer's last work is the database's one more try.
    const bool hadWriter = HasWriter();
    StopWriter(end);
    // A move the writer's end started, or one under way, ends before the log closes.
    StopMove(end);
    if (!Waiting() || !m_journalFailing)
        return 0;
    // What the journal lacks: without the writer one more try at the database, then at the
    // journal.
    std::vector<std::pair<int32_t, int32_t>> written;
    QByteArray error;
    if (!hadWriter)
        Flush(written);
    if (InMemoryOnly() && m_journal && m_journal->Rewrite(JournalWork(), error)) {
        m_journalRecords = m_heldAside.size() + m_waiting.size();
        m_journalFailing = false;
        m_journalRefused = false;
        AddLog("Pending work journal written again: " +
                   QByteArray::number(qsizetype(m_waiting.size())) + " records",
               LogStyle::Information);
    }
    if (!InMemoryOnly())
        return 0;
    const int count = Count();
    const qsizetype tickets = std::count_if(m_waiting.begin(), m_waiting.end(), [](const auto &e) {
        return e.kind == Kind::AddTicket && e.ticket < 0;
    });
    // Each place in turn until one takes the whole work; a start reads every one of them,
    // and the work keys pass over what a place that failed half way holds.
    QString kept;
    QByteArray refused; // the places that did not take it, with the reason
    for (const QString &aside : asides) {
        error.clear();
        if (!QDir().mkpath(QFileInfo(aside).absolutePath()))
            error = "its folder cannot be made";
        else if (WorkJournal(aside).Append(m_waiting, error))
            kept = aside;
        else if (error.isEmpty())
            error = "it cannot be written";
        if (!kept.isEmpty())
            break;
        refused += (refused.isEmpty() ? "" : "; ") + QFile::encodeName(aside) + ": " + error;
    }
    AddLog("Pending work: " + QByteArray::number(count) + " ticket events (" +
               QByteArray::number(tickets) +
               " new tickets) could be kept neither in the database nor in the journal; " +
               (!kept.isEmpty() ? "written to " + QFile::encodeName(kept) +
                                      (refused.isEmpty() ? QByteArray() : " (" + refused + ")")
                                : "lost, as no place takes them (" +
                                      (refused.isEmpty() ? QByteArray("none") : refused) + ")"),
           LogStyle::Error);
    if (keptIn)
        *keptIn = kept;
    m_waiting.clear();
    ResetAges();
    m_uncertain = 0;
    m_journalFailing = false;
    m_toldInMemory = false;
    Changed();
    return count;
}

} // namespace hall
