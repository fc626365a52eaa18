// The spill files of pending ticket work: the work an earlier stop could keep in neither the
// database nor the journal comes back at the next start, and its file is marked done once
// that work is stored.
#include "engine/journal/pendingwork.h"

#include "engine/shared/logwriter.h"

#include <QFile>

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
    // own placeholders go below every one the journal's events carry.
    std::map<Work, int32_t> held; // -> the event's ticket (a new row's placeholder)
    for (const TicketEvent &e : events) {
        if (e.kind == Kind::AddTicket)
            m_lastPlaceholder = std::min(m_lastPlaceholder, e.ticket);
        if (e.workKey != 0)
            held[{e.workKey, e.workSeq}] = e.ticket;
    }
    bool took = false;
    for (const QString &file : spills) {
        const WorkJournal spill(file);
        JournalFound found;
        const std::vector<TicketEvent> read = spill.Load(&found);
        if (found.unusable)
            continue;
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

} // namespace hall
