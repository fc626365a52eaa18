// The ticket work waiting for the database: batches, the writer, the journal.
#include "engine/journal/pendingwork.h"

#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/journal/ticketstore.h"
#include "engine/shared/logwriter.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace hall {

namespace {

using Kind = TicketEvent::Kind;

// Has the events of `events` that name a placeholder of `rows` name its row instead. Once a
// new ticket's event leaves the waiting work, the work that waits (and a journal or a
// spill written anew from it, which a crash leaves for the next start) still says which
// ticket each event is for.
void NameRows(std::vector<TicketEvent> &events, const std::unordered_map<int32_t, int32_t> &rows)
{
    if (rows.empty())
        return;
    for (TicketEvent &e : events) {
        if (e.kind == Kind::AddTicket || e.ticket >= 0)
            continue;
        const auto found = rows.find(e.ticket);
        if (found != rows.end())
            e.ticket = found->second;
    }
}

// A damaged journal is kept for a look before it is written anew; one that cannot be kept
// aside stays as it is (its whole records are read all the same). True when it was kept.
bool KeepDamagedAside(const WorkJournal &journal, const QByteArray &name)
{
    QString aside;
    QByteArray error;
    const bool kept = journal.KeepAside(aside, error);
    AddLog("Pending work journal " + name +
               (kept ? " is damaged; kept as " + QFile::encodeName(aside)
                     : " is damaged and cannot be kept aside: " + error),
           kept ? LogStyle::Warning : LogStyle::Error);
    return kept;
}

// New events go on with the numbers of the last work of the journal's `events`.
void GoOnAfterLastWork(const std::vector<TicketEvent> &events, int64_t &workKey, int32_t &workSeq)
{
    for (const TicketEvent &event : events) {
        if (event.workKey != 0 && event.workKey != workKey)
            workSeq = 0;
        if (event.workKey != 0) {
            workKey = event.workKey;
            workSeq = std::max(workSeq, event.workSeq);
        }
    }
}

} // namespace

PendingWork::PendingWork(Database &db) : m_db(db) {}

// The database's own accessors of its waiting work: the connection's layer knows it only
// as WaitingWork.
PendingWork &Database::Pending()
{
    if (!m_pending)
        m_pending = std::make_unique<PendingWork>(*this);
    return static_cast<PendingWork &>(*m_pending);
}

const PendingWork &Database::Pending() const
{
    return const_cast<Database *>(this)->Pending();
}

PendingWork::~PendingWork()
{
    const QDeadlineTimer end(kWorkerStopWait);
    StopWriter(end);
    StopMove(end);
}

bool PendingWork::UseJournal(const QString &path, const QStringList &spills, Writer writer)
{
    const bool stored = LoadJournal(path, spills);
    if (writer == Writer::Now)
        StartWriter();
    return stored;
}

void PendingWork::Apply(WriterReport report)
{
    // Whatever the report did, whoever waits for it hears of it once it is applied.
    struct Told
    {
        PendingNotices &notices;
        ~Told() { emit notices.ReportTaken(); }
    } told{m_notices};
    for (const WriterReport::Line &line : report.lines)
        AddLog(line.message, line.style, line.fileNo);
    // One that ended the writer's session (a restart) ended the hall's too, if its socket
    // says so: that is opened again off this thread before a routine meets it. (A silent
    // server is the failure's, below.)
    if (!report.silent && !report.sessionEnded.isEmpty())
        m_db.SessionEndedElsewhere("the server ended the ticket writer's session: " +
                                   report.sessionEnded.simplified());
    if (report.aside) {
        AsideTried(report);
        return;
    }
    if (!report.tried)
        return;
    if (!report.failure.isEmpty()) {
        WriterFailed(report);
        return;
    }
    const size_t stored = std::min(size_t(std::max(report.stored, 0)), m_waiting.size());
    SetAside(m_waiting, report.refused);
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(stored));
    NoteStored(stored);
    m_uncertain = m_uncertain > stored ? m_uncertain - stored : 0;
    for (const auto &[placeholder, id] : report.ids)
        m_written[placeholder] = id;
    NameRows(m_waiting, m_written);
    const bool wasFailing = m_writerFailing;
    const bool wasJournalFailing = m_journalFailing;
    m_writerFailing = false;
    DropStoredHead(!report.refused.empty());
    if (m_waiting.empty()) {
        ClearJournal();
        m_journalFailing = false;
        SpillsStored();
        // The tickets carry their rows' IDs now and no waiting event names a placeholder.
        std::vector<int32_t> given;
        given.reserve(m_written.size());
        for (const auto &entry : m_written)
            given.push_back(entry.first);
        m_written.clear();
        if (m_writer)
            m_writer->Forget(std::move(given));
    }
    TellInMemory();
    m_stallReason.clear();
    m_refusingRule.clear();
    if (wasFailing)
        EndEpisode(EpisodeEnded(report.lost) + ": " + QByteArray::number(report.written) +
                   " written, " + QByteArray::number(report.already) + " already stored");
    else
        m_episode = false;
    // The engine's tickets get their rows, and the dispensers' state follows.
    if (m_writtenHook && (!report.ids.empty() || wasFailing || wasJournalFailing))
        m_writtenHook(report.ids);
    if (wasFailing || wasJournalFailing != m_journalFailing)
        Changed();
    CheckLate();
}

void PendingWork::WriterFailed(const WriterReport &report)
{
    EpisodeFailed(report.gaveUp, report.lost);
    // The episode's first line, or its new reason; the status bar's word follows it.
    const QByteArray reason = report.failure.simplified();
    m_db.Outage().Failed(
        "Database not storing: " + reason + "; ticket work waits until it can be written", reason);
    const bool newReason = reason != std::exchange(m_stallReason, reason);
    m_refusingRule = report.refusingRule;
    // The server that left the writer without an answer is the hall's too: its
    // connection is not used meanwhile, and the probe looks for the server at once.
    if (report.silent)
        m_db.DistrustConnection("the server did not answer the ticket writer: " + reason);
    if (m_writerFailing) {
        if (newReason)
            Changed();
        return;
    }
    m_writerFailing = true;
    TellInMemory();
    if (m_writtenHook)
        m_writtenHook({});
    Changed();
}

void PendingWork::ClearJournal()
{
    // An upkeep under way is cancelled by the clear or the rewrite.
    m_upkeepAgain = false;
    QByteArray error;
    // Work held for the set-aside file stays in it.
    const bool cleared =
        m_journal &&
        (m_heldAside.empty() ? m_journal->Clear(error) : m_journal->Rewrite(m_heldAside, error));
    if (cleared)
        m_journalRecords = m_heldAside.size();
    // Said once until a clear succeeds again, not after every batch stored meanwhile.
    if (m_journal && !cleared && !m_clearRefused && !(m_toldNotAFile && m_journal->NotAFile()))
        // A start then finds the work again and looks for its rows before adding any.
        AddLog("Pending work journal " + QFile::encodeName(m_journal->Path()) +
                   " cannot be emptied: " + error,
               LogStyle::Error);
    m_clearRefused = m_journal && !cleared;
}

void PendingWork::DropStoredHead(bool setAside)
{
    // Events set aside while an upkeep runs may be in its snapshot: the next one drops them.
    setAside = setAside || m_upkeepAgain;
    // The journal is the stored head and then all of the waiting work; what is stored goes
    // when it is long and the waiting work is not longer (the upkeep writes that).
    if (!m_journal || m_journalFailing || (m_waiting.empty() && m_heldAside.empty()) ||
        (!setAside && (m_journalRecords < m_waiting.size() + kJournalStoredMost ||
                       m_journalRecords < 2 * m_waiting.size())))
        return;
    // The snapshot is taken only when an upkeep starts: one under way is left to finish.
    m_upkeepAgain = setAside && m_journal->UpkeepRunning();
    if (m_journal->UpkeepRunning())
        return;
    // The waiting events name the stored rows (NameRows), so they say their tickets alone.
    // The copy is written off this thread from the work as it is now, and renamed over the
    // journal with what was appended since: a failed one leaves it whole. One at a time.
    m_journal->StartUpkeep(JournalWork(), [this](bool ok, size_t records, const QByteArray &error) {
        if (ok) {
            m_journalRecords = records;
            m_headRefused = false;
            if (m_upkeepAgain)
                DropStoredHead();
            return;
        }
        if (!m_headRefused)
            AddLog("Pending work journal " + QFile::encodeName(m_journal->Path()) +
                       " cannot be written anew without its stored work: " + error +
                       "; it is emptied once nothing waits",
                   LogStyle::Warning);
        m_headRefused = true;
    });
}

bool PendingWork::LoadJournal(const QString &path, const QStringList &spills)
{
    m_journal = std::make_unique<WorkJournal>(path);
    // What a kill left beside it is no journal.
    m_journal->RemoveLeftovers();
    JournalFound found;
    std::vector<TicketEvent> events = m_journal->Load(&found);
    m_journalRecords = events.size();
    TakeSetAside();
    const bool spilled = TakeSpills(spills, events);
    m_tookSpills = m_tookSpills || spilled;
    // Not in the file once it is written anew (or emptied, when nothing else waits).
    const bool copies = DropHeldCopies(events);
    const bool orphans = SetAsideOrphans(events) || copies;
    // A name that is no regular file is logged once (by the load), not at every outage.
    m_toldNotAFile = found.unusable && m_journal->NotAFile();
    // Something of its name that is no journal (logged): the work of an outage waits in
    // memory only, as the first append that fails says.
    if (found.unusable && !spilled) {
        SpillsStored();
        return true;
    }
    const QByteArray name = QFile::encodeName(path);
    QByteArray error;
    // The space an outage's work needs is taken now, before a full disk can refuse it.
    if (!found.unusable && !m_journal->Reserve(error))
        AddLog("Pending work journal " + name + " cannot be made: " + error, LogStyle::Warning);
    const bool rewrite =
        (found.damaged > 0 ? KeepDamagedAside(*m_journal, name) : found.torn > 0) || orphans;
    if (events.empty()) {
        // Nothing waits; a header or record torn by a crash, or damage kept aside, goes.
        if (rewrite && !m_journal->Clear(error))
            AddLog("Pending work journal " + name + " cannot be emptied: " + error,
                   LogStyle::Error);
        m_journalRecords = 0;
        SpillsStored();
        return true;
    }
    GoOnAfterLastWork(events, m_workKey, m_workSeq);
    AddLog("Pending work journal: " + QByteArray::number(qsizetype(events.size())) +
               " records of the last run wait for the database",
           LogStyle::Information);
    // The last run may have stored them and stopped before the journal was emptied.
    m_uncertain = m_waiting.size() + events.size();
    m_waiting.insert(m_waiting.begin(), events.begin(), events.end());
    ResetAges();
    std::vector<std::pair<int32_t, int32_t>> written;
    m_starting = true;
    const bool stored = Flush(written);
    m_starting = false;
    if (stored)
        return true;
    // Written anew, so a torn last record or damage is not followed by the next appends,
    // and the spills' work waits there as the journal's own. On failure the file is as it
    // was, with every record read, so appends go on after it (the reader passes over a
    // torn record that whole ones follow).
    const bool lacking = m_waiting.size() != events.size() || spilled;
    // What the database holds already is not put on top of its tables again.
    const bool dropped = DropStored();
    if (found.unusable) {
        m_journalFailing = true;
    } else if ((rewrite || lacking || dropped) && !m_journal->Rewrite(m_waiting, error)) {
        AddLog("Pending work journal " + name + " cannot be written anew: " + error,
               LogStyle::Warning);
        m_journalFailing = lacking;
        m_journalRefused = true;
    } else if (rewrite || lacking || dropped) {
        m_journalRecords = m_waiting.size();
    }
    if (m_waiting.empty())
        SpillsStored();
    Changed();
    return m_waiting.empty();
}

void PendingWork::Add(TicketEvent event)
{
    // A System Reset ends the day of the tickets set aside before it too, and the renew
    // those set aside before its moment: where it stands among them is kept (MarkDayWork).
    const bool dayWork = event.kind == Kind::ClearTickets || event.kind == Kind::Renew;
    if (m_depth == 0) {
        // An event outside any batch is a batch of its own.
        Begin();
        m_batch.push_back(std::move(event));
        if (dayWork)
            MarkDayWork();
        std::vector<std::pair<int32_t, int32_t>> written;
        End(written);
        return;
    }
    m_batch.push_back(std::move(event));
    if (dayWork)
        MarkDayWork();
}

bool PendingWork::End(std::vector<std::pair<int32_t, int32_t>> &written)
{
    if (m_depth == 0)
        return false;
    if (--m_depth > 0)
        return true;
    std::vector<TicketEvent> batch;
    batch.swap(m_batch);
    if (m_writer) {
        // Journalled (what the unit's answer waits for), then the writer's.
        if (!batch.empty())
            m_writer->Take(Keep(std::move(batch)));
        for (WriterReport &report : std::exchange(m_deferred, {}))
            Apply(std::move(report));
        return !InMemoryOnly();
    }
    if (batch.empty() && m_waiting.empty())
        return true;
    return Write(std::move(batch), written);
}

bool PendingWork::Flush(std::vector<std::pair<int32_t, int32_t>> &written)
{
    if (m_writer) {
        if (Waiting())
            m_writer->TryNow();
        return !Waiting();
    }
    if (m_waiting.empty())
        return true;
    return Write({}, written);
}

int32_t PendingWork::WrittenId(int32_t placeholder) const
{
    const auto found = m_written.find(placeholder);
    return found == m_written.end() ? 0 : found->second;
}

bool PendingWork::Write(std::vector<TicketEvent> batch,
                        std::vector<std::pair<int32_t, int32_t>> &written)
{
    // The batch is stored with its work keys, the ones the journal keeps if the store
    // fails: a commit cut off after the server stored it then leaves its AppliedWork row,
    // and the next try finds its rows instead of adding them again.
    GiveWorkKeys(batch);
    const bool wasWaiting = !m_waiting.empty();
    std::vector<TicketEvent> all = m_waiting;
    all.insert(all.end(), batch.begin(), batch.end());
    // The new rows stored, for their tickets and the events that name them.
    std::vector<std::pair<int32_t, int32_t>> given;
    StoreOutcome outcome;
    std::vector<RefusedEvent> refused;
    const size_t stored = StoreTicketParts(m_db, all, kWriteStoreMost, m_uncertain, m_written,
                                           given, m_refusedTickets, refused, outcome);
    SetAside(all, refused);
    written.insert(written.end(), given.begin(), given.end());
    if (stored < all.size()) {
        EpisodeFailed(outcome.gaveUp, outcome.lost || outcome.cutOff);
        // The first failure of an outage says why, unless the lost connection said so.
        m_stallReason = outcome.reason.simplified();
        m_refusingRule = outcome.refusingRule;
        if (!wasWaiting && !m_db.InOutage())
            m_db.Outage().Failed("Database not storing: " + m_stallReason +
                                     "; ticket work waits until it can be written",
                                 m_stallReason);
        // The parts stored leave the waiting work; what is left names their rows.
        for (const auto &[placeholder, id] : given)
            m_written[placeholder] = id;
        const size_t fromWaiting = std::min(stored, m_waiting.size());
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(fromWaiting));
        NoteStored(fromWaiting);
        batch.erase(batch.begin(), batch.begin() + qsizetype(stored - fromWaiting));
        NameRows(m_waiting, m_written);
        NameRows(batch, m_written);
        m_uncertain = m_uncertain > stored ? m_uncertain - stored : 0;
        // A commit cut off may have stored the part it ended.
        if (outcome.cutOff)
            m_uncertain = std::max(m_uncertain, std::min(all.size() - stored, kWriteStoreMost));
        if (m_starting && stored > 0)
            AddLog("Pending work journal: " + QByteArray::number(outcome.written) + " written, " +
                       QByteArray::number(outcome.already) +
                       " already stored; the rest waits for the database",
                   LogStyle::Information);
        Keep(std::move(batch));
        return false;
    }
    // Only this write's IDs are wanted after it (the new ticket's own, by its caller):
    // nothing waits that could name an older one.
    m_written.clear();
    m_written.insert(given.begin(), given.end());
    if (!wasWaiting)
        return true;
    // What waited: the batch's own events are new, never stored already.
    const qsizetype waited = qsizetype(m_waiting.size());
    m_waiting.clear();
    ResetAges();
    m_uncertain = 0;
    // The next outage's work has a key of its own.
    m_workKey = 0;
    m_workSeq = 0;
    ClearJournal();
    m_journalFailing = false;
    TellInMemory();
    SpillsStored();
    // A start's journal says what became of it; an outage's end says what ended.
    m_stallReason.clear();
    m_refusingRule.clear();
    const QByteArray counts = ": " + QByteArray::number(waited - outcome.already) + " written, " +
                              QByteArray::number(outcome.already) + " already stored";
    if (m_starting)
        AddLog("Pending work journal" + counts, LogStyle::Information);
    else
        EndEpisode(EpisodeEnded(false) + counts);
    m_episode = false;
    Changed();
    return true;
}

void PendingWork::GiveWorkKeys(std::vector<TicketEvent> &batch)
{
    for (TicketEvent &event : batch) {
        if (event.workKey != 0)
            continue;
        if (m_workKey == 0 || m_workSeq == std::numeric_limits<int32_t>::max()) {
            // A key no earlier work had: 62 random bits.
            m_workKey = qint64(QRandomGenerator::system()->generate64() >> 2) + 1;
            m_workSeq = 0;
            NoteWorkKey(m_workKey, 1);
        }
        event.workKey = m_workKey;
        event.workSeq = ++m_workSeq;
    }
}

std::vector<TicketEvent> PendingWork::Keep(std::vector<TicketEvent> batch)
{
    const size_t before = m_waiting.size();
    const bool wasJournalFailing = m_journalFailing;
    GiveWorkKeys(batch);
    m_waiting.insert(m_waiting.end(), batch.begin(), batch.end());
    NoteKept(batch.size());
    std::vector<TicketEvent> added(m_waiting.begin() + qsizetype(before), m_waiting.end());
    // Nothing new, nothing written: the file is not touched.
    if (m_journal && !added.empty()) {
        QByteArray error;
        const bool rewrite = m_journalFailing;
        const bool ok =
            rewrite ? m_journal->Rewrite(JournalWork(), error) : m_journal->Append(added, error);
        if (ok)
            m_journalRecords =
                rewrite ? m_heldAside.size() + m_waiting.size() : m_journalRecords + added.size();
        // A name the start said is no file is not logged again; a journal that fails is
        // logged once, until it is written again.
        const bool told = m_journalRefused || (m_toldNotAFile && m_journal->NotAFile());
        if (!ok && !told)
            AddLog("Pending work journal " + QFile::encodeName(m_journal->Path()) +
                       " cannot be written: " + error +
                       "; the database's store is the only one for new ticket work",
                   LogStyle::Error);
        else if (ok && m_journalRefused)
            AddLog("Pending work journal written again: " +
                       QByteArray::number(qsizetype(m_waiting.size())) + " records",
                   LogStyle::Information);
        m_journalFailing = !ok;
        m_journalRefused = !ok;
    }
    TellInMemory();
    // With the writer a batch is stalled work only while the database does not store.
    if (!m_writer || m_writerFailing || wasJournalFailing != m_journalFailing)
        Changed();
    return added;
}

void PendingWork::TellInMemory()
{
    // Once per outage: the journal fails while the database does not store. Work that the
    // writer stores between two batches is no outage, whatever the journal does.
    const bool inMemory = m_journalFailing && Stalled();
    if (inMemory && !m_toldInMemory)
        AddLog("Ticket work kept in memory only: the database does not store it and the "
               "journal cannot keep it; dispensers are refused new tickets until it is stored",
               LogStyle::Error);
    m_toldInMemory = inMemory;
}

bool PendingWork::DropStored()
{
    std::vector<TicketEvent> left;
    size_t uncertain = 0;
    {
        DbWork work(m_db, "PendingWork");
        work.Quiet();
        Applied applied;
        std::unordered_set<int32_t> taken;
        if (!ReadApplied(work, m_waiting, applied))
            return false;
        // The new tickets stored already have their rows looked for all together.
        std::vector<const TicketEvent *> adds;
        for (size_t i = 0; i < m_waiting.size(); ++i) {
            const TicketEvent &e = m_waiting[i];
            if (!IsApplied(e, applied)) {
                uncertain += i < m_uncertain ? 1 : 0;
                left.push_back(e);
            } else if (e.kind == Kind::AddTicket && e.ticket < 0) {
                adds.push_back(&e);
            }
        }
        std::vector<int32_t> rows;
        if (!StoredRows(work, adds, taken, rows))
            return false;
        for (size_t k = 0; k < adds.size(); ++k)
            if (rows[k] > 0)
                m_written[adds[k]->ticket] = rows[k];
        // Nothing was written: the reads alone end.
        if (!work.Commit())
            return false;
    }
    if (left.size() == m_waiting.size())
        return false;
    NameRows(left, m_written);
    AddLog(
        "Pending work journal: " + QByteArray::number(qsizetype(m_waiting.size() - left.size())) +
            " records are stored already and are not applied again",
        LogStyle::Information);
    m_waiting.swap(left);
    ResetAges();
    m_uncertain = uncertain;
    return true;
}

void PendingWork::Changed()
{
    if (m_changed)
        m_changed();
}

} // namespace hall
