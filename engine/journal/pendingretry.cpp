// The day's set-aside ticket work tried again: a verdict that set a good ticket aside (a
// rule dropped since, a quiet hall with no witness) keeps it out of the tables no longer
// than the next try.
#include "engine/journal/pendingwork.h"

#include "engine/db/database.h"
#include "engine/journal/refusedwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

// What makes an event the same one, as the set-aside file and memory hold it.
using EventIdentity = std::tuple<int64_t, int32_t, int, int32_t, int32_t, qint64>;
EventIdentity IdentityOf(const TicketEvent &e)
{
    return {e.workKey, e.workSeq, int(e.kind), e.ticket, e.display, e.when.toMSecsSinceEpoch()};
}

// An event that changes the row its ticket names (a call, a finish, a pass, a place).
bool ChangesItsRow(Kind kind)
{
    return kind == Kind::Announced || kind == Kind::Finish || kind == Kind::Waiting ||
           kind == Kind::Place;
}

std::tuple<int64_t, int32_t, int32_t> GroupKey(const std::vector<TicketEvent> &group)
{
    const TicketEvent &e = group.front();
    return {e.workKey, e.workSeq, e.ticket};
}

// "1 ticket event", "2 ticket events".
QByteArray EventCount(size_t count)
{
    return QByteArray::number(qulonglong(count)) +
           (count == 1 ? " ticket event" : " ticket events");
}

} // namespace

bool PendingWork::RetrySetAside(size_t refusedMost)
{
    if (!m_writer || m_asideInFlight)
        return false;
    m_asideTriedAt = m_db.clock().Elapsed();
    m_asideTriedOnce = true;
    // While the renew's move holds older work in its file aside (under way, or failed and
    // waiting for the next renew), a ticket stored now could not leave that file: the try
    // waits for the move.
    if (MovingSetAside() || QFile::exists(RefusedPath() + QLatin1String(kSetAsideMovingSuffix)))
        return false;
    // The day is a start's: it began at the last renew this run made or the file keeps (in
    // the writer's order where that is kept), or at today's midnight, and not before the
    // last clear. A ticket of the day a renew ended stays aside whatever its time, though
    // its verdict came after the renew's move began (the file renamed aside for it).
    const QDateTime dayStart = m_dayStart.isValid() ? m_dayStart : m_renewMark.when;
    const QDateTime today(m_db.clock().Now().date(), QTime(0, 0));
    // A ticket a waiting event names (or one the journal holds for the file) waits for that
    // work: tried before it, its later events would be met in the wrong order.
    std::unordered_set<int32_t> named;
    for (const std::vector<TicketEvent> *work : {&m_waiting, &m_heldAside, &m_batch})
        for (const TicketEvent &e : *work)
            if (e.ticket < 0)
                named.insert(e.ticket);
    std::vector<std::vector<TicketEvent>> groups;
    std::unordered_map<int32_t, size_t> groupOf; // placeholder -> its group
    std::unordered_set<int32_t> passed;          // placeholders not tried now
    // New tickets only: every later event of one is set aside with it, so none stored since
    // is undone. An event of a stored row or of a display stays set aside: later ones may
    // have changed what it changes (a pass after a refused call, a unit's next LastInfo).
    for (const TicketEvent &e : m_setAside) {
        if (e.ticket >= 0 || passed.count(e.ticket) != 0)
            continue;
        const auto found = groupOf.find(e.ticket);
        if (found != groupOf.end()) {
            // A ticket the file holds twice (set aside again by a start): its first copy is
            // tried, and every copy leaves the file once it is stored (LeaveSetAside).
            if (ChangesItsRow(e.kind))
                groups[found->second].push_back(e);
            continue;
        }
        // A later event whose new ticket is in no group: of an earlier day, or its new row
        // is in no file (it names no row).
        if (e.kind != Kind::AddTicket || !e.when.isValid() ||
            !SetAsideOfTheDay(e, dayStart, today) || named.count(e.ticket) != 0) {
            passed.insert(e.ticket);
            continue;
        }
        groupOf.emplace(e.ticket, groups.size());
        groups.push_back({e});
    }
    if (groups.empty())
        return false;
    // Those tried longest ago first, so a ticket refused for good does not keep the others
    // from their try.
    std::stable_sort(groups.begin(), groups.end(), [this](const auto &a, const auto &b) {
        const auto triedAt = [this](const std::vector<TicketEvent> &group) {
            const auto found = m_asideTries.find(GroupKey(group));
            return found == m_asideTries.end() ? 0 : found->second;
        };
        return triedAt(a) < triedAt(b);
    });
    m_asideRound = groups;
    m_asideInFlight = true;
    m_writer->RetryAside(std::move(groups), refusedMost);
    return true;
}

void PendingWork::MaybeRetrySetAside()
{
    if (m_asideInFlight || m_setAside.empty())
        return;
    if (m_asideTriedOnce && m_db.clock().Elapsed() - m_asideTriedAt < kSetAsideRetry)
        return;
    RetrySetAside();
}

bool PendingWork::RetryBeforeMove(const QDateTime &dayEnd)
{
    // The try under way holds the day's work already: the move waits for its report.
    const bool tried = m_asideInFlight || RetrySetAside(std::numeric_limits<size_t>::max());
    m_dayStart = dayEnd;
    if (tried)
        m_moveAfterRetry = dayEnd;
    return tried;
}

void PendingWork::AsideTried(const WriterReport &report)
{
    m_asideInFlight = false;
    const std::vector<std::vector<TicketEvent>> round = std::exchange(m_asideRound, {});
    ++m_asideRounds;
    for (size_t g = 0; g < report.asideTried && g < round.size(); ++g)
        m_asideTries[GroupKey(round[g])] = m_asideRounds;
    std::vector<TicketEvent> stored;
    for (const size_t g : report.asideStored) {
        if (g >= round.size())
            continue;
        stored.insert(stored.end(), round[g].begin(), round[g].end());
        m_asideTries.erase(GroupKey(round[g]));
        if (round[g].front().kind == Kind::AddTicket && round[g].front().ticket < 0)
            m_refusedTickets.erase(round[g].front().ticket);
    }
    if (!stored.empty())
        LeaveSetAside(stored);
    if (!report.ids.empty()) {
        // Work that came since and names a ticket stored now names its row from here on.
        for (const auto &[placeholder, id] : report.ids) {
            if (std::none_of(m_waiting.begin(), m_waiting.end(),
                             [placeholder = placeholder](const TicketEvent &e) {
                                 return e.ticket == placeholder;
                             }))
                continue;
            m_written[placeholder] = id;
            for (TicketEvent &e : m_waiting)
                if (e.kind != Kind::AddTicket && e.ticket == placeholder)
                    e.ticket = id;
        }
        if (m_writtenHook)
            m_writtenHook(report.ids);
    }
    if (m_moveAfterRetry.isValid()) {
        MoveEarlierSetAside(std::exchange(m_moveAfterRetry, {}));
        // The ended day's tickets left the file.
        m_asideTries.clear();
    }
    if (!stored.empty())
        Changed();
}

void PendingWork::LeaveSetAside(const std::vector<TicketEvent> &stored)
{
    const QString path = RefusedPath();
    JournalFound found;
    std::vector<TicketEvent> file = WorkJournal(path).Load(&found);
    std::vector<bool> gone(file.size(), false);
    size_t left = 0;
    int acknowledged = m_setAsideAcknowledged;
    // Every copy of a stored event leaves (a ticket the file holds twice, set aside again by a
    // start): a copy left behind would wait after the next start as a ticket never stored.
    // One pass over the file, however many were stored.
    std::set<EventIdentity> storedIds;
    for (const TicketEvent &e : stored)
        storedIds.insert(IdentityOf(e));
    const auto isStored = [&storedIds](const TicketEvent &e) {
        return storedIds.count(IdentityOf(e)) != 0;
    };
    for (size_t i = 0; i < file.size(); ++i) {
        if (!isStored(file[i]))
            continue;
        gone[i] = true;
        ++left;
        // What a person acknowledged is the file's first events.
        if (int(i) < m_setAsideAcknowledged)
            --acknowledged;
    }
    std::erase_if(m_setAside, isStored);
    std::vector<TicketEvent> rest;
    for (size_t i = 0; i < file.size(); ++i)
        if (!gone[i])
            rest.push_back(file[i]);
    QByteArray error;
    const bool written = left == 0 || found.unusable || WorkJournal(path).Rewrite(rest, error);
    if (written && left > 0) {
        m_setAsideCount = int(rest.size());
        m_setAsideAcknowledged = std::clamp(acknowledged, 0, m_setAsideCount);
        SaveSetAsideState();
    }
    QByteArray line = "Pending work: " + EventCount(stored.size()) +
                      " set aside before, tried again, " +
                      (stored.size() == 1 ? QByteArray("is") : QByteArray("are")) +
                      " stored now; " + QFile::encodeName(path);
    if (!written)
        line += " cannot be written anew without them (" + error +
                "): a start finds them stored and lets them go";
    else
        line += " holds " + EventCount(size_t(m_setAsideCount));
    AddLog(line, written ? LogStyle::Information : LogStyle::Warning);
}

} // namespace hall
