// How long the waiting ticket work has waited, and the late episodes of a database that
// stores, but late.
#include "engine/journal/pendingwork.h"

#include "engine/db/database.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

#include <QTimer>

namespace hall {

namespace {

QByteArray Seconds(std::chrono::milliseconds span)
{
    return QByteArray::number(std::chrono::duration<double>(span).count(), 'f', 1);
}

} // namespace

std::chrono::milliseconds PendingWork::OldestWait() const
{
    if (m_ages.empty())
        return {};
    return std::max(std::chrono::milliseconds(0), m_db.clock().Elapsed() - m_ages.front().second);
}

void PendingWork::NoteKept(size_t count)
{
    if (count == 0)
        return;
    m_ages.emplace_back(count, m_db.clock().Elapsed());
    if (m_lateTimer && !m_lateTimer->isActive())
        m_lateTimer->start();
}

void PendingWork::NoteStored(size_t count)
{
    while (count > 0 && !m_ages.empty()) {
        const size_t taken = std::min(count, m_ages.front().first);
        m_ages.front().first -= taken;
        count -= taken;
        if (m_ages.front().first == 0)
            m_ages.pop_front();
    }
    if (m_waiting.empty())
        m_ages.clear();
}

void PendingWork::ResetAges()
{
    m_ages.clear();
    NoteKept(m_waiting.size());
}

void PendingWork::EpisodeFailed(GiveUp why, bool lost)
{
    if (!m_episode) {
        m_episode = true;
        m_episodeSince = m_db.clock().Elapsed();
        m_episodeWhy = why;
        m_episodeLost = false;
        m_episodeReopens = m_db.Reopens();
    }
    m_episodeLost = m_episodeLost || lost;
}

QByteArray PendingWork::EpisodeEnded(bool lost)
{
    lost = lost || m_episodeLost || (m_episode && m_db.Reopens() != m_episodeReopens);
    const bool known = m_episode;
    m_episode = false;
    if (lost || !known)
        return "Database connection restored";
    const QByteArray after =
        "Database storing again after " + Seconds(m_db.clock().Elapsed() - m_episodeSince) + " s";
    switch (m_episodeWhy) {
    case GiveUp::LockTimeout:
        return after + " of another session's lock";
    case GiveUp::StatementTimeout:
        return after + " of statement time-outs";
    case GiveUp::NoAnswer:
    case GiveUp::None:
        break;
    }
    return after;
}

void PendingWork::EndEpisode(const QByteArray &line)
{
    // The outage's one end, whichever side opened it; said all the same when the other side
    // ended it already, since this line says what the waiting work became.
    if (!m_db.Outage().End(line))
        AddLog(line, LogStyle::Information);
}

void PendingWork::CheckLate()
{
    const std::chrono::milliseconds oldest = OldestWait();
    if (m_ages.empty() && m_lateTimer)
        m_lateTimer->stop();
    if (!m_late) {
        // A database that does not store says so itself.
        if (!m_writer || Stalled() || oldest < kStoreLateAfter)
            return;
        m_late = true;
        m_lateSince = m_db.clock().Elapsed() - oldest;
        AddLog("Database storing late: " + QByteArray::number(Count()) +
                   " ticket events wait, the oldest for " + Seconds(oldest) + " s",
               LogStyle::Warning);
        Changed();
        return;
    }
    // The status bar's age goes on.
    if (Waiting() && oldest >= kStoreInTime) {
        Changed();
        return;
    }
    m_late = false;
    AddLog("Database storing in time again after " + Seconds(m_db.clock().Elapsed() - m_lateSince) +
               " s late; " + QByteArray::number(Count()) + " ticket events wait",
           LogStyle::Information);
    Changed();
}

} // namespace hall
