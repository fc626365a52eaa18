// The journal of the ticket work waiting for the database: records read back as written,
// a torn last record dropped without a report, damage reported and passed over.
#include "engine/db/workjournal.h"

#include "tests/support/testdir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

TEST(WorkJournal, DamageIsReportedAndPassedOver)
{
    const QByteArray whole = Journal(Sample());
    const qsizetype second = Journal({Sample()[0]}).size();
    struct Case
    {
        const char *name;
        qsizetype at;
        char value;
        std::vector<TicketEvent> read;
        const char *reason;
    };
    const std::vector<TicketEvent> s = Sample();
    const Case cases[] = {
        {"payload byte",
         second + hall::kJournalRecordHeader + 3,
         'x',
         {s[0], s[2]},
         "checksum mismatch"},
        {"checksum byte", second + 4, 'x', {s[0], s[2]}, "checksum mismatch"},
        {"length beyond any record", second + 3, '\x7f', {s[0]}, "bad record length"},
        {"header", 0, 'X', {}, "not a journal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = whole;
        bytes[c.at] = c.value;
        Report report;
        EXPECT_EQ(hall::ReadJournal(bytes, report.Sink()), c.read);
        ASSERT_EQ(report.reasons.size(), 1u);
        EXPECT_EQ(report.reasons[0], c.reason);
        EXPECT_GT(report.dropped, 0);
    }
}

// A payload with a sound checksum that holds no event (a kind this program does not know).
TEST(WorkJournal, APayloadThatIsNoEventIsDropped)
{
    QByteArray payload;
    ASSERT_TRUE(hall::EncodeTicketEvent(Sample()[1], payload));
    payload[0] = '\x09';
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
    const QByteArray earlier = payload.left(payload.size() - (2 + 2 + 4 + 8));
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
    EXPECT_FALSE(hall::DecodeTicketEvent(payload.left(payload.size() - 16), read));
    TicketEvent nowhere = place;
    nowhere.order = std::nan("");
    EXPECT_FALSE(hall::EncodeTicketEvent(nowhere, payload));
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
