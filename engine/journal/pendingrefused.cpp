// The ticket work the database refuses for good, set aside beside the journal.
#include "engine/journal/pendingwork.h"

#include "engine/db/database.h"
#include "engine/journal/refusedwork.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace hall {

namespace {

// The set-aside file's state is a few short lines (the marks' runs: setasideorder.cpp).
constexpr qint64 kSetAsideStateMost = 16384;

// An event that changes the row its ticket names (a call, a finish, a pass, a place).
bool ChangesARow(TicketEvent::Kind kind)
{
    using Kind = TicketEvent::Kind;
    return kind == Kind::Announced || kind == Kind::Finish || kind == Kind::Waiting ||
           kind == Kind::Place;
}

// "1 ticket event", "2 ticket events".
QByteArray TicketEvents(int count)
{
    return QByteArray::number(count) + (count == 1 ? " ticket event" : " ticket events");
}

} // namespace

QString PendingWork::RefusedPath() const
{
    const QString journal =
        m_journal
            ? m_journal->Path()
            : QFileInfo(m_db.PendingAsidePath()).dir().filePath(QLatin1String(kPendingJournalName));
    return journal + QLatin1String(kRefusedSuffix);
}

void PendingWork::SetAside(const std::vector<TicketEvent> &events,
                           const std::vector<RefusedEvent> &refused)
{
    if (refused.empty())
        return;
    std::vector<TicketEvent> aside;
    aside.reserve(refused.size());
    std::vector<QByteArray> reasons;
    for (const RefusedEvent &r : refused) {
        if (r.index >= events.size())
            continue;
        const TicketEvent &e = events[r.index];
        aside.push_back(e);
        reasons.push_back(r.reason.simplified());
        if (e.kind == TicketEvent::Kind::AddTicket && e.ticket < 0)
            m_refusedTickets.insert(e.ticket);
    }
    const QString path = RefusedPath();
    QByteArray error;
    const bool kept = KeepAside(aside, error);
    // The file refused them: the journal keeps them instead, until the file takes them.
    const bool held = !kept && HoldInJournal(aside, error);
    for (size_t i = 0; i < aside.size(); ++i) {
        const TicketEvent &e = aside[i];
        // A later event of a refused ticket goes with it, as its line said.
        if (reasons[i].isEmpty() && (kept || held))
            continue;
        QByteArray line =
            "Pending work: the database refuses " + DescribeTicketEvent(e) +
            (reasons[i].isEmpty() ? QByteArray(" (its new row was refused)") : ": " + reasons[i]);
        if (kept)
            line += "; set aside in " + QFile::encodeName(path) +
                    (e.kind == TicketEvent::Kind::AddTicket
                         ? QByteArray(" with the ticket's later events")
                         : QByteArray());
        else if (held)
            line += "; it cannot be set aside in " + QFile::encodeName(path) + " (" + m_heldError +
                    "): the journal keeps it" +
                    (e.kind == TicketEvent::Kind::AddTicket
                         ? QByteArray(" with the ticket's later events")
                         : QByteArray()) +
                    " until the file can be written";
        else
            // Nothing is dropped without a trace: the record itself, as the file would hold it.
            line += "; it cannot be set aside in " + QFile::encodeName(path) + " (" + error +
                    "): record " + JournalRecord(e).toHex();
        AddLog(line, LogStyle::Error);
    }
    Changed();
}

bool PendingWork::HoldInJournal(const std::vector<TicketEvent> &aside, QByteArray &error)
{
    m_heldError = error;
    if (!m_journal)
        return false;
    // A key of their own, which no stored work has: the database's AppliedWork holds the
    // numbers of the work they came in, stored past them, and a start would take them for
    // stored. A start then finds them refused again, and sets them aside or holds them.
    std::vector<TicketEvent> held = aside;
    const int64_t key = qint64(QRandomGenerator::system()->generate64() >> 2) + 1;
    int32_t seq = 0;
    for (TicketEvent &e : held) {
        e.workKey = key;
        e.workSeq = ++seq;
    }
    QByteArray failure;
    if (!m_journal->Append(held, failure)) {
        error += "; nor can the journal keep it: " + failure;
        return false;
    }
    m_journalRecords += held.size();
    NoteHeldKey(aside, key);
    m_heldAside.insert(m_heldAside.end(), held.begin(), held.end());
    if (m_heldTimer && !m_heldTimer->isActive())
        m_heldTimer->start();
    return true;
}

bool PendingWork::SetHeldAside(bool rewriteJournal)
{
    if (m_heldAside.empty()) {
        if (m_heldTimer)
            m_heldTimer->stop();
        return true;
    }
    const QString path = RefusedPath();
    QByteArray error;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
        !WorkJournal(path).Append(m_heldAside, error)) {
        // Its first line said so; the status bar says it while it lasts.
        if (!error.isEmpty() && error != m_heldError) {
            m_heldError = error;
            Changed();
        }
        return false;
    }
    const int count = int(m_heldAside.size());
    AddLog("Pending work: " + TicketEvents(count) + " the journal kept for " +
               QFile::encodeName(path) + (count == 1 ? " is" : " are") + " set aside there now",
           LogStyle::Information);
    m_setAsideCount += count;
    m_heldAside.clear();
    m_heldError.clear();
    if (m_heldTimer)
        m_heldTimer->stop();
    // The journal lets them go; should it fail, a start finds them refused again.
    if (rewriteJournal && m_journal && !m_journalFailing) {
        if (m_waiting.empty())
            ClearJournal();
        else if (m_journal->Rewrite(m_waiting, error))
            m_journalRecords = m_waiting.size();
    }
    Changed();
    return true;
}

std::vector<TicketEvent> PendingWork::JournalWork() const
{
    std::vector<TicketEvent> all = m_heldAside;
    all.insert(all.end(), m_waiting.begin(), m_waiting.end());
    return all;
}

bool PendingWork::DropHeldCopies(std::vector<TicketEvent> &events)
{
    // A ticket the journal kept for the set-aside file is in it twice when the journal could
    // not be written anew: the first copy, under its first work, and the one held. The last
    // copy is the one.
    std::unordered_map<int32_t, size_t> lastAdd;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == TicketEvent::Kind::AddTicket && events[i].ticket < 0)
            lastAdd[events[i].ticket] = i;
    size_t at = 0;
    const size_t before = events.size();
    std::erase_if(events, [&](const TicketEvent &e) {
        const size_t i = at++;
        const auto last = e.ticket < 0 ? lastAdd.find(e.ticket) : lastAdd.end();
        return last != lastAdd.end() && i < last->second;
    });
    return events.size() != before;
}

bool PendingWork::KeepAside(const std::vector<TicketEvent> &aside, QByteArray &error)
{
    // The hall keeps them whether the file does or not: a set-aside ticket waits all the same.
    m_setAside.insert(m_setAside.end(), aside.begin(), aside.end());
    const QString path = RefusedPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = "its folder cannot be made";
        return false;
    }
    // Work held for the file goes first, in its order (the journal lets it go with the
    // next rewrite, JournalWork).
    if (!m_heldAside.empty() && !SetHeldAside(false)) {
        error = m_heldError.isEmpty() ? QByteArray("it cannot be written") : m_heldError;
        return false;
    }
    if (!WorkJournal(path).Append(aside, error))
        return false;
    m_setAsideCount += int(aside.size());
    return true;
}

void PendingWork::TakeSetAside()
{
    m_setAside = LoadSetAside();
    m_setAsideCount = int(m_setAside.size());
    // What a person acknowledged in an earlier run stays acknowledged; a file emptied since
    // (it holds fewer events) is all news.
    QFile state(RefusedPath() + QLatin1String(kSetAsideStateSuffix));
    const QList<QByteArray> lines = state.open(QIODevice::ReadOnly)
                                        ? state.read(kSetAsideStateMost).split('\n')
                                        : QList<QByteArray>();
    bool read = false;
    const int acknowledged = lines.value(0).trimmed().toInt(&read);
    m_setAsideAcknowledged = read && acknowledged <= m_setAsideCount ? acknowledged : 0;
    m_setAsideFrom =
        QDateTime::fromString(QString::fromLatin1(lines.value(1).trimmed()), Qt::ISODateWithMs);
    ReadMarks(lines);
    for (const TicketEvent &e : m_setAside) {
        // A ticket of an earlier run's may still be in a queue: no new one takes its name.
        m_lastPlaceholder = std::min(m_lastPlaceholder, e.ticket);
        if (e.kind == TicketEvent::Kind::AddTicket && e.ticket < 0)
            m_refusedTickets.insert(e.ticket);
    }
    if (SetAsideUnacknowledged() > 0)
        AddLog("Pending work: " + TicketEvents(m_setAsideCount) +
                   (m_setAsideCount == 1 ? " refused by the database is set aside in "
                                         : " refused by the database are set aside in ") +
                   QFile::encodeName(RefusedPath()) +
                   "; the day's tickets among them wait in their queues, not stored, and "
                   "their later events are set aside there too",
               LogStyle::Warning);
    // A renew's move that did not end (a stop, a kill, a failure) ends now.
    if (QFileInfo::exists(RefusedPath() + QLatin1String(kSetAsideMovingSuffix)))
        MoveEarlierSetAside(m_renewMark.when);
}

bool PendingWork::SetAsideOrphans(std::vector<TicketEvent> &events)
{
    std::unordered_set<int32_t> added;
    for (const TicketEvent &e : events)
        if (e.kind == TicketEvent::Kind::AddTicket && e.ticket < 0)
            added.insert(e.ticket);
    std::vector<TicketEvent> orphans;
    std::vector<TicketEvent> kept;
    for (TicketEvent &e : events) {
        // Stored, it would change the row of whichever new ticket gets the placeholder.
        const bool orphan = e.kind != TicketEvent::Kind::AddTicket && e.ticket < 0 &&
                            added.count(e.ticket) == 0 && ChangesARow(e.kind);
        (orphan ? orphans : kept).push_back(std::move(e));
    }
    events.swap(kept);
    if (orphans.empty())
        return false;
    QByteArray error;
    const bool aside = KeepAside(orphans, error);
    for (const TicketEvent &e : orphans) {
        m_refusedTickets.insert(e.ticket);
        QByteArray line = "Pending work: " + DescribeTicketEvent(e) +
                          " names a ticket whose new row is in no waiting work (set aside "
                          "before); ";
        line += aside ? "set aside in " + QFile::encodeName(RefusedPath())
                      : "it cannot be set aside in " + QFile::encodeName(RefusedPath()) + " (" +
                            error + "): record " + JournalRecord(e).toHex();
        AddLog(line, LogStyle::Error);
    }
    Changed();
    return true;
}

void PendingWork::AcknowledgeSetAside(int seen)
{
    const int acknowledged = std::min(seen, SetAsideUnacknowledged());
    if (acknowledged <= 0)
        return;
    AddLog("Pending work: a person acknowledged the " + TicketEvents(acknowledged) +
               " set aside in " + QFile::encodeName(RefusedPath()),
           LogStyle::Information);
    m_setAsideAcknowledged += acknowledged;
    // Kept for the next start: the file's events stay, acknowledged.
    SaveSetAsideState();
    Changed();
}

void PendingWork::SaveSetAsideState()
{
    // A failure is logged; the next start then shows or gives back what it cannot tell from
    // the file alone.
    SaveFileAtomically(RefusedPath() + QLatin1String(kSetAsideStateSuffix),
                       QByteArray::number(m_setAsideAcknowledged) + '\n' +
                           m_setAsideFrom.toString(Qt::ISODateWithMs).toLatin1() + '\n' +
                           MarkLines());
}

} // namespace hall
