// A start against a server far away costs round trips, not statements a ticket: through the
// tests' proxy, which counts the round trips, the replay of a journal whose work the
// database stored already asks about its tickets many at a time, the hall's tables are read
// without a savepoint a read, and every counter's last ticket comes from one read.
#include "tests/engine/db/silenthostfixture.h"

#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/dbwork.h"
#include "engine/db/queueplaces.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/ticketstore.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/renew.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/inifile.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/db/seededhall.h"
#include "tests/support/testdir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

using hall::test::Engine;
using hall::test::SilentHost;

namespace {

using Kind = hall::TicketEvent::Kind;

// A queue engine on `db`, its bus never opened.
struct FarEngine
{
    FarEngine(hall::Database &db, const hall::Clock &clock)
        : e{*tables, run, options, bus, db, clock, nullptr, {}}
    {
    }
    hall::BusPort port;
    hall::Bus bus{port};
    hall::SystemOptions options;
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::QueueEngine e;
};

class FarStart : public SilentHost
{
protected:
    void SetUp() override
    {
        SilentHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the hall's own round trips go through the proxy from here on.
        m_hall.Pending().StopWriter();
    }

    // `tickets` new tickets, each with its call and its finish, as one work.
    std::vector<hall::TicketEvent> Tickets(int tickets) const
    {
        std::vector<hall::TicketEvent> events;
        int32_t seq = 0;
        for (int i = 0; i < tickets; ++i) {
            hall::TicketEvent e;
            e.when = m_clock.Now().addMSecs(i);
            e.ticket = -(i + 1);
            e.ticketNo = int16_t(i + 1);
            e.serviceId = 1;
            e.text = ";01";
            e.workKey = 77;
            for (const Kind kind : {Kind::AddTicket, Kind::Announced, Kind::Finish}) {
                e.kind = kind;
                e.counterId = kind == Kind::AddTicket ? 0 : 1;
                e.workSeq = ++seq;
                events.push_back(e);
            }
        }
        return events;
    }
};

// A killed program's journal whose work is stored but for its last tickets: its replay asks
// about the stored tickets in a few statements, whatever their number, and stores the rest
// once.
TEST_P(FarStart, AReplayAsksAboutTheStoredTicketsManyAtATime)
{
    constexpr int kTickets = 120;
    constexpr int kLeft = 2; // the tickets whose events were not stored
    const std::vector<hall::TicketEvent> events = Tickets(kTickets);
    {
        const std::vector<hall::TicketEvent> stored(events.begin(), events.end() - kLeft * 3);
        std::unordered_map<int32_t, int32_t> ids;
        hall::StoreOutcome outcome;
        ASSERT_TRUE(hall::StoreTicketEvents(m_db, stored, 0, {}, ids, outcome));
    }
    hall::test::TestDir folder;
    const QString path = QDir(folder.Path()).filePath(QLatin1String(hall::kPendingJournalName));
    QByteArray error;
    ASSERT_TRUE(hall::WorkJournal(path).Append(events, error)) << error.constData();

    hall::Database far(folder.Path(), m_clock);
    hall::SqlLogin login = ProxyLogin();
    ASSERT_TRUE(far.OpenDatabase(login, nullptr));
    const int before = m_proxy->RoundTrips();
    EXPECT_TRUE(far.Pending().UseJournal(path, {}, hall::PendingWork::Writer::Later))
        << LogText().constData();
    // The lock, the work keys, the stored tickets' rows, the new rows, their changes, the
    // keys' numbers: a statement each, with the transaction's two ends.
    EXPECT_LE(m_proxy->RoundTrips() - before, 12);
    EXPECT_EQ(TicketRows(), kTickets);
    EXPECT_TRUE(LogText().contains(QByteArray::number((kTickets - kLeft) * 3) + " already stored"))
        << LogText().constData();
    far.CloseDatabase();
}

// An open of the hall's database: the login, the driver's own set-up, the session's settings
// in one statement (before: three, the time-outs, the keep-alives and the zone) and the
// schema's version in one read (before: the catalog's list of tables first; 14 in all).
TEST_P(FarStart, TheOpenSetsTheSessionInOneStatement)
{
    hall::test::TestDir folder;
    hall::Database far(folder.Path(), m_clock);
    hall::SqlLogin login = ProxyLogin();
    const int before = m_proxy->RoundTrips();
    ASSERT_TRUE(far.OpenDatabase(login, nullptr)) << LogText().constData();
    // 11 on a quiet machine; a loaded one was seen to take one more, and the catalog's read
    // takes one more than that.
    EXPECT_LE(m_proxy->RoundTrips() - before, 12) << LogText().constData();
    EXPECT_FALSE(LogText().contains("time zone")) << LogText().constData();
    far.CloseDatabase();
}

// A start's renew check on a day already renewed, then its move of earlier days' rows: the
// renew date read once, in a statement with no transaction around it, and a read that finds
// no row to move (before: 8, the read's BEGIN and COMMIT, and the move's transaction).
TEST_P(FarStart, AStartReadsTheRenewDateOnce)
{
    hall::test::SeedHall(
        [this](const QString &sql, const QVariantList &values) { Exec(sql, values); });
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today()));
    Exec(QStringLiteral(R"(DELETE FROM "rData")"));
    hall::test::TestDir folder;
    hall::IniFile corsys(QDir(folder.Path()).filePath(QStringLiteral("Corsys.ini")));
    FarEngine far{m_hall, m_clock};
    hall::QueueEngine &e = far.e;
    const int before = m_proxy->RoundTrips();
    EXPECT_FALSE(hall::CheckRenew(e, corsys, true, {}));
    ASSERT_TRUE(hall::ArchiveEarlierDays(e)) << LogText().constData();
    // The date's read and the read for rows to move.
    EXPECT_LE(m_proxy->RoundTrips() - before, 3);
}

// The hall's tables as a start reads them (LoadHall), then every counter's current ticket as
// the units' initialisation restores it: round trips by the reads, none by the counters.
TEST_P(FarStart, TheHallIsReadWithoutARoundTripARoutineOrACounter)
{
    hall::test::SeedHall(
        [this](const QString &sql, const QVariantList &values) { Exec(sql, values); });
    FarEngine far{m_hall, m_clock};
    hall::QueueEngine &e = far.e;
    int before = m_proxy->RoundTrips();
    int16_t next = 0;
    QByteArray why;
    ASSERT_EQ(hall::LoadHall(e, next, why), hall::HallLoad::Loaded) << why.constData();
    // A dozen reads, no savepoint of a routine's own (before: each routine's SAVEPOINT and
    // RELEASE, and a read a main display), no look-up of each table's name by the driver for
    // the rows' records (before: five more), the displays' texts with the counters' rows
    // (before: a read more), and the numbers offered to kiosks (a read of its own).
    EXPECT_LE(m_proxy->RoundTrips() - before, 17);

    before = m_proxy->RoundTrips();
    std::map<int32_t, QByteArray> lastInfos;
    ASSERT_TRUE(hall::ReadLastInfos(e, lastInfos));
    int counters = 0;
    for (int16_t q = 0; q < far.tables->QObjectCount; ++q) {
        const hall::DeviceType type = far.tables->QObjects[q].d_Type;
        if (type != hall::DeviceType::BusCounter && type != hall::DeviceType::NetCounter)
            continue;
        ++counters;
        hall::RestoreCounterTicket(e, far.tables->QObjects[q].d_id, &lastInfos);
    }
    ASSERT_GE(counters, 3);
    EXPECT_LE(m_proxy->RoundTrips() - before, 1) << "one read (before: with a BEGIN and a COMMIT)";
}

// A whole start with an empty journal (after a clean stop), its database steps as the start
// routine takes them: under 5 s over a link of 150 ms a round trip is at most 33 of them
// (before: 38).
TEST_P(FarStart, AStartWithAnEmptyJournalTakesFewRoundTrips)
{
    hall::test::SeedHall(
        [this](const QString &sql, const QVariantList &values) { Exec(sql, values); });
    ASSERT_TRUE(hall::WriteRenewDate(m_db, m_clock.Today()));
    hall::test::TestDir folder;
    hall::IniFile corsys(QDir(folder.Path()).filePath(QStringLiteral("Corsys.ini")));
    const int before = m_proxy->RoundTrips();
    hall::Database db(folder.Path(), m_clock);
    hall::SqlLogin login = ProxyLogin();
    ASSERT_TRUE(db.OpenDatabase(login, nullptr)) << LogText().constData();
    EXPECT_TRUE(db.Pending().UseJournal(
        QDir(folder.Path()).filePath(QLatin1String(hall::kPendingJournalName)),
        db.PendingSpillFiles(), hall::PendingWork::Writer::Later));
    {
        FarEngine far{db, m_clock};
        hall::QueueEngine &e = far.e;
        EXPECT_TRUE(hall::AutoDeleteArchive(e));
        EXPECT_FALSE(hall::CheckRenew(e, corsys, true, {}));
        EXPECT_TRUE(hall::ArchiveEarlierDays(e));
        int16_t next = 0;
        QByteArray why;
        ASSERT_EQ(hall::LoadHall(e, next, why), hall::HallLoad::Loaded) << why.constData();
        std::map<int32_t, QByteArray> lastInfos;
        ASSERT_TRUE(hall::ReadLastInfos(e, lastInfos));
    }
    // 30 on a quiet machine; a loaded one was seen to take one more in the login.
    EXPECT_LE(m_proxy->RoundTrips() - before, 32) << LogText().constData();
    db.Pending().StopWriter();
    db.CloseDatabase();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, FarStart, ::testing::Values(Engine::Postgresql),
                         hall::test::EngineName);
