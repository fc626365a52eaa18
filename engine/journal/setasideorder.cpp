// Where the set-aside work stands in the writer's order against the last renew and the last
// System Reset's clear, kept beside the set-aside file with its state.
//
// The writer stores the work in the order it was kept, whatever its moments say, and sets
// aside in that order. A mark is where a renew or a clear was kept: its own work key with
// the numbers after its own, then each work key begun since (a new run's, a start's after
// it wrote the journal, the journal's own for the events it holds for the file). A set-aside
// event of one of those runs was kept after the mark; one of another key before it. Once a
// mark holds kMarkRunsMost runs its order is given up: the moments alone tell.
#include "engine/journal/pendingwork.h"

#include <algorithm>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

// A hall started again every few minutes of a long day stays under it.
constexpr size_t kMarkRunsMost = 64;

// "key:from key:from".
QByteArray RunsText(const std::vector<std::pair<int64_t, int32_t>> &runs)
{
    QByteArray text;
    for (const auto &[key, from] : runs) {
        if (!text.isEmpty())
            text += ' ';
        text += QByteArray::number(key) + ':' + QByteArray::number(from);
    }
    return text;
}

// Runs read back; none (the order not known) when one is not a key and a number.
std::vector<std::pair<int64_t, int32_t>> ReadRuns(const QList<QByteArray> &words)
{
    std::vector<std::pair<int64_t, int32_t>> runs;
    for (const QByteArray &word : words) {
        const QList<QByteArray> parts = word.split(':');
        bool keyRead = false;
        bool fromRead = false;
        const qint64 key = parts.value(0).toLongLong(&keyRead);
        const int from = parts.value(1).toInt(&fromRead);
        if (parts.size() != 2 || !keyRead || !fromRead || key == 0)
            return {};
        runs.emplace_back(key, from);
    }
    return runs;
}

} // namespace

bool PendingWork::SetAsideMark::Covers(const TicketEvent &e) const
{
    return std::any_of(runs.begin(), runs.end(), [&e](const auto &run) {
        return e.workKey == run.first && e.workSeq >= run.second;
    });
}

WorkOrder PendingWork::SetAsideMark::Order(const TicketEvent &e) const
{
    if (runs.empty() || e.workKey == 0)
        return WorkOrder::Unknown;
    return Covers(e) ? WorkOrder::After : WorkOrder::Before;
}

WorkOrder PendingWork::SetAsideOrder(const TicketEvent &e, const QDateTime &dayEnd) const
{
    if (!dayEnd.isValid() || m_renewMark.when != dayEnd)
        return WorkOrder::Unknown;
    return m_renewMark.Order(e);
}

WorkOrder PendingWork::SetAsideOrderToClear(const TicketEvent &e) const
{
    return m_clearMark.Order(e);
}

bool PendingWork::SetAsideOfTheDay(const TicketEvent &e, const QDateTime &dayStart,
                                   const QDateTime &today) const
{
    const QDateTime from = dayStart.isValid() ? dayStart : today;
    const bool ofTheDay =
        (e.when.isValid() && e.when >= from) || SetAsideOrder(e, dayStart) == WorkOrder::After;
    switch (SetAsideOrderToClear(e)) {
    case WorkOrder::After:
        return ofTheDay;
    case WorkOrder::Before:
        return false;
    case WorkOrder::Unknown:
        break;
    }
    const QDateTime &clear = m_setAsideFrom;
    return ofTheDay && (!clear.isValid() || (e.when.isValid() && e.when >= clear));
}

void PendingWork::MarkDayWork()
{
    // The batch's events up to the mark get their numbers now, in their order.
    GiveWorkKeys(m_batch);
    const TicketEvent &e = m_batch.back();
    const SetAsideMark mark{e.when, {{e.workKey, e.workSeq + 1}}};
    const bool renew = e.kind == Kind::Renew;
    // A start reads the marks beside the journal (without one, only what was set aside).
    const bool kept = m_journal || !m_setAside.empty();
    if (!renew) {
        // Its moment is kept too: a set-aside file of an earlier version holds no order.
        m_setAsideFrom = e.when;
        m_clearMark = mark;
        if (kept)
            SaveSetAsideState();
        return;
    }
    if (!e.when.isValid())
        return;
    // The renew ends the day of the tickets set aside before its moment: their work is tried
    // again (before the renew, in the writer's order, by the day it ends: before its mark
    // replaces the last one), then goes to a file of its day, and a start reads today's alone.
    const bool tried = RetryBeforeMove(e.when);
    m_renewMark = mark;
    if (kept)
        SaveSetAsideState();
    if (!tried)
        MoveEarlierSetAside(e.when);
}

void PendingWork::NoteWorkKey(int64_t key, int32_t from)
{
    bool changed = false;
    for (SetAsideMark *mark : {&m_renewMark, &m_clearMark}) {
        if (mark->runs.empty())
            continue;
        mark->runs.emplace_back(key, from);
        if (mark->runs.size() > kMarkRunsMost)
            mark->runs.clear();
        changed = true;
    }
    if (changed && (m_journal || !m_setAside.empty()))
        SaveSetAsideState();
}

void PendingWork::NoteHeldKey(const std::vector<TicketEvent> &aside, int64_t key)
{
    bool changed = false;
    for (SetAsideMark *mark : {&m_renewMark, &m_clearMark}) {
        if (mark->runs.empty())
            continue;
        // They are in the writer's order: those kept after the mark follow those before it.
        const auto after = std::find_if(aside.begin(), aside.end(),
                                        [mark](const TicketEvent &e) { return mark->Covers(e); });
        if (after == aside.end())
            continue;
        mark->runs.emplace_back(key, int32_t(after - aside.begin()) + 1);
        if (mark->runs.size() > kMarkRunsMost)
            mark->runs.clear();
        changed = true;
    }
    if (changed)
        SaveSetAsideState();
}

void PendingWork::ReadMarks(const QList<QByteArray> &lines)
{
    // The third line: the renew's moment and runs; the fourth: the clear's runs (its moment
    // is the second line's). A state of an earlier version has neither.
    const QList<QByteArray> renew = lines.value(2).simplified().split(' ');
    m_renewMark.when =
        QDateTime::fromString(QString::fromLatin1(renew.value(0)), Qt::ISODateWithMs);
    m_renewMark.runs = m_renewMark.when.isValid() ? ReadRuns(renew.mid(1))
                                                  : std::vector<std::pair<int64_t, int32_t>>();
    m_clearMark.when = m_setAsideFrom;
    const QByteArray clear = lines.value(3).simplified();
    m_clearMark.runs = m_setAsideFrom.isValid() && !clear.isEmpty()
                           ? ReadRuns(clear.split(' '))
                           : std::vector<std::pair<int64_t, int32_t>>();
}

QByteArray PendingWork::MarkLines() const
{
    QByteArray renew = m_renewMark.when.toString(Qt::ISODateWithMs).toLatin1();
    if (!m_renewMark.runs.empty())
        renew += ' ' + RunsText(m_renewMark.runs);
    return renew + '\n' + RunsText(m_clearMark.runs) + '\n';
}

} // namespace hall
