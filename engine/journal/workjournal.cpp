// The journal file of the work waiting for the database: read, appended, written anew
// beside itself and renamed over, emptied, kept aside when damaged, its reserve kept.
#include "engine/journal/workjournal.h"

#include "engine/db/database.h"
#include "engine/journal/journalfile.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hall {

namespace {

// The copy a rewrite writes beside the file: its path with this added.
constexpr char kRewriteSuffix[] = ".new";
// Copies kept beside a file under one name, at most (".bad", ".bad.2", ...).
constexpr int kMaxAside = 9999;

// Puts `bytes` in the place of the file at `path` in one step: written and flushed
// beside it, renamed over it, the folder flushed. On failure the file is as it was.
// `written` (when given) is called with the new file before it is flushed.
bool ReplaceFile(const QString &path, const QByteArray &bytes, QByteArray &error,
                 const std::function<void(int fd, qint64 end)> &written = {}, int *code = nullptr)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = kNotAFile;
        return false;
    }
    const QString beside = path + QLatin1String(kRewriteSuffix);
    const int fd = OpenRegular(beside, O_WRONLY | O_CREAT | O_TRUNC, error);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes, error, code);
    if (ok && written)
        written(fd, bytes.size());
    ok = ok && SyncFile(fd, error);
    ::close(fd);
    if (ok && std::rename(QFile::encodeName(beside).constData(),
                          QFile::encodeName(path).constData()) != 0) {
        error = SystemError(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(QFile::encodeName(beside).constData());
        return false;
    }
    return SyncFolder(path, error);
}

QByteArray Records(const std::vector<TicketEvent> &events, QByteArray &error)
{
    QByteArray bytes;
    for (const TicketEvent &event : events) {
        const QByteArray record = JournalRecord(event);
        if (record.isEmpty()) {
            error = "a record is too long";
            return {};
        }
        bytes += record;
    }
    return bytes;
}

// Gives the file at `from` a second name, the first free one of `base`, `base`.2,
// `base`.3, ... into `to`: a link never takes a name that is there.
bool LinkFirstFree(const QString &from, const QString &base, QString &to, QByteArray &error)
{
    const QByteArray source = QFile::encodeName(from);
    for (int n = 1; n <= kMaxAside; ++n) {
        to = base + (n > 1 ? QStringLiteral(".") + QString::number(n) : QString());
        if (::link(source.constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        if (errno != EEXIST) {
            error = SystemError(errno);
            return false;
        }
    }
    error = "every name for it is taken";
    return false;
}

} // namespace

bool WorkJournal::ReadFile(QByteArray &bytes, QByteArray &error) const
{
    const int fd = OpenRegular(m_path, O_RDONLY, error);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = SystemError(errno);
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(buffer, n);
    }
}

std::vector<TicketEvent> WorkJournal::Load(JournalFound *found) const
{
    JournalFound seen;
    std::vector<TicketEvent> events;
    const QByteArray name = QFile::encodeName(m_path);
    QByteArray bytes;
    QByteArray error;
    if (!QFileInfo::exists(m_path)) {
        // No journal yet.
    } else if (!ReadFile(bytes, error)) {
        seen.unusable = true;
        AddLog("Pending work journal " + name + " cannot be read: " + error, LogStyle::Error);
    } else {
        events = ReadJournal(
            bytes,
            [&name, &seen](qsizetype dropped, const char *reason) {
                seen.damaged += dropped;
                AddLog("Pending work journal " + name + ": " + QByteArray::number(dropped) +
                           " bytes dropped, " + reason,
                       LogStyle::Warning);
            },
            &seen.torn);
        if (seen.torn > 0)
            AddLog("Pending work journal " + name + ": a torn last record of " +
                       QByteArray::number(seen.torn) +
                       " bytes dropped (cut off while it was written)",
                   LogStyle::Warning);
    }
    if (found)
        *found = seen;
    return events;
}

bool WorkJournal::Reserve(QByteArray &error)
{
    m_keepReserve = true;
    const bool created = !QFileInfo::exists(m_path);
    const int fd = OpenRegular(m_path, O_WRONLY | O_CREAT, error);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        error = SystemError(errno);
    else
        KeepReserve(fd, info.st_size);
    ::close(fd);
    return ok && (!created || SyncFolder(m_path, error));
}

bool WorkJournal::Append(const std::vector<TicketEvent> &events, QByteArray &error)
{
    QByteArray bytes = Records(events, error);
    if (bytes.isEmpty() && !events.empty())
        return false;
    const bool created = !QFileInfo::exists(m_path);
    const int fd = OpenRegular(m_path, O_WRONLY | O_CREAT | O_APPEND, error);
    if (fd < 0)
        return false;
    struct stat info = {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        error = SystemError(errno);
    qint64 start = ok ? info.st_size : 0;
    // A file that holds less than a header (a crash while it was started) begins anew. An
    // empty one is not cut, which would give up its reserve.
    if (ok && start < kJournalMagicSize) {
        if (start > 0) {
            ok = ::ftruncate(fd, 0) == 0;
            if (!ok)
                error = SystemError(errno);
            m_reservedTo = 0;
            start = 0;
        }
        bytes.prepend(QByteArray(kJournalMagic, kJournalMagicSize));
    }
    int code = 0;
    const bool opened = ok;
    ok = ok && WriteAll(fd, bytes, error, &code);
    m_full = !ok && code == ENOSPC;
    if (m_full && !m_cannotReserve)
        error += " (the journal's reserve is spent)";
    if (ok) {
        KeepReserve(fd, start + bytes.size());
    } else if (opened && ::ftruncate(fd, start) == 0) {
        // A record cut off by the failed write is taken back, so the next append follows
        // a whole one.
        m_reservedTo = 0;
    }
    ok = ok && SyncFile(fd, error);
    ::close(fd);
    ok = ok && (!created || SyncFolder(m_path, error));
    // The upkeep's copy lacks them: they follow its snapshot.
    if (ok && m_noting)
        m_upkeepTail.insert(m_upkeepTail.end(), events.begin(), events.end());
    return ok;
}

bool WorkJournal::Rewrite(const std::vector<TicketEvent> &events, QByteArray &error)
{
    CancelUpkeep();
    const QByteArray records = Records(events, error);
    if (records.isEmpty() && !events.empty())
        return false;
    m_reservedTo = 0;
    int code = 0;
    const bool ok = ReplaceFile(
        m_path, QByteArray(kJournalMagic, kJournalMagicSize) + records, error,
        [this](int fd, qint64 end) { KeepReserve(fd, end); }, &code);
    if (!ok)
        m_reservedTo = 0; // the reserve made was the copy's
    m_full = !ok && code == ENOSPC;
    return ok;
}

bool WorkJournal::Clear(QByteArray &error)
{
    CancelUpkeep();
    if (!QFileInfo::exists(m_path))
        return true;
    const int fd = OpenRegular(m_path, O_WRONLY, error);
    if (fd < 0)
        return false;
    // Cutting the file gives up the space past its end too: the reserve is made again.
    // Not synced: what a crash may give back of the work cleared is stored work, which a
    // start applies no second time (its work keys), and the next append's sync makes the
    // cut durable with the append. The hall's thread syncs once a key, not twice.
    const bool ok = ::ftruncate(fd, 0) == 0;
    if (!ok)
        error = SystemError(errno);
    m_reservedTo = 0;
    if (ok)
        KeepReserve(fd, 0);
    ::close(fd);
    return ok;
}

bool WorkJournal::KeepAside(QString &aside, QByteArray &error) const
{
    QByteArray bytes;
    if (!ReadFile(bytes, error))
        return false;
    // Written whole beside the journal, then given the first free name.
    const QString copy = m_path + QStringLiteral(".bad.new");
    const int fd = OpenRegular(copy, O_WRONLY | O_CREAT | O_TRUNC, error);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, bytes, error) && SyncFile(fd, error);
    ::close(fd);
    const bool named = ok && LinkFirstFree(copy, m_path + QStringLiteral(".bad"), aside, error);
    ::unlink(QFile::encodeName(copy).constData());
    return named && SyncFolder(m_path, error);
}

bool WorkJournal::MoveAside(const QString &suffix, QString &to, QByteArray &error) const
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0) {
        error = SystemError(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = kNotAFile;
        return false;
    }
    if (!LinkFirstFree(m_path, m_path + suffix, to, error))
        return false;
    ::unlink(QFile::encodeName(m_path).constData());
    return SyncFolder(m_path, error);
}

bool WorkJournal::NotAFile() const
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(m_path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

WorkJournal::~WorkJournal()
{
    StopUpkeep(QDeadlineTimer(kWorkerStopWait));
}

bool WorkJournal::StartUpkeep(std::vector<TicketEvent> events, UpkeepDone done)
{
    if (UpkeepRunning())
        return false;
    m_upkeepTail.clear();
    m_upkeepDone = std::move(done);
    m_noting = true;
    const QString copy = m_path + QLatin1String(kUpkeepSuffix);
    m_upkeep = std::make_unique<JournalUpkeep>(
        copy, std::move(events), m_keepReserve && !m_cannotReserve,
        [this, copy](UpkeepWritten written) { TakeUpkeep(copy, std::move(written)); });
    return true;
}

void WorkJournal::TakeUpkeep(const QString &copy, UpkeepWritten written)
{
    const std::vector<TicketEvent> tail = std::exchange(m_upkeepTail, {});
    const UpkeepDone done = std::exchange(m_upkeepDone, {});
    m_noting = false;
    QByteArray error = written.error;
    bool ok = written.ok && AppendTail(copy, written, tail, error);
    if (ok && m_upkeep->KilledAt(UpkeepStep::Tail, tail.size()))
        return;
    // The one switch: before it the file is the old one, whole; after it the copy, whole.
    if (ok && std::rename(QFile::encodeName(copy).constData(),
                          QFile::encodeName(m_path).constData()) != 0) {
        error = SystemError(errno);
        ok = false;
    }
    if (!ok && written.ok) {
        ::unlink(QFile::encodeName(copy).constData());
        m_reservedTo = 0; // the reserve made may be the copy's
    }
    ok = ok && SyncFolder(m_path, error);
    if (done)
        done(ok, ok ? written.records + tail.size() : 0, error);
}

bool WorkJournal::AppendTail(const QString &copy, const UpkeepWritten &written,
                             const std::vector<TicketEvent> &tail, QByteArray &error)
{
    const QByteArray bytes = Records(tail, error);
    if (bytes.isEmpty() && !tail.empty())
        return false;
    const int fd = OpenRegular(copy, O_WRONLY | O_APPEND, error);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes, error);
    if (ok) {
        m_reservedTo = written.reservedTo;
        KeepReserve(fd, written.end + bytes.size());
    }
    // The worker flushed the rest.
    ok = ok && (bytes.isEmpty() || SyncFile(fd, error));
    ::close(fd);
    return ok;
}

void WorkJournal::CancelUpkeep()
{
    if (m_upkeep)
        m_upkeep->Cancel();
    m_noting = false;
    m_upkeepTail.clear();
    m_upkeepDone = {};
}

bool WorkJournal::StopUpkeep(QDeadlineTimer end)
{
    if (!m_upkeep)
        return true;
    CancelUpkeep();
    const bool ended = m_upkeep->Stop(end);
    m_upkeep.reset();
    return ended;
}

void WorkJournal::RemoveLeftovers() const
{
    for (const QString &copy :
         {m_path + QLatin1String(kUpkeepSuffix), m_path + QLatin1String(kRewriteSuffix)}) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(copy).constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(QFile::encodeName(copy).constData());
    }
}

void WorkJournal::KeepReserve(int fd, qint64 end)
{
    if (!m_keepReserve || m_cannotReserve || end + kJournalReserve / 2 <= m_reservedTo)
        return;
    const QByteArray name = QFile::encodeName(m_path);
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, kJournalReserve) == 0) {
        if (m_reserveShort)
            AddLog("Pending work journal " + name + ": its reserve is whole again",
                   LogStyle::Information);
        m_reserveShort = false;
        m_reservedTo = end + kJournalReserve;
        return;
    }
    const int code = errno;
    if (code == EOPNOTSUPP || code == ENOSYS) {
        m_cannotReserve = true;
        AddLog("Pending work journal " + name +
                   ": its file system cannot reserve space for it; a full disk refuses its work",
               LogStyle::Warning);
        return;
    }
    if (m_reserveShort)
        return;
    m_reserveShort = true;
    AddLog("Pending work journal " + name + ": its reserve cannot be renewed (" +
               SystemError(code) + "); " +
               QByteArray::number(std::max<qint64>(m_reservedTo - end, 0) / 1024) +
               " KB of it are left, then dispensers are refused new tickets",
           LogStyle::Warning);
}

} // namespace hall
