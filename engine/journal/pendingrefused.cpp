// The ticket work the database refuses for good, set aside beside the journal.
#include "engine/journal/pendingwork.h"

#include "engine/db/database.h"
#include "engine/journal/refusedwork.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hall {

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
    bool kept = false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        error = "its folder cannot be made";
    else
        kept = WorkJournal(path).Append(aside, error);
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
}

} // namespace hall
