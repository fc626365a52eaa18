// The renew's move of earlier days' set-aside work to their days' files, on a thread of its
// own: a set-aside file of an earlier version may hold months of work, and reading, sorting
// and writing it would hold the hall's thread for seconds.
//
// The hall's thread renames the set-aside file aside (kSetAsideMovingSuffix) and goes on
// appending to a new one; the set-aside work is the file aside, then the file, and a start
// reads both in that order. The mover reads the file aside, appends each earlier day's
// events to that day's file (those it holds already, from a move a kill cut off, are not
// added again) and writes the file aside anew with the rest. The hall's thread then puts
// that rest back in front of the file (a rename when the file is empty, as it nearly always
// is) and removes the file aside; a start that finds the file beginning with the file aside's
// events knows that this was done. A move that fails leaves the file aside as it is, read at
// every start and moved again at the next renew (or at a start, where one is known).
#include "engine/db/database.h"
#include "engine/db/droppedthreads.h"
#include "engine/journal/pendingwork.h"
#include "engine/shared/logwriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

// "1 ticket event", "2 ticket events".
QByteArray TicketEventsText(size_t count)
{
    return QByteArray::number(qulonglong(count)) +
           (count == 1 ? " ticket event" : " ticket events");
}

// An event as the move tells it in a day's file (its record's bytes).
QByteArray Identity(const TicketEvent &e)
{
    return JournalRecord(e);
}

// An event as the hall's thread tells it among the set-aside work in memory: its work and
// number, kind and ticket, then its moment (two events alike in all of them are one event
// twice). The moment is read only where the rest is alike: a local time costs a conversion.
struct EventKey
{
    int64_t workKey = 0;
    int32_t workSeq = 0;
    int32_t ticket = 0;
    int kind = 0;
    explicit EventKey(const TicketEvent &e)
        : workKey(e.workKey), workSeq(e.workSeq), ticket(e.ticket), kind(int(e.kind))
    {
    }
    friend auto operator<=>(const EventKey &, const EventKey &) = default;
};

// The events moved, sorted by their keys.
using MovedEvents = std::vector<std::pair<EventKey, QDateTime>>;

bool Moved(const MovedEvents &gone, const TicketEvent &e)
{
    const EventKey key(e);
    auto at =
        std::lower_bound(gone.begin(), gone.end(), key,
                         [](const auto &moved, const EventKey &k) { return moved.first < k; });
    for (; at != gone.end() && at->first == key; ++at)
        if (at->second == e.when)
            return true;
    return false;
}

struct DayMoved
{
    QDate date;
    QString file;
    size_t count = 0;
};

} // namespace

// What the mover did, read by the hall's thread once its thread ended.
struct SetAsideMove
{
    QString aside; // the file aside
    QString path;  // the set-aside file
    QDateTime dayEnd;
    // The work keys and numbers kept after the renew that ended the day at dayEnd: what they
    // hold is the new day's, whatever its time (a clock stepped back after the renew).
    std::vector<std::pair<int64_t, int32_t>> afterRenew;
    // Set by the program's end: the mover stops before its next file, as a kill would stop
    // it, and the next move finds what it did.
    std::atomic<bool> stop{false};
    bool ok = false;
    QByteArray failure; // the line that says why not
    std::vector<DayMoved> days;
    std::vector<TicketEvent> kept; // what the file aside holds now
    MovedEvents gone;
    size_t moved = 0;
};

namespace {

// Runs on the mover's thread: files only.
void MoveToDays(SetAsideMove &move)
{
    JournalFound found;
    const std::vector<TicketEvent> events = WorkJournal(move.aside).Load(&found);
    if (found.unusable) {
        move.failure = QFile::encodeName(move.aside) + " cannot be read";
        return;
    }
    // A new ticket's work goes with the day it was issued on; any other event (of a stored
    // row, a display) with its own moment's; none kept after the renew.
    const auto afterRenew = [&move](const TicketEvent &e) {
        return std::any_of(move.afterRenew.begin(), move.afterRenew.end(), [&e](const auto &run) {
            return e.workKey == run.first && e.workSeq >= run.second;
        });
    };
    std::unordered_map<int32_t, const TicketEvent *> issued;
    for (const TicketEvent &e : events)
        if (e.kind == Kind::AddTicket && e.ticket < 0)
            issued.emplace(e.ticket, &e);
    std::map<QDate, std::vector<TicketEvent>> earlier;
    for (const TicketEvent &e : events) {
        const auto found = e.ticket < 0 ? issued.find(e.ticket) : issued.end();
        const TicketEvent &first = found != issued.end() ? *found->second : e;
        const QDateTime &at = first.when;
        if (at.isValid() && at < move.dayEnd && !afterRenew(first))
            earlier[at.date()].push_back(e);
        else
            move.kept.push_back(e);
    }
    // Each day's file takes its work before the file aside lets it go.
    QByteArray error;
    for (const auto &[date, work] : earlier) {
        if (move.stop.load()) {
            move.failure = "the program's end stopped the move";
            return;
        }
        const QString file =
            move.path + QLatin1Char('.') + date.toString(QLatin1String(kSetAsideDayFormat));
        WorkJournal day(file);
        JournalFound dayFound;
        std::vector<TicketEvent> held = day.Load(&dayFound);
        std::unordered_set<QByteArray> there;
        for (const TicketEvent &e : held)
            there.insert(Identity(e));
        std::vector<TicketEvent> add;
        for (const TicketEvent &e : work)
            if (there.count(Identity(e)) == 0)
                add.push_back(e);
        // A tail a kill tore is written over, not appended after.
        held.insert(held.end(), add.begin(), add.end());
        const bool written = !dayFound.unusable && (dayFound.torn > 0 || dayFound.damaged > 0
                                                        ? day.Rewrite(held, error)
                                                        : add.empty() || day.Append(add, error));
        if (!written) {
            move.failure = "the ticket events set aside on " +
                           date.toString(Qt::ISODate).toLatin1() + " cannot be moved to " +
                           QFile::encodeName(file) + ": " +
                           (dayFound.unusable ? QByteArray("it is no file") : error);
            return;
        }
        for (const TicketEvent &e : work)
            move.gone.emplace_back(EventKey(e), e.when);
        move.days.push_back({date, file, work.size()});
        move.moved += work.size();
    }
    if (move.stop.load()) {
        move.failure = "the program's end stopped the move";
        return;
    }
    if (!earlier.empty() && !WorkJournal(move.aside).Rewrite(move.kept, error)) {
        move.failure =
            QFile::encodeName(move.aside) +
            " cannot be written anew without the work moved to its days' files: " + error;
        return;
    }
    std::sort(move.gone.begin(), move.gone.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    move.ok = true;
}

} // namespace

std::vector<TicketEvent> PendingWork::LoadSetAside() const
{
    const QString path = RefusedPath();
    const QString aside = path + QLatin1String(kSetAsideMovingSuffix);
    std::vector<TicketEvent> events = WorkJournal(aside).Load();
    std::vector<TicketEvent> file = WorkJournal(path).Load();
    // A move whose rest was put back in front of the file, stopped before the file aside went.
    if (!events.empty() && file.size() >= events.size() &&
        std::equal(events.begin(), events.end(), file.begin())) {
        if (QFile::remove(aside))
            AddLog("Pending work: " + QFile::encodeName(aside) + " is in " +
                       QFile::encodeName(path) + " already; removed",
                   LogStyle::Information);
        return file;
    }
    events.insert(events.end(), file.begin(), file.end());
    return events;
}

void PendingWork::MoveEarlierSetAside(const QDateTime &dayEnd)
{
    if (!dayEnd.isValid())
        return;
    if (m_moveThread) {
        m_moveAgain = std::max(m_moveAgain, dayEnd);
        return;
    }
    const QString path = RefusedPath();
    const QString aside = path + QLatin1String(kSetAsideMovingSuffix);
    if (QFileInfo::exists(aside)) {
        // A move that did not end: its file goes first, the set-aside file after it.
        if (QFileInfo(path).isFile())
            m_moveAgain = dayEnd;
    } else if (!QFileInfo(path).isFile()) {
        return;
    } else if (!QFile::rename(path, aside)) {
        AddLog("Pending work: " + QFile::encodeName(path) + " cannot be renamed to " +
                   QFile::encodeName(aside) +
                   " for the renew's move; the earlier days' work set aside stays in it",
               LogStyle::Warning);
        return;
    }
    m_move = std::make_shared<SetAsideMove>();
    m_move->aside = aside;
    m_move->path = path;
    m_move->dayEnd = dayEnd;
    if (m_renewMark.when == dayEnd)
        m_move->afterRenew = m_renewMark.runs;
    if (!m_moveContext)
        m_moveContext = std::make_unique<::QObject>();
    m_moveThread = QThread::create([move = m_move] { MoveToDays(*move); });
    m_moveThread->setObjectName(QStringLiteral("set-aside move"));
    ::QObject::connect(m_moveThread, &QThread::finished, m_moveContext.get(),
                       [this] { MoveEnded(); });
    m_moveThread->start();
}

void PendingWork::MoveEnded()
{
    m_moveThread->wait();
    delete m_moveThread;
    m_moveThread = nullptr;
    const std::shared_ptr<SetAsideMove> move = std::move(m_move);
    if (!move->ok) {
        AddLog("Pending work: " + move->failure + "; " + QFile::encodeName(move->aside) +
                   " keeps them, read before " + QFile::encodeName(move->path) +
                   " until the next renew moves them",
               LogStyle::Warning);
        m_moveAgain = QDateTime();
        return;
    }
    for (const DayMoved &day : move->days)
        AddLog("Pending work: " + TicketEventsText(day.count) + " set aside on " +
                   day.date.toString(Qt::ISODate).toLatin1() + (day.count == 1 ? " is" : " are") +
                   " moved to " + QFile::encodeName(day.file) + " at the renew",
               LogStyle::Information);
    // The rest goes back in front of what was set aside meanwhile.
    QByteArray error;
    bool back = true;
    if (move->kept.empty()) {
        back = QFile::remove(move->aside);
    } else if (!QFileInfo::exists(move->path)) {
        back = QFile::rename(move->aside, move->path);
    } else {
        JournalFound found;
        std::vector<TicketEvent> all = move->kept;
        const std::vector<TicketEvent> since = WorkJournal(move->path).Load(&found);
        all.insert(all.end(), since.begin(), since.end());
        back = !found.unusable && WorkJournal(move->path).Rewrite(all, error) &&
               QFile::remove(move->aside);
    }
    if (!back)
        AddLog("Pending work: " + QFile::encodeName(move->aside) + " cannot be put back into " +
                   QFile::encodeName(move->path) + (error.isEmpty() ? QByteArray() : ": " + error) +
                   "; it is read before it until the next renew",
               LogStyle::Warning);
    if (move->moved > 0) {
        // What a person acknowledged was the oldest of the file's events, which went first.
        m_setAsideCount = std::max(0, m_setAsideCount - int(move->moved));
        m_setAsideAcknowledged = std::max(0, m_setAsideAcknowledged - int(move->moved));
        m_setAsideAcknowledged = std::min(m_setAsideAcknowledged, m_setAsideCount);
        std::erase_if(m_setAside, [&move](const TicketEvent &e) { return Moved(move->gone, e); });
        SaveSetAsideState();
        Changed();
    }
    if (m_moveAgain.isValid())
        MoveEarlierSetAside(std::exchange(m_moveAgain, QDateTime()));
}

void PendingWork::StopMove(QDeadlineTimer end)
{
    if (!m_moveThread)
        return;
    // What it did is read again by the next start (the file aside, then the file).
    ::QObject::disconnect(m_moveThread, nullptr, m_moveContext.get(), nullptr);
    m_move->stop = true;
    if (m_moveThread->wait(end)) {
        delete m_moveThread;
    } else {
        AddLog("Pending work: the renew's move of the set-aside work still runs at the end; it "
               "is joined once its file is written",
               LogStyle::Warning);
        DropThread(m_moveThread);
    }
    m_moveThread = nullptr;
}

} // namespace hall
