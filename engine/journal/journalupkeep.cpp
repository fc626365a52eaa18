// The journal's upkeep's worker: the snapshot written beside the journal and flushed on a
// thread of its own, its word posted back to the hall's thread.
#include "engine/journal/journalupkeep.h"

#include "engine/db/droppedthreads.h"
#include "engine/journal/journalfile.h"
#include "engine/journal/workjournal.h"
#include "engine/shared/logwriter.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace hall {

struct JournalUpkeep::State
{
    QString beside;
    std::vector<TicketEvent> snapshot;
    bool reserve = false;
    UpkeepKill kill;
    std::function<void(UpkeepWritten)> written;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    bool cancelled = false; // under `mutex`: the word is not wanted
    bool posted = false;    // under `mutex`: the word is given, the file is the hall's
};

namespace {

UpkeepKill &TestKill()
{
    static UpkeepKill kill;
    return kill;
}

void RemoveFile(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

// Writes the snapshot to its file; false when it was cut off (a stop, a kill) or failed
// (`done.error`). The snapshot is let go here, not on the hall's thread.
bool WriteSnapshot(JournalUpkeep::State &s, UpkeepWritten &done, bool &killed)
{
    const std::vector<TicketEvent> snapshot = std::exchange(s.snapshot, {});
    const int fd = OpenRegular(s.beside, O_WRONLY | O_CREAT | O_TRUNC, done.error);
    if (fd < 0)
        return false;
    QByteArray chunk(kJournalMagic, kJournalMagicSize);
    bool ok = true;
    for (const TicketEvent &event : snapshot) {
        if (s.stop.load(std::memory_order_relaxed)) {
            ok = false;
            break;
        }
        const QByteArray record = JournalRecord(event);
        if (record.isEmpty()) {
            done.error = "a record is too long";
            ok = false;
            break;
        }
        chunk += record;
        ++done.records;
        killed = s.kill && s.kill(UpkeepStep::Record, done.records);
        if (chunk.size() >= kUpkeepChunk || killed) {
            ok = WriteAll(fd, chunk, done.error);
            done.end += chunk.size();
            chunk.clear();
        }
        if (!ok || killed)
            break;
    }
    ok = ok && !killed && WriteAll(fd, chunk, done.error);
    done.end += ok ? chunk.size() : 0;
    // The reserve goes with the new file; the hall's thread renews it should this fail.
    if (ok && s.reserve && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, done.end, kJournalReserve) == 0)
        done.reservedTo = done.end + kJournalReserve;
    ok = ok && SyncFile(fd, done.error);
    ::close(fd);
    killed = killed || (ok && s.kill && s.kill(UpkeepStep::Written, done.records));
    return ok && !killed;
}

void RunUpkeep(const std::shared_ptr<JournalUpkeep::State> &state, ::QObject *context)
{
    JournalUpkeep::State &s = *state;
    UpkeepWritten done;
    bool killed = false;
    done.ok = WriteSnapshot(s, done, killed);
    if (killed)
        return;
    const std::lock_guard lock(s.mutex);
    // A cancel wants nothing of it, and a file cut off or failed is no journal.
    if (s.cancelled || !done.ok)
        RemoveFile(s.beside);
    // A failure is told (the journal's owner logs it); a cut off is not.
    if (s.cancelled || (!done.ok && done.error.isEmpty()))
        return;
    s.posted = true;
    QMetaObject::invokeMethod(
        context,
        [state, done = std::move(done)]() mutable {
            if (!state->cancelled && state->written)
                state->written(std::move(done));
        },
        Qt::QueuedConnection);
}

} // namespace

void SetUpkeepKill(UpkeepKill kill)
{
    TestKill() = std::move(kill);
}

JournalUpkeep::JournalUpkeep(QString beside, std::vector<TicketEvent> snapshot, bool reserve,
                             std::function<void(UpkeepWritten)> written)
    : m_beside(std::move(beside)), m_kill(TestKill()), m_state(std::make_shared<State>()),
      m_context(std::make_unique<::QObject>())
{
    m_state->beside = m_beside;
    m_state->snapshot = std::move(snapshot);
    m_state->reserve = reserve;
    m_state->kill = m_kill;
    m_state->written = [this, written = std::move(written)](UpkeepWritten done) {
        m_ended = true;
        written(std::move(done));
    };
    m_thread = QThread::create(
        [state = m_state, context = m_context.get()] { RunUpkeep(state, context); });
    // Queued after the worker's word, so that is taken first.
    ::QObject::connect(m_thread, &QThread::finished, m_context.get(), [this] { m_ended = true; });
    m_thread->start();
}

JournalUpkeep::~JournalUpkeep()
{
    if (!m_thread)
        return;
    Cancel();
    ::QObject::disconnect(m_thread, nullptr, m_context.get(), nullptr);
    if (m_thread->isFinished())
        delete m_thread;
    else
        DropThread(m_thread);
    // It may be deleted inside its own word's call (the word's taker starts the next one).
    m_context.release()->deleteLater();
}

void JournalUpkeep::Cancel()
{
    m_state->stop = true;
    if (m_ended)
        return;
    const std::lock_guard lock(m_state->mutex);
    if (std::exchange(m_state->cancelled, true))
        return;
    // The worker gave its word: its file is whole and no one else removes it.
    if (m_state->posted)
        RemoveFile(m_beside);
}

bool JournalUpkeep::Stop(QDeadlineTimer end)
{
    if (!m_thread)
        return true;
    Cancel();
    ::QObject::disconnect(m_thread, nullptr, m_context.get(), nullptr);
    const bool joined = m_thread->wait(end);
    if (joined) {
        delete m_thread;
    } else {
        AddLog("Pending work journal " + QFile::encodeName(m_beside) +
                   ": its upkeep still writes at the end; it is joined once its call ends",
               LogStyle::Warning);
        DropThread(m_thread);
    }
    m_thread = nullptr;
    m_ended = true;
    return joined;
}

} // namespace hall
