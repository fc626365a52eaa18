// The ticket writer's thread, its connection and its reports.
#include "engine/journal/ticketwriter.h"

#include "engine/db/droppedthreads.h"
#include "engine/db/statementcancel.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/refusedwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/logsink.h"
#include "engine/shared/logwriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace hall {

namespace {

// The writer's database never reads the clock (every event carries its moment); a
// Database needs one all the same.
class NoClock : public Clock
{
public:
    QDateTime Now() const override { return {}; }
    std::chrono::milliseconds Elapsed() const override { return {}; }
};

} // namespace

// Where the reports go: alive while the hall listens. `open` and `report` are read and
// changed on the hall's thread only (the report's call runs there); `context`, where the
// writer posts them, under `mutex`: a writer left running past the end posts nothing once
// the context is gone.
struct TicketWriter::Mailbox
{
    bool open = true;
    std::function<void(WriterReport)> report;
    std::mutex mutex;
    ::QObject *context = nullptr;
};

class TicketWriter::Worker : public ::QObject
{
public:
    Worker(ConnectionSettings settings, std::vector<TicketEvent> waiting, size_t uncertain,
           std::unordered_map<int32_t, int32_t> known, std::shared_ptr<Mailbox> mailbox,
           std::shared_ptr<StatementCancel> cancel)
        : m_settings(std::move(settings)), m_queue(std::move(waiting)), m_uncertain(uncertain),
          m_ids(std::move(known)), m_mailbox(std::move(mailbox)), m_cancel(std::move(cancel))
    {
    }

    // On the writer's thread, first of all.
    void Open()
    {
        m_sink = [this](const QByteArray &message, LogStyle style, int fileNo) {
            m_lines.push_back({message, style, fileNo});
        };
        SetThreadLogSink(&m_sink);
        m_soon = new QTimer(this);
        m_soon->setSingleShot(true);
        m_soon->setInterval(0);
        ::QObject::connect(m_soon, &QTimer::timeout, this, [this] { Try(); });
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(kWriterRetry);
        ::QObject::connect(m_retry, &QTimer::timeout, this, [this] { Try(); });
        m_db = std::make_unique<Database>(QString(), m_clock);
        m_db->SetStatementCancel(m_cancel);
        // A first open that fails is tried again by the first work; an end that came first
        // opens nothing.
        if (!m_cancel->Cancelled())
            m_db->OpenForWorker(m_settings);
        if (!m_queue.empty())
            m_soon->start();
    }

    void Take(std::vector<TicketEvent> events)
    {
        m_queue.insert(m_queue.end(), std::make_move_iterator(events.begin()),
                       std::make_move_iterator(events.end()));
        // Batches handed over together go in one work; after a failure the retry waits.
        if (!m_retry->isActive() && !m_soon->isActive())
            m_soon->start();
    }

    void Forget(const std::vector<int32_t> &placeholders)
    {
        for (const int32_t placeholder : placeholders)
            m_ids.erase(placeholder);
    }

    void RefuseTickets(const std::vector<int32_t> &placeholders)
    {
        m_refusedTickets.insert(placeholders.begin(), placeholders.end());
    }

    void Distrust(const QByteArray &reason)
    {
        if (m_db)
            m_db->DistrustConnection(reason);
    }

    void RetryAside(const std::vector<std::vector<TicketEvent>> &groups, size_t refusedMost)
    {
        WriterReport report;
        report.aside = true;
        report.tried = false;
        std::vector<TicketEvent> all;
        for (const std::vector<TicketEvent> &group : groups)
            all.insert(all.end(), group.begin(), group.end());
        if (!groups.empty() && StoreAside(all, report)) {
            for (size_t g = 0; g < groups.size(); ++g)
                report.asideStored.push_back(g);
            report.asideTried = groups.size();
        } else if (!groups.empty() && m_asideRefused) {
            size_t refused = 0;
            for (size_t g = 0; g < groups.size() && refused < refusedMost; ++g) {
                report.asideTried = g + 1;
                if (StoreAside(groups[g], report))
                    report.asideStored.push_back(g);
                else if (m_asideRefused)
                    ++refused;
                else
                    break;
            }
        }
        Send(std::move(report));
    }

    void TryNow()
    {
        m_retry->stop();
        if (!m_queue.empty() && !m_soon->isActive())
            m_soon->start();
    }

    // The end: one more try at what it holds, a store after a store while they commit,
    // then the connection goes. A cancel (TicketWriter::Stop) ends the store under way and
    // tries nothing more.
    void Finish()
    {
        m_retry->stop();
        while (!m_queue.empty() && !m_retry->isActive() && !m_cancel->Cancelled())
            Try();
        if (m_lostOnce && !m_cancel->Cancelled())
            Try();
        m_soon->stop();
        m_retry->stop();
        m_db.reset();
        SetThreadLogSink(nullptr);
        if (!m_lines.empty()) {
            WriterReport lines;
            lines.tried = false;
            Send(std::move(lines));
        }
        QThread::currentThread()->quit();
    }

private:
    void Try()
    {
        if (m_queue.empty())
            return;
        // A store holds a bounded part of the queue, so a long backlog commits and is
        // reported as it goes; the rest follows at once.
        const size_t count = std::min(m_queue.size(), kWriterStoreMost);
        std::vector<TicketEvent> part;
        if (count < m_queue.size())
            part.assign(m_queue.begin(), m_queue.begin() + qsizetype(count));
        const std::vector<TicketEvent> &events = count < m_queue.size() ? part : m_queue;
        std::unordered_map<int32_t, int32_t> ids;
        StoreOutcome outcome;
        WriterReport report;
        const quint64 silences = m_db->Silences();
        const int reopens = m_db->Reopens();
        // A connection open before the work and made anew within it was found ended there
        // (its BEGIN opens it again at once); one closed before (distrusted, a first open
        // that failed) was not.
        const bool wasOpen = m_db->IsOpen();
        // What the database refuses for good is set aside, the rest stored; a store that
        // fails for the moment after some of them leaves the rest for a try at once.
        const size_t done =
            StoreSettingAside(*m_db, events, std::min(m_uncertain, count), m_ids, ids,
                              m_refusedTickets, report.refused, outcome, &m_watch);
        if (done > 0)
            Took(events, done, count, ids, outcome, report);
        else if (m_cancel->Cancelled())
            return; // the end's cancel: no failure of the database's, the work waits
        else if (!Failed(count, outcome, m_db->Silences() != silences, report))
            return;
        if (m_cancel->Cancelled()) {
            // What was stored before the cancel is told; the cancel's own end of the
            // connection is no loss of it.
            Send(std::move(report));
            return;
        }
        report.lost = outcome.lost || outcome.cutOff || report.silent || m_db->Reopens() != reopens;
        if (!report.silent &&
            (outcome.lost || outcome.cutOff || (wasOpen && m_db->Reopens() != reopens)))
            report.sessionEnded =
                outcome.reason.isEmpty() ? QByteArray("its session was ended") : outcome.reason;
        report.gaveUp = outcome.gaveUp;
        Send(std::move(report));
    }

    // The first `done` of `events` (the first `count` of the queue) are stored or set aside:
    // `report` says so, with the rows' IDs, and the queue lets them go; the rest is tried at
    // once.
    void Took(const std::vector<TicketEvent> &events, size_t done, size_t count,
              const std::unordered_map<int32_t, int32_t> &ids, const StoreOutcome &outcome,
              WriterReport &report)
    {
        report.stored = int(done);
        report.written = outcome.written;
        report.already = outcome.already;
        for (size_t i = 0; i < done; ++i) {
            const TicketEvent &e = events[i];
            if (e.kind != TicketEvent::Kind::AddTicket || e.ticket >= 0)
                continue;
            const auto found = ids.find(e.ticket);
            if (found != ids.end()) {
                report.ids.emplace_back(e.ticket, found->second);
                m_ids[e.ticket] = found->second;
            }
        }
        m_queue.erase(m_queue.begin(), m_queue.begin() + qsizetype(done));
        m_uncertain = m_uncertain > done ? m_uncertain - done : 0;
        // A later store of the work whose commit was cut off may have stored it.
        if (outcome.cutOff)
            m_uncertain = std::max(m_uncertain, count - done);
        m_lostOnce = false;
        if (!m_queue.empty())
            m_soon->start();
    }

    // A work of the first `count` events stored none (`silent`: a statement of it got no
    // answer): `report` gets why and the next try is set. False when nothing is reported yet
    // (the work runs again at once, or an event is held a moment).
    bool Failed(size_t count, const StoreOutcome &outcome, bool silent, WriterReport &report)
    {
        // A session lost before the commit (ended by the server, a pooler, a reset) stored
        // nothing: the whole work runs again at once on a new connection, every row ID
        // derived anew. A second loss in a row is an outage like any other, and so is a
        // server that never answered: it is told at once.
        if (outcome.lost && !m_lostOnce && !silent) {
            m_lostOnce = true;
            // The hall hears of it now, not once the work ran again.
            WriterReport ended;
            ended.tried = false;
            ended.sessionEnded = outcome.reason;
            Send(std::move(ended));
            m_soon->start();
            return false;
        }
        m_lostOnce = false;
        // An event held while the store looks whether the database refuses every ticket, or
        // held silently by a rule that its witnesses did not show alike: no outage, tried
        // again shortly (at a rule's spacing when a rule holds it).
        if (outcome.looking) {
            m_retry->start(outcome.heldByRule ? kRuleHeldRetry : kWriterRetry);
            return false;
        }
        report.failure =
            outcome.reason.isEmpty() ? QByteArray("the work was not stored") : outcome.reason;
        report.silent = silent;
        report.refusingRule = outcome.refusingRule;
        // A commit cut off may have stored all of it: its new rows are looked for.
        if (outcome.cutOff)
            m_uncertain = std::max(m_uncertain, count);
        // A table that holds the work is met again at each try, with a search of a dozen
        // refused works and the tries of other tickets' events: the next try waits longer
        // than after an outage.
        m_retry->start(outcome.heldByRule ? kRuleHeldRetry : kWriterRetry);
        return true;
    }

    // Stores `events` of set-aside work, without their work keys, each new row looked for
    // first: true when committed (`report` gets the new rows); otherwise m_asideRefused says
    // whether the database refused them for good.
    bool StoreAside(std::vector<TicketEvent> events, WriterReport &report)
    {
        for (TicketEvent &e : events) {
            e.workKey = 0;
            e.workSeq = 0;
        }
        std::unordered_map<int32_t, int32_t> ids;
        StoreOutcome outcome;
        m_asideRefused = false;
        if (!StoreTicketEvents(*m_db, events, events.size(), m_ids, ids, outcome)) {
            m_asideRefused = outcome.refused;
            return false;
        }
        for (const auto &[placeholder, id] : ids) {
            m_ids[placeholder] = id;
            m_refusedTickets.erase(placeholder);
            report.ids.emplace_back(placeholder, id);
        }
        return true;
    }

    void Send(WriterReport report)
    {
        report.lines = std::exchange(m_lines, {});
        const std::lock_guard lock(m_mailbox->mutex);
        if (m_mailbox->context == nullptr)
            return;
        QMetaObject::invokeMethod(
            m_mailbox->context,
            [mailbox = m_mailbox, report = std::move(report)]() mutable {
                if (mailbox->open && mailbox->report) {
                    mailbox->report(std::move(report));
                    return;
                }
                // Nobody takes the reports any more; the lines still reach the log.
                for (const WriterReport::Line &line : report.lines)
                    AddLog(line.message, line.style, line.fileNo);
            },
            Qt::QueuedConnection);
    }

    ConnectionSettings m_settings;
    std::vector<TicketEvent> m_queue; // handed over, not stored yet, in order
    size_t m_uncertain = 0;           // the first of m_queue that may be stored already
    // Placeholders stored whose IDs events handed over later may still name.
    std::unordered_map<int32_t, int32_t> m_ids;
    std::shared_ptr<Mailbox> m_mailbox;
    std::shared_ptr<StatementCancel> m_cancel; // the hall's thread cancels through it (Stop)
    NoClock m_clock;
    std::unique_ptr<Database> m_db;
    QTimer *m_soon = nullptr;
    QTimer *m_retry = nullptr;
    LogSink m_sink;                          // this thread's log lines go to m_lines
    std::vector<WriterReport::Line> m_lines; // logged since the last report
    bool m_lostOnce = false;         // the last work lost its connection and runs again at once
    RefusedTickets m_refusedTickets; // new tickets whose row the database refused
    RefusalWatch m_watch;            // the event held to see whether its rule refuses all
    bool m_asideRefused = false;     // the last StoreAside was refused for good
};

TicketWriter::TicketWriter(const ConnectionSettings &settings, std::vector<TicketEvent> waiting,
                           size_t uncertain, std::unordered_map<int32_t, int32_t> known,
                           std::function<void(WriterReport)> report)
    : m_mailbox(std::make_shared<Mailbox>()), m_cancel(std::make_shared<StatementCancel>()),
      m_context(new ::QObject)
{
    m_mailbox->report = std::move(report);
    m_mailbox->context = m_context;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("ticket-writer"));
    m_worker =
        new Worker(settings, std::move(waiting), uncertain, std::move(known), m_mailbox, m_cancel);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->Open(); }, Qt::QueuedConnection);
}

TicketWriter::~TicketWriter()
{
    Stop(QDeadlineTimer(kWriterStopWait));
}

template <typename Call> void TicketWriter::Post(Call call)
{
    if (m_worker == nullptr)
        return;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, call = std::move(call)]() mutable { call(*worker); },
        Qt::QueuedConnection);
}

void TicketWriter::Take(std::vector<TicketEvent> events)
{
    Post([events = std::move(events)](Worker &w) mutable { w.Take(std::move(events)); });
}

void TicketWriter::Forget(std::vector<int32_t> placeholders)
{
    if (!placeholders.empty())
        Post([placeholders = std::move(placeholders)](Worker &w) { w.Forget(placeholders); });
}

void TicketWriter::RefuseTickets(std::vector<int32_t> placeholders)
{
    if (!placeholders.empty())
        Post(
            [placeholders = std::move(placeholders)](Worker &w) { w.RefuseTickets(placeholders); });
}

void TicketWriter::RetryAside(std::vector<std::vector<TicketEvent>> groups, size_t refusedMost)
{
    Post([groups = std::move(groups), refusedMost](Worker &w) {
        w.RetryAside(groups, refusedMost);
    });
}

void TicketWriter::TryNow()
{
    Post([](Worker &w) { w.TryNow(); });
}

void TicketWriter::DistrustConnection(const QByteArray &reason)
{
    Post([reason](Worker &w) { w.Distrust(reason); });
}

bool TicketWriter::Stop(QDeadlineTimer end)
{
    if (m_thread == nullptr)
        return true;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->Finish(); }, Qt::QueuedConnection);
    // The last work has the end's time but the cancel's lead; then its statement is ended.
    const QDeadlineTimer lastWork = end.isForever() ? end : end - kWriterCancelLead.count();
    bool ended = m_thread->wait(lastWork);
    if (!ended) {
        m_cancel->Cancel();
        ended = m_thread->wait(end);
    }
    if (ended) {
        // Its last reports, in order, before anything else the hall does.
        QCoreApplication::sendPostedEvents(m_context, QEvent::MetaCall);
        m_mailbox->open = false;
        delete m_worker;
        delete m_thread;
    } else {
        // Still in a call its cancel could not end (a connect, a file): it ends with that
        // call, joined before the application object goes, so the program's exit destroys
        // nothing under it. Nothing it does is told any more; its work is in the journal.
        AddLog("The ticket writer did not end within the end's wait; its work stays in the "
               "journal",
               LogStyle::Error);
        m_mailbox->open = false;
        {
            const std::lock_guard lock(m_mailbox->mutex);
            m_mailbox->context = nullptr;
        }
        DropThread(m_thread, [worker = m_worker] { delete worker; });
    }
    delete m_context;
    m_thread = nullptr;
    m_worker = nullptr;
    m_context = nullptr;
    return ended;
}

} // namespace hall
