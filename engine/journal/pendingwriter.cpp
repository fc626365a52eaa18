// The pending work's writer: its thread started and stopped, and its reports taken on the
// hall's thread.
#include "engine/journal/pendingwork.h"

#include "engine/db/database.h"

#include <QTimer>

#include <utility>

namespace hall {

void PendingWork::StartWriter()
{
    if (m_writer || !m_db.IsOpen())
        return;
    // Work the start could not store is the writer's first; the database did not take it.
    m_writerFailing = Waiting();
    m_writer =
        std::make_unique<TicketWriter>(m_db.Settings(), m_waiting, m_uncertain, m_written,
                                       [this](WriterReport report) { Take(std::move(report)); });
    m_writer->RefuseTickets({m_refusedTickets.begin(), m_refusedTickets.end()});
    // While work waits, a look every second whether the database stores late.
    m_lateTimer = std::make_unique<QTimer>();
    m_lateTimer->setInterval(1000);
    ::QObject::connect(m_lateTimer.get(), &QTimer::timeout, [this] { CheckLate(); });
    // Work held for the set-aside file is tried there again at a rule's spacing.
    m_heldTimer = std::make_unique<QTimer>();
    m_heldTimer->setInterval(kRuleHeldRetry);
    ::QObject::connect(m_heldTimer.get(), &QTimer::timeout, [this] { SetHeldAside(); });
    if (!m_heldAside.empty())
        m_heldTimer->start();
    ResetAges();
    // The day's set-aside work is tried again now and every kSetAsideRetry.
    m_asideTimer = std::make_unique<QTimer>();
    m_asideTimer->setInterval(1000);
    ::QObject::connect(m_asideTimer.get(), &QTimer::timeout, [this] { MaybeRetrySetAside(); });
    m_asideTimer->start();
    RetrySetAside();
}

void PendingWork::ResumeWriter()
{
    if (m_journal)
        StartWriter();
}

bool PendingWork::StopWriter(QDeadlineTimer end)
{
    // The journal's upkeep ends first: the work it copied waits in the journal as it is.
    const bool upkeepEnded = !m_journal || m_journal->StopUpkeep(end);
    if (!m_writer)
        return upkeepEnded;
    const bool ended = m_writer->Stop(end) && upkeepEnded;
    m_writer.reset();
    m_writerFailing = false;
    m_lateTimer.reset();
    m_heldTimer.reset();
    m_asideTimer.reset();
    m_late = false;
    // Reports that came inside a batch are the batch's End's to take; none comes now.
    for (WriterReport &report : std::exchange(m_deferred, {}))
        Apply(std::move(report));
    // A try of set-aside work that did not report is no try; a renew's move waits no more.
    m_asideInFlight = false;
    m_asideRound.clear();
    if (m_moveAfterRetry.isValid())
        MoveEarlierSetAside(std::exchange(m_moveAfterRetry, {}));
    // Its last reports may have dropped a stored head, which begins an upkeep: that one ends
    // too, so nothing of this writer's run writes the journal anew once it is stopped (what
    // is stored stays at the head; a start drops it, DropStored).
    const bool lastUpkeepEnded = !m_journal || m_journal->StopUpkeep(end);
    return ended && lastUpkeepEnded;
}

void PendingWork::Take(WriterReport report)
{
    // Inside a batch its events may name a placeholder whose ID comes now: the report
    // waits for the batch's end, so the writer hears of it only after those events.
    if (m_depth > 0) {
        m_deferred.push_back(std::move(report));
        return;
    }
    Apply(std::move(report));
}

void PendingWork::DistrustWriter(const QByteArray &reason)
{
    if (m_writer)
        m_writer->DistrustConnection(reason);
}

} // namespace hall
