// The journal of the ticket work waiting for the database: records read back as written,
// a torn last record dropped (the file's load logs it with its size), damage reported once
// and read past; the file rewritten beside itself, its owner's alone, each damaged one kept
// aside under a name of its own, a name that is no regular file left alone, and the space
// it keeps reserved taking its work on a full disk.
#include "engine/journal/workjournal.h"

#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using hall::TicketEvent;

namespace {

std::vector<TicketEvent> Sample()
{
    const QDateTime at(QDate(2026, 4, 5), QTime(8, 30, 15, 123));
    TicketEvent add;
    add.kind = TicketEvent::Kind::AddTicket;
    add.when = at;
    add.ticket = -1;
    add.ticketNo = 17;
    add.serviceId = 2;
    add.counterId = 7;
    add.userId = 40000;
    add.flags = 1;
    add.emergency = true;
    add.text = ";03;01";
    add.mark = 0; // a normal ticket moved into an emergency queue
    TicketEvent call;
    call.kind = TicketEvent::Kind::Announced;
    call.when = at.addSecs(60);
    call.ticket = -1;
    call.counterId = 1;
    call.value = 1;
    TicketEvent shown;
    shown.kind = TicketEvent::Kind::DisplayText;
    shown.when = at.addSecs(61);
    shown.display = 5;
    shown.text = QByteArray("\x00\xff\x01VNI", 6);
    return {add, call, shown};
}

// A pass and a renumbered place, with the restore's columns.
std::vector<TicketEvent> Places()
{
    const QDateTime at(QDate(2026, 4, 5), QTime(8, 31, 15, 5));
    TicketEvent passed;
    passed.kind = TicketEvent::Kind::Waiting;
    passed.when = at.addSecs(30);
    passed.ticket = 12;
    passed.passes = 2;
    passed.queueId = 0;
    passed.order = 11.5;
    TicketEvent place;
    place.kind = TicketEvent::Kind::Place;
    place.when = at.addSecs(31);
    place.ticket = -1;
    place.order = 3;
    place.queueId = 4;
    return {passed, place};
}

QByteArray Journal(const std::vector<TicketEvent> &events)
{
    QByteArray bytes(hall::kJournalMagic, hall::kJournalMagicSize);
    for (const TicketEvent &event : events)
        bytes += hall::JournalRecord(event);
    return bytes;
}

// Damage of the kinds a disk or a crash leaves.
void CorruptByte(QByteArray &bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x5a);
}

void SetLength(QByteArray &bytes, qsizetype recordStart, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        bytes[recordStart + i] = char((length >> (8 * i)) & 0xFF);
}

void AppendZeros(QByteArray &bytes, qsizetype count)
{
    bytes.append(QByteArray(count, '\0'));
}

// Files of this process may grow to `bytes` at most while it lives; a write past it
// fails with EFBIG (its signal ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before = {};
    void (*m_handler)(int) = nullptr;
};

struct Report
{
    std::vector<std::string> reasons;
    qsizetype dropped = 0;
    std::function<void(qsizetype, const char *)> Sink()
    {
        return [this](qsizetype bytes, const char *reason) {
            reasons.emplace_back(reason);
            dropped += bytes;
        };
    }
};

} // namespace

TEST(WorkJournal, ChecksumIsCrc32)
{
    // The check value of CRC-32 (ISO 3309) for "123456789".
    EXPECT_EQ(hall::Crc32("123456789"), 0xCBF43926u);
}

TEST(WorkJournal, RecordsAreReadBackAsWritten)
{
    Report report;
    qsizetype torn = -1;
    EXPECT_EQ(hall::ReadJournal(Journal(Sample()), report.Sink(), &torn), Sample());
    EXPECT_TRUE(report.reasons.empty());
    EXPECT_EQ(torn, 0);
}

// A crash while a record was appended leaves its first bytes: the end of the journal.
TEST(WorkJournal, TornTrailingRecordIsIgnored)
{
    const QByteArray whole = Journal(Sample());
    const qsizetype lastStart = Journal({Sample()[0], Sample()[1]}).size();
    for (qsizetype cut = lastStart + 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Report report;
        qsizetype torn = 0;
        const std::vector<TicketEvent> read =
            hall::ReadJournal(whole.left(cut), report.Sink(), &torn);
        EXPECT_EQ(read, (std::vector<TicketEvent>{Sample()[0], Sample()[1]}));
        EXPECT_TRUE(report.reasons.empty());
        EXPECT_EQ(torn, cut - lastStart);
    }
    // A header cut short is an empty journal.
    Report report;
    EXPECT_TRUE(hall::ReadJournal(whole.left(3), report.Sink()).empty());
    EXPECT_TRUE(report.reasons.empty());
}

// Damage is reported once per run, with the bytes dropped and the reason, and the
// reading goes on at the next whole record: one bad length, header or run of zero bytes
// loses no intact record after it.
TEST(WorkJournal, DamageIsReportedOnceAndTheReadingGoesOnAtTheNextWholeRecord)
{
    std::vector<TicketEvent> five = Sample();
    const std::vector<TicketEvent> places = Places();
    five.insert(five.end(), places.begin(), places.end());
    const QByteArray whole = Journal(five);
    // Where record `i` starts, and its payload's length.
    const auto start = [&five](size_t i) {
        return Journal(std::vector<TicketEvent>(five.begin(), five.begin() + qsizetype(i))).size();
    };
    const auto length = [&](size_t i) {
        return start(i + 1) - start(i) - hall::kJournalRecordHeader;
    };
    std::vector<TicketEvent> all_but_second = five;
    all_but_second.erase(all_but_second.begin() + 1);
    struct Case
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
        std::vector<TicketEvent> read;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"payload byte",
         [&](QByteArray &b) { CorruptByte(b, start(1) + 11); },
         all_but_second,
         {"checksum mismatch"}},
        {"checksum byte",
         [&](QByteArray &b) { CorruptByte(b, start(1) + 4); },
         all_but_second,
         {"checksum mismatch"}},
        {"length beyond any record",
         [&](QByteArray &b) { SetLength(b, start(1), 0x7f000000u + uint32_t(length(1))); },
         all_but_second,
         {"bad record length"}},
        {"length a little longer",
         [&](QByteArray &b) { SetLength(b, start(1), length(1) + 5); },
         all_but_second,
         {"checksum mismatch"}},
        {"length a little shorter",
         [&](QByteArray &b) { SetLength(b, start(1), length(1) - 5); },
         all_but_second,
         {"checksum mismatch"}},
        {"length past the end of the file",
         [&](QByteArray &b) { SetLength(b, start(1), uint32_t(b.size())); },
         all_but_second,
         {"bad record length"}},
        {"header", [](QByteArray &b) { CorruptByte(b, 0); }, five, {"bad journal header"}},
        {"whole header",
         [](QByteArray &b) { b.replace(0, 8, "XXXXXXXX"); },
         five,
         {"bad journal header"}},
        {"no header, a record from the first byte",
         [](QByteArray &b) { b.remove(0, 8); },
         five,
         {}},
        {"zero bytes appended",
         [](QByteArray &b) { AppendZeros(b, 4096); },
         five,
         {"a run of zero bytes"}},
        {"zero bytes between records",
         [&](QByteArray &b) { b.insert(start(2), QByteArray(100, '\0')); },
         five,
         {"a run of zero bytes"}},
        {"a record zeroed",
         [&](QByteArray &b) {
             b.replace(start(1), length(1) + 8, QByteArray(length(1) + 8, '\0'));
         },
         all_but_second,
         {"a run of zero bytes"}},
        {"no journal at all",
         [](QByteArray &b) { b = QByteArray(64, 'x'); },
         {},
         {"not a journal"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = whole;
        c.damage(bytes);
        Report report;
        qsizetype torn = -1;
        EXPECT_EQ(hall::ReadJournal(bytes, report.Sink(), &torn), c.read);
        EXPECT_EQ(report.reasons, c.reasons);
        // A report always drops bytes.
        EXPECT_EQ(report.dropped > 0, !c.reasons.empty());
        EXPECT_EQ(torn, 0);
        EXPECT_LE(report.dropped, bytes.size() - Journal(c.read).size() + hall::kJournalMagicSize);
    }
}

// A payload with a sound checksum that holds no event (a kind this program does not know).
TEST(WorkJournal, APayloadThatIsNoEventIsDropped)
{
    QByteArray payload;
    ASSERT_TRUE(hall::EncodeTicketEvent(Sample()[1], payload));
    payload[0] = '\x7f';
    QByteArray record;
    const auto put = [&record](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            record.append(char((v >> (8 * i)) & 0xFF));
    };
    put(uint32_t(payload.size()));
    put(hall::Crc32(payload));
    Report report;
    const QByteArray bytes =
        Journal({Sample()[0]}) + record + payload + hall::JournalRecord(Sample()[2]);
    EXPECT_EQ(hall::ReadJournal(bytes, report.Sink()),
              (std::vector<TicketEvent>{Sample()[0], Sample()[2]}));
    ASSERT_EQ(report.reasons.size(), 1u);
    EXPECT_EQ(report.reasons[0], std::string("not a ticket event"));
}

// The restore's columns are read back as written. A record written before they were
// journalled ends with its text: it reads with the places left as they are; a place event
// needs them.
TEST(WorkJournal, QueuePlacesAreKeptAndARecordWithoutThemReadsAsBefore)
{
    std::vector<TicketEvent> events = Places();
    events.insert(events.begin(), Sample()[0]);
    EXPECT_EQ(hall::ReadJournal(Journal(events), {}), events);

    const TicketEvent passed = Places()[0];
    QByteArray payload;
    ASSERT_TRUE(hall::EncodeTicketEvent(passed, payload));
    const QByteArray earlier = payload.left(payload.size() - (2 + 2 + 4 + 8) - (8 + 4));
    TicketEvent read;
    ASSERT_TRUE(hall::DecodeTicketEvent(earlier, read));
    EXPECT_EQ(read.kind, TicketEvent::Kind::Waiting);
    EXPECT_EQ(read.ticket, 12);
    EXPECT_EQ(read.queueId, -1);
    EXPECT_EQ(read.passes, 0);
    EXPECT_EQ(read.order, 0);
    EXPECT_EQ(read.mark, -1);

    const TicketEvent place = Places()[1];
    ASSERT_TRUE(hall::EncodeTicketEvent(place, payload));
    EXPECT_FALSE(hall::DecodeTicketEvent(payload.left(payload.size() - 16 - 12), read));
    TicketEvent nowhere = place;
    nowhere.order = std::nan("");
    EXPECT_FALSE(hall::EncodeTicketEvent(nowhere, payload));
}

// A renew (the end of the day it archives and the seconds to its own moment), a System Reset's
// clear, a start's move of an earlier day's rows (with the highest row it leaves), the
// archive's auto-delete, a unit's offered number and a wrong clock noticed of the renew are
// read back as written, with their work's key; all came with the work keys' layout, so a
// record of any cut to an earlier layout is no event.
TEST(WorkJournal, ARenewAndAResetsClearAreKeptWithTheirWorkKeysOnly)
{
    for (const TicketEvent::Kind kind :
         {TicketEvent::Kind::Renew, TicketEvent::Kind::ClearTickets, TicketEvent::Kind::EarlierDay,
          TicketEvent::Kind::OldArchive, TicketEvent::Kind::Offer, TicketEvent::Kind::WrongClock}) {
        TicketEvent day;
        day.kind = kind;
        day.when = QDateTime(QDate(2026, 4, 5), QTime(6, 30));
        day.userId = kind == TicketEvent::Kind::EarlierDay ? 4711 : 0;
        day.counterId = kind == TicketEvent::Kind::Renew ? 9 : 0;
        if (kind == TicketEvent::Kind::Offer) {
            day.display = 12;
            day.serviceId = 2;
            day.ticketNo = 45;
        }
        day.workKey = 77;
        day.workSeq = 3;
        const std::vector<TicketEvent> events{Sample()[0], day, Sample()[1]};
        EXPECT_EQ(hall::ReadJournal(Journal(events), {}), events) << int(kind);
        QByteArray payload;
        ASSERT_TRUE(hall::EncodeTicketEvent(day, payload));
        TicketEvent read;
        for (const int cut : {8 + 4, 2 + 2 + 4 + 8 + 8 + 4})
            EXPECT_FALSE(hall::DecodeTicketEvent(payload.left(payload.size() - cut), read))
                << int(kind) << " cut by " << cut;
    }
}

// The key of the journalled work and the event's number there are read back as written; a
// record written before they were journalled ends with its places and reads without a key.
// A key without a number (or the other way round) is no event.
TEST(WorkJournal, TheWorkKeyIsKeptAndARecordWithoutItReadsAsBefore)
{
    std::vector<TicketEvent> events = Sample();
    events[0].workKey = 0x3ffffffffffffff1;
    events[0].workSeq = 1;
    events[1].workKey = 0x3ffffffffffffff1;
    events[1].workSeq = 2;
    EXPECT_EQ(hall::ReadJournal(Journal(events), {}), events);

    QByteArray payload;
    ASSERT_TRUE(hall::EncodeTicketEvent(events[1], payload));
    TicketEvent read;
    ASSERT_TRUE(hall::DecodeTicketEvent(payload.left(payload.size() - (8 + 4)), read));
    TicketEvent unkeyed = events[1];
    unkeyed.workKey = 0;
    unkeyed.workSeq = 0;
    EXPECT_EQ(read, unkeyed);

    for (const auto &[key, seq] : {std::pair<int64_t, int32_t>{5, 0}, {0, 3}, {-5, 1}, {5, -1}}) {
        TicketEvent broken = events[0];
        broken.workKey = key;
        broken.workSeq = seq;
        ASSERT_TRUE(hall::EncodeTicketEvent(broken, payload));
        EXPECT_FALSE(hall::DecodeTicketEvent(payload, read)) << key << " " << seq;
    }
}

TEST(WorkJournal, TheFileIsAppendedRewrittenAndCleared)
{
    hall::test::TestDir dir;
    hall::WorkJournal journal(QDir(dir.Path()).filePath(QStringLiteral("PendingWork.jnl")));
    const std::vector<TicketEvent> s = Sample();
    QByteArray error;
    ASSERT_TRUE(journal.Append({s[0]}, error)) << error.constData();
    ASSERT_TRUE(journal.Append({s[1], s[2]}, error)) << error.constData();
    EXPECT_EQ(journal.Load(), s);
    ASSERT_TRUE(journal.Rewrite({s[2]}, error));
    EXPECT_EQ(journal.Load(), std::vector<TicketEvent>{s[2]});
    ASSERT_TRUE(journal.Clear(error));
    EXPECT_TRUE(journal.Load().empty());
    EXPECT_EQ(QFile(journal.Path()).size(), 0);
    // A file in a folder that cannot be made fails with a reason.
    hall::WorkJournal nowhere(QDir(dir.Path()).filePath(QStringLiteral("PendingWork.jnl/x")));
    EXPECT_FALSE(nowhere.Append({s[0]}, error));
    EXPECT_FALSE(error.isEmpty());
}

// A rewrite that cannot be written (here: the file size limit; a full disk alike) leaves
// the journal as it was, and names the system's error. A rewrite that goes through leaves
// nothing beside the journal.
TEST(WorkJournal, AFailedRewriteLeavesTheJournalAsItWas)
{
    hall::test::TestDir dir;
    hall::WorkJournal journal(QDir(dir.Path()).filePath(QStringLiteral("PendingWork.jnl")));
    const std::vector<TicketEvent> s = Sample();
    QByteArray error;
    ASSERT_TRUE(journal.Append(s, error)) << error.constData();
    {
        const FileSizeLimit limit(40);
        EXPECT_FALSE(journal.Rewrite({s[1], s[2], s[0], s[1]}, error));
    }
    EXPECT_EQ(error, QByteArray(std::strerror(EFBIG)));
    EXPECT_EQ(journal.Load(), s);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files),
              QStringList{QStringLiteral("PendingWork.jnl")});

    ASSERT_TRUE(journal.Rewrite({s[2]}, error)) << error.constData();
    EXPECT_EQ(journal.Load(), std::vector<TicketEvent>{s[2]});
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files),
              QStringList{QStringLiteral("PendingWork.jnl")});
}

// The journal holds ticket data: a new one, and one written anew, is its owner's alone.
TEST(WorkJournal, TheJournalIsReadableByItsOwnerOnly)
{
    hall::test::TestDir dir;
    const QString path = QDir(dir.Path()).filePath(QStringLiteral("PendingWork.jnl"));
    hall::WorkJournal journal(path);
    QByteArray error;
    const auto mode = [&path] {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    };
    ASSERT_TRUE(journal.Append({Sample()[0]}, error));
    EXPECT_EQ(mode(), 0600u);
    ASSERT_TRUE(journal.Rewrite({Sample()[1]}, error));
    EXPECT_EQ(mode(), 0600u);
}

// Something of the journal's name that is no regular file is never opened for good (a
// FIFO's open would wait for a writer for ever): every call fails at once with a reason
// and leaves it as it is.
TEST(WorkJournal, ANameThatIsNoRegularFileIsNotUsed)
{
    hall::test::TestDir dir;
    const QString path = QDir(dir.Path()).filePath(QStringLiteral("PendingWork.jnl"));
    const QByteArray name = QFile::encodeName(path);
    const std::pair<const char *, std::function<bool()>> kinds[] = {
        {"folder", [&] { return QDir().mkdir(path); }},
        {"FIFO", [&] { return ::mkfifo(name.constData(), 0600) == 0; }},
    };
    for (const auto &[kind, make] : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(make());
        hall::WorkJournal journal(path);
        hall::JournalFound found;
        EXPECT_TRUE(journal.Load(&found).empty());
        EXPECT_TRUE(found.unusable);
        QByteArray error;
        EXPECT_FALSE(journal.Append(Sample(), error));
        EXPECT_EQ(error, "not a regular file");
        error.clear();
        EXPECT_FALSE(journal.Rewrite(Sample(), error));
        EXPECT_EQ(error, "not a regular file");
        error.clear();
        EXPECT_FALSE(journal.Clear(error));
        EXPECT_EQ(error, "not a regular file");
        error.clear();
        EXPECT_FALSE(journal.Reserve(error));
        EXPECT_EQ(error, "not a regular file");
        QString aside;
        EXPECT_FALSE(journal.KeepAside(aside, error));
        struct stat info = {};
        ASSERT_EQ(::lstat(name.constData(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode));
        EXPECT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }
}

// A damaged journal is copied aside whole before anything writes it anew.
TEST(WorkJournal, ADamagedJournalIsKeptAside)
{
    hall::test::TestDir dir;
    const QString path = QDir(dir.Path()).filePath(QStringLiteral("PendingWork.jnl"));
    QByteArray bytes = Journal(Sample());
    CorruptByte(bytes, hall::kJournalMagicSize + 20);
    dir.Write(QStringLiteral("PendingWork.jnl"), bytes);
    hall::WorkJournal journal(path);
    hall::JournalFound found;
    EXPECT_EQ(journal.Load(&found), (std::vector<TicketEvent>{Sample()[1], Sample()[2]}));
    EXPECT_GT(found.damaged, 0);
    EXPECT_EQ(found.torn, 0);
    QString aside;
    QByteArray error;
    ASSERT_TRUE(journal.KeepAside(aside, error)) << error.constData();
    EXPECT_EQ(aside, path + QStringLiteral(".bad"));
    EXPECT_EQ(dir.Read(QStringLiteral("PendingWork.jnl.bad")), bytes);
    EXPECT_EQ(dir.Read(QStringLiteral("PendingWork.jnl")), bytes);

    // The next damaged journals are kept under names of their own beside the first.
    QByteArray later = Journal(Places());
    CorruptByte(later, hall::kJournalMagicSize + 3);
    for (const char *name : {"PendingWork.jnl.bad.2", "PendingWork.jnl.bad.3"}) {
        SCOPED_TRACE(name);
        later += '!';
        dir.Write(QStringLiteral("PendingWork.jnl"), later);
        ASSERT_TRUE(journal.KeepAside(aside, error)) << error.constData();
        EXPECT_EQ(aside, QDir(dir.Path()).filePath(QLatin1String(name)));
        EXPECT_EQ(dir.Read(QLatin1String(name)), later);
    }
    EXPECT_EQ(dir.Read(QStringLiteral("PendingWork.jnl.bad")), bytes);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 4);
}

// A journal torn by a crash loses its last record: the load says so once, with the size.
TEST(WorkJournal, ATornLastRecordIsLoggedWithItsSize)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::test::TestDir dir;
    const QByteArray whole = Journal(Sample());
    const qsizetype lastStart = Journal({Sample()[0], Sample()[1]}).size();
    dir.Write(QStringLiteral("PendingWork.jnl"), whole.left(lastStart + 5));
    hall::WorkJournal journal(dir.File(QStringLiteral("PendingWork.jnl")));
    hall::JournalFound found;
    EXPECT_EQ(journal.Load(&found), (std::vector<TicketEvent>{Sample()[0], Sample()[1]}));
    EXPECT_EQ(found.torn, 5);
    EXPECT_EQ(log.Count("a torn last record of 5 bytes dropped"), 1)
        << log.Lines().join('\n').constData();
    // A whole journal says nothing of the kind.
    dir.Write(QStringLiteral("PendingWork.jnl"), whole);
    EXPECT_EQ(journal.Load(), Sample());
    EXPECT_EQ(log.Count("torn"), 1);
}

// The disk under the journal is full (filled by something else, as the database's own
// growth does): the space the journal reserved at the start takes the work, and the file
// holds nothing but its records. Once the reserve is spent an append fails and says why,
// leaving no cut record behind; with space back the reserve is made again.
TEST(WorkJournal, AFullDiskTakesTheJournalsWorkUntilItsReserveIsSpent)
{
    hall::test::SmallFileSystem disk(4 * hall::kJournalReserve);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why().constData();
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    hall::WorkJournal journal(disk.Path() + QStringLiteral("/PendingWork.jnl"));
    QByteArray error;
    ASSERT_TRUE(journal.Reserve(error)) << error.constData();
    EXPECT_EQ(QFile(journal.Path()).size(), 0);
    ASSERT_TRUE(disk.Fill());

    // Thousands of events go in, appended as the engine appends them (a batch a ticket).
    const std::vector<TicketEvent> batch = Sample();
    std::vector<TicketEvent> kept;
    const qsizetype batchBytes = Journal(batch).size() - hall::kJournalMagicSize;
    const int fitting = int((hall::kJournalReserve - hall::kJournalMagicSize) / batchBytes);
    for (int i = 0; i < fitting; ++i) {
        ASSERT_TRUE(journal.Append(batch, error)) << "batch " << i << ": " << error.constData();
        kept.insert(kept.end(), batch.begin(), batch.end());
    }
    EXPECT_GT(kept.size(), 4000u);
    EXPECT_FALSE(journal.Full());
    EXPECT_EQ(QFile(journal.Path()).size(), Journal(kept).size());
    EXPECT_EQ(log.Count("its reserve cannot be renewed (No space left on device)"), 1)
        << log.Lines().join('\n').constData();

    // Spent: the append fails, says so, and leaves the journal whole.
    bool failed = false;
    for (int i = 0; i < 4 && !failed; ++i) {
        failed = !journal.Append(batch, error);
        if (!failed)
            kept.insert(kept.end(), batch.begin(), batch.end());
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(error, QByteArray(std::strerror(ENOSPC)) + " (the journal's reserve is spent)");
    EXPECT_TRUE(journal.Full());
    EXPECT_EQ(journal.Load(), kept);
    EXPECT_EQ(QFile(journal.Path()).size(), Journal(kept).size());

    // Space comes back: the next append goes in and the reserve is whole again.
    disk.Free();
    ASSERT_TRUE(journal.Append(batch, error)) << error.constData();
    kept.insert(kept.end(), batch.begin(), batch.end());
    EXPECT_FALSE(journal.Full());
    EXPECT_EQ(journal.Load(), kept);
    EXPECT_EQ(log.Count("its reserve is whole again"), 1);
    // Emptied once the work is stored, it keeps its reserve for the next outage.
    ASSERT_TRUE(journal.Clear(error));
    ASSERT_TRUE(disk.Fill());
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(journal.Append(batch, error)) << "batch " << i << ": " << error.constData();
    EXPECT_EQ(journal.Load().size(), 100 * batch.size());
}
