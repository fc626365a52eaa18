// The ticket work the database refuses for good, set aside beside the journal.
#include "engine/journal/pendingwork.h"

#include "engine/db/database.h"
#include "engine/journal/refusedwork.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unordered_set>

namespace hall {

namespace {

// The set-aside file's state is two short lines.
constexpr qint64 kSetAsideStateMost = 256;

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
    for (size_t i = 0; i < aside.size(); ++i) {
        const TicketEvent &e = aside[i];
        // A later event of a refused ticket goes with it, as its line said.
        if (reasons[i].isEmpty() && kept)
            continue;
        QByteArray line =
            "Pending work: the database refuses " + DescribeTicketEvent(e) +
            (reasons[i].isEmpty() ? QByteArray(" (its new row was refused)") : ": " + reasons[i]);
        if (kept)
            line += "; set aside in " + QFile::encodeName(path) +
                    (e.kind == TicketEvent::Kind::AddTicket
                         ? QByteArray(" with the ticket's later events")
                         : QByteArray());
        else
            // Nothing is dropped without a trace: the record itself, as the file would hold it.
            line += "; it cannot be set aside in " + QFile::encodeName(path) + " (" + error +
                    "): record " + JournalRecord(e).toHex();
        AddLog(line, LogStyle::Error);
    }
    Changed();
}

bool PendingWork::KeepAside(const std::vector<TicketEvent> &aside, QByteArray &error)
{
    // The hall keeps them whether the file does or not: a set-aside ticket waits all the same.
    m_setAside.insert(m_setAside.end(), aside.begin(), aside.end());
    m_setAsideCount += int(aside.size());
    const QString path = RefusedPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = "its folder cannot be made";
        return false;
    }
    return WorkJournal(path).Append(aside, error);
}

void PendingWork::TakeSetAside()
{
    JournalFound found;
    m_setAside = WorkJournal(RefusedPath()).Load(&found);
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
                           m_setAsideFrom.toString(Qt::ISODateWithMs).toLatin1() + '\n');
}

} // namespace hall
