// Ticket work stored out of its order: the writer stores other tickets' events past one the
// database holds back, then the held one, and a start may read the whole journal again.
// Whatever the order and the replays, each event is applied exactly once, and the rows kept
// for the events stored past a held one go once every earlier number is stored. A ticket
// stored late keeps its customer's place in the queue, and one of a day that has ended
// joins that day's archive.
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/statementcount.h"

#include "engine/db/dbwork.h"
#include "engine/db/tickettables.h"
#include "engine/journal/ticketstore.h"
#include "engine/qman/queueplaces.h"
#include "engine/queue/ticketring.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using hall::test::DbFixture;
using hall::test::Engine;
using Kind = hall::TicketEvent::Kind;

namespace {

// One journalled event: its work key and number.
struct Step
{
    int64_t key = 0;
    int32_t seq = 0;
};

class AppliedWork : public DbFixture
{
protected:
    // The run of `steps` in the writer's order: each a new ticket of its own, numbered by
    // its place in the run from 1, so an event applied twice leaves two rows of its number
    // and one passed over leaves none.
    std::vector<hall::TicketEvent> Run(const std::vector<Step> &steps) const
    {
        std::vector<hall::TicketEvent> events;
        for (size_t i = 0; i < steps.size(); ++i) {
            hall::TicketEvent add;
            add.kind = Kind::AddTicket;
            add.when = m_clock.Now().addMSecs(qint64(i));
            add.ticket = -1 - int32_t(i);
            add.ticketNo = int16_t(i + 1);
            add.serviceId = 1;
            add.text = ";01";
            add.workKey = steps[i].key;
            add.workSeq = steps[i].seq;
            events.push_back(add);
        }
        return events;
    }

    static std::vector<hall::TicketEvent> Pick(const std::vector<hall::TicketEvent> &run,
                                               const std::set<size_t> &held, bool wantHeld)
    {
        std::vector<hall::TicketEvent> picked;
        for (size_t i = 0; i < run.size(); ++i)
            if ((held.count(i) != 0) == wantHeld)
                picked.push_back(run[i]);
        return picked;
    }

    // The writer's floors for a store past the `held` events: each key's lowest held number.
    static hall::HeldStore Floors(const std::vector<hall::TicketEvent> &run,
                                  const std::set<size_t> &held)
    {
        hall::HeldStore store;
        for (const size_t i : held) {
            const auto [at, added] = store.floors.emplace(run[i].workKey, run[i].workSeq);
            if (!added)
                at->second = std::min(at->second, run[i].workSeq);
        }
        return store;
    }

    bool Store(const std::vector<hall::TicketEvent> &events, const hall::HeldStore *held,
               hall::StoreOutcome &outcome)
    {
        std::unordered_map<int32_t, int32_t> ids;
        return hall::StoreTicketEvents(m_db, events, 0, {}, ids, outcome, false, held);
    }

    // How many rows each ticket number has, as "1:1 2:1 ...": every number of the run once.
    QString RowsByNumber()
    {
        QSqlQuery query(m_db.Connection());
        EXPECT_TRUE(query.exec(QStringLiteral(R"(SELECT "TicketNo", COUNT(*) FROM "rData"
                                                 GROUP BY "TicketNo" ORDER BY "TicketNo")")));
        QStringList counts;
        while (query.next())
            counts << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
        return counts.join(QLatin1Char(' '));
    }

    static QString EachOnce(size_t events)
    {
        QStringList counts;
        for (size_t i = 1; i <= events; ++i)
            counts << QStringLiteral("%1:1").arg(i);
        return counts.join(QLatin1Char(' '));
    }

    int SingleRows()
    {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "AppliedEvents")")).toInt();
    }

    void Empty()
    {
        for (const char *table : {"rData", "AppliedWork", "AppliedEvents"})
            Exec(QStringLiteral(R"(DELETE FROM "%1")").arg(QLatin1String(table)));
    }
};

// What a replay does after the store past the held events.
enum class Then {
    HeldAlone,      // the held events are stored alone, then the whole run is read again
    CutOffThenHeld, // the store's commit was cut off: it runs again, then as HeldAlone
    StartReplays,   // a start reads the whole run again in place of the held store
};

// Each event of the run is applied once, whichever events were held, whether the writer
// gave floors (where it need not, the held events are the last of their keys), and however
// the run is stored again afterwards. The rows of the events stored past a held one are
// there until the held one is stored, and go with it.
TEST_P(AppliedWork, EachEventIsAppliedOnceWhateverOrderItIsStoredIn)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        std::set<size_t> held; // indexes in `steps`
        bool floors;
    };
    const std::vector<Case> cases = {
        {"held first", {{7, 1}, {7, 2}, {7, 3}, {7, 4}}, {0}, true},
        {"held in the middle", {{7, 1}, {7, 2}, {7, 3}, {7, 4}}, {1}, true},
        {"held last, floors given", {{7, 1}, {7, 2}, {7, 3}, {7, 4}}, {3}, true},
        {"held last, no floors", {{7, 1}, {7, 2}, {7, 3}, {7, 4}}, {3}, false},
        {"two keys, one held in the middle",
         {{7, 1}, {8, 1}, {7, 2}, {8, 2}, {7, 3}, {8, 3}},
         {2},
         true},
        {"two keys, both held", {{7, 1}, {8, 1}, {7, 2}, {8, 2}, {7, 3}, {8, 3}}, {1, 2}, true},
        {"two keys, the last of one held, no floors",
         {{7, 1}, {8, 1}, {7, 2}, {8, 2}, {8, 3}},
         {2},
         false},
        {"the held ticket's later events held with it",
         {{7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}},
         {1, 3, 4},
         true},
    };
    for (const Case &c : cases) {
        for (const Then then : {Then::HeldAlone, Then::CutOffThenHeld, Then::StartReplays}) {
            SCOPED_TRACE(testing::Message() << c.name << ", then " << int(then));
            Empty();
            const std::vector<hall::TicketEvent> run = Run(c.steps);
            const std::vector<hall::TicketEvent> past = Pick(run, c.held, false);
            const std::vector<hall::TicketEvent> held = Pick(run, c.held, true);
            const hall::HeldStore floors = Floors(run, c.held);
            // Stored past a held event: those at or above their key's floor, one row each.
            int singles = 0;
            for (const hall::TicketEvent &e : past) {
                const auto floor = floors.floors.find(e.workKey);
                singles += c.floors && floor != floors.floors.end() && e.workSeq >= floor->second;
            }
            hall::StoreOutcome outcome;
            ASSERT_TRUE(Store(past, c.floors ? &floors : nullptr, outcome))
                << outcome.reason.constData();
            EXPECT_EQ(outcome.written, int(past.size()));
            EXPECT_EQ(SingleRows(), singles);
            if (then == Then::CutOffThenHeld) {
                ASSERT_TRUE(Store(past, c.floors ? &floors : nullptr, outcome));
                EXPECT_EQ(outcome.written, 0);
                EXPECT_EQ(outcome.already, int(past.size()));
            }
            if (then != Then::StartReplays) {
                // Nothing else waits: the held events follow every event stored.
                ASSERT_TRUE(Store(held, nullptr, outcome)) << outcome.reason.constData();
                EXPECT_EQ(outcome.written, int(held.size()));
                EXPECT_EQ(SingleRows(), 0);
            }
            ASSERT_TRUE(Store(run, nullptr, outcome)) << outcome.reason.constData();
            EXPECT_EQ(outcome.written, then == Then::StartReplays ? int(held.size()) : 0);
            EXPECT_EQ(RowsByNumber(), EachOnce(run.size()));
            EXPECT_EQ(SingleRows(), 0);
        }
    }
}

// A store past a held event made in parts commits part by part: a part whose commit leaves
// a later part's events unstored must not count them stored, so when a later part fails
// they are stored by the next try, and only once.
TEST_P(AppliedWork, APartStoredBeforeTheOthersCountsNoneOfTheirs)
{
    // Numbers 1-4 and 6 stored past 5; parts of two, the second refused.
    const std::vector<hall::TicketEvent> run =
        Run({{7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}});
    const std::set<size_t> heldAt = {4};
    const std::vector<hall::TicketEvent> past = Pick(run, heldAt, false);
    const hall::HeldStore floors = Floors(run, heldAt);
    RefuseWrites("rData", "INSERT", 2);
    std::vector<std::pair<int32_t, int32_t>> added;
    hall::RefusedTickets tickets;
    std::vector<hall::RefusedEvent> refused;
    hall::StoreOutcome outcome;
    EXPECT_EQ(
        hall::StoreTicketParts(m_db, past, 2, 0, {}, added, tickets, refused, outcome, &floors),
        2U);
    EXPECT_EQ(outcome.written, 2);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_TRUE(refused.empty());
    {
        hall::DbWork work(m_db, "Read");
        hall::Applied applied;
        ASSERT_TRUE(hall::ReadApplied(work, run, applied));
        for (size_t i = 0; i < run.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "number " << run[i].workSeq);
            EXPECT_EQ(hall::IsApplied(run[i], applied), i < 2);
        }
        ASSERT_TRUE(work.Commit());
    }
    LetWritesThrough("rData", "INSERT");
    const std::vector<hall::TicketEvent> rest(past.begin() + 2, past.end());
    ASSERT_EQ(
        hall::StoreTicketParts(m_db, rest, 2, 0, {}, added, tickets, refused, outcome, &floors),
        rest.size())
        << outcome.reason.constData();
    EXPECT_EQ(SingleRows(), 1); // number 6
    ASSERT_TRUE(Store(run, nullptr, outcome)) << outcome.reason.constData();
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(RowsByNumber(), EachOnce(run.size()));
    EXPECT_EQ(SingleRows(), 0);
}

// What a store keeps of its work keys costs a few statements whatever the number of keys
// (a server may be 150 ms a statement away): each key's highest number, its single events
// and their delete go many to a statement. Counted by SQLite's own trace of every statement.
TEST_P(AppliedWork, ManyKeysCostAFewStatements)
{
    if (GetParam() != Engine::Sqlite)
        GTEST_SKIP() << "counted by SQLite's trace";
    hall::test::StatementCount counts(m_db);
    // Each key's first event held, its second stored past it, then the first.
    constexpr int kKeys = 600;
    std::vector<hall::TicketEvent> first;
    std::vector<hall::TicketEvent> second;
    hall::HeldStore floors;
    for (int k = 1; k <= kKeys; ++k) {
        hall::TicketEvent e;
        e.kind = Kind::UnitStatus;
        e.when = m_clock.Now();
        e.display = 1;
        e.workKey = k;
        e.workSeq = 1;
        first.push_back(e);
        e.workSeq = 2;
        second.push_back(e);
        floors.floors[k] = 1;
    }
    const auto store = [&](const std::vector<hall::TicketEvent> &events,
                           const hall::HeldStore *held) {
        std::unordered_map<int32_t, int32_t> ids;
        hall::StoreOutcome outcome;
        counts.Reset();
        EXPECT_TRUE(hall::StoreTicketEvents(m_db, events, 0, {}, ids, outcome, false, held))
            << outcome.reason.constData();
        EXPECT_EQ(outcome.written, kKeys);
        return counts.statements;
    };
    EXPECT_LE(store(second, &floors), 80);
    EXPECT_EQ(SingleRows(), kKeys);
    EXPECT_LE(store(first, nullptr), 80);
    EXPECT_EQ(SingleRows(), 0);
}

// A new ticket stored late (held while rows issued after it were stored) gets the place its
// customer has among the stored rows, and a start reading rData puts it there, though its ID
// is above theirs; an event of the store that places the ticket itself wins.
TEST_P(AppliedWork, ALateTicketKeepsItsCustomersPlace)
{
    // Tickets 1-3 stored past ticket 4, issued second and held.
    const std::vector<hall::TicketEvent> stored = Run({{7, 1}, {7, 3}, {7, 4}});
    hall::HeldStore floors;
    floors.floors = {{7, 2}};
    hall::StoreOutcome outcome;
    std::unordered_map<int32_t, int32_t> ids;
    ASSERT_TRUE(hall::StoreTicketEvents(m_db, stored, 0, {}, ids, outcome, false, &floors))
        << outcome.reason.constData();
    ASSERT_EQ(ids.size(), 3U);
    // Ticket 4, then ticket 5 (issued with them too), which its own event places first.
    std::vector<hall::TicketEvent> late = Run({{7, 2}, {8, 1}, {8, 2}});
    for (size_t i = 0; i < late.size(); ++i) {
        late[i].ticket = -11 - int32_t(std::min<size_t>(i, 1));
        late[i].ticketNo = int16_t(4 + std::min<size_t>(i, 1));
    }
    late[2].kind = Kind::Place;
    late[2].order = 0.5;
    hall::HeldStore held;
    held.places = {{-11, ids.at(-1) + 0.5}, {-12, ids.at(-1) + 0.5}};
    ASSERT_TRUE(hall::StoreTicketEvents(m_db, late, 0, {}, ids, outcome, false, &held))
        << outcome.reason.constData();
    EXPECT_EQ(outcome.written, 3);
    std::vector<hall::RDataRow> rows;
    ASSERT_TRUE(hall::ReadTicketsFrom(m_db, m_clock.Now().addDays(-1), rows));
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        const auto place = [](const hall::RDataRow &row) {
            hall::TicketItem t;
            t.TicketDBID = row.ID;
            t.QueueOrder = row.QueueOrder;
            return hall::QueuePlace(t);
        };
        return place(a) < place(b);
    });
    QStringList order;
    for (const hall::RDataRow &row : rows)
        order << QString::number(row.TicketNo);
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("5 1 4 2 3"));
}

// A new ticket of a day whose renew is stored already is stored late with its day's values
// and goes to that day's archive in the same work, as the renew would have moved it: not in
// today's tickets, counted in its day, and no counter shows it.
TEST_P(AppliedWork, ALateTicketOfAnEndedDayGoesToItsArchive)
{
    Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_name")
                           VALUES (1, 1, 'Counter 1'))"));
    const QDateTime today = m_clock.Now();
    const QDateTime yesterday = today.addDays(-1);
    {
        hall::DbWork work(m_db, "Renew");
        hall::RenewTicketRows(work, QDateTime(today.date(), QTime(0, 0)), today);
        ASSERT_TRUE(work.Commit());
    }
    std::vector<hall::TicketEvent> late = Run({{7, 1}, {7, 2}, {7, 3}, {7, 4}, {8, 1}});
    for (size_t i = 0; i < 4; ++i) {
        late[i].ticket = -1;
        late[i].when = yesterday.addSecs(qint64(i) * 60);
    }
    late[1].kind = Kind::Announced;
    late[1].counterId = 1;
    late[1].value = 1;
    late[2].kind = Kind::Finish;
    late[2].value = 2;
    late[3].kind = Kind::CounterTicket;
    late[3].display = 1;
    late[4].ticketNo = 9; // today's, stored with it
    hall::HeldStore held;
    held.archive = {-1};
    hall::StoreOutcome outcome;
    std::unordered_map<int32_t, int32_t> ids;
    ASSERT_TRUE(hall::StoreTicketEvents(m_db, late, 0, {}, ids, outcome, false, &held))
        << outcome.reason.constData();
    EXPECT_EQ(outcome.written, 5);
    const auto count = [&](const char *table, const QDateTime &day) {
        return Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "%1"
                                        WHERE "DateTime" >= ? AND "DateTime" < ?)")
                          .arg(QLatin1String(table)),
                      {QDateTime(day.date(), QTime(0, 0)),
                       QDateTime(day.date().addDays(1), QTime(0, 0))})
            .toInt();
    };
    EXPECT_EQ(count("rData", yesterday), 0);
    EXPECT_EQ(count("qData", yesterday), 1);
    EXPECT_EQ(count("rData", today), 1);
    EXPECT_EQ(count("qData", today), 0);
    QSqlQuery row(m_db.Connection());
    ASSERT_TRUE(row.exec(QStringLiteral(R"(SELECT "ID", "TicketNo", "DateTime", "DateTimeServ",
                                           "DateTimeFinish", "Action", "DisplayId" FROM "qData")")));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), ids.at(-1));
    EXPECT_EQ(row.value(1).toInt(), 1);
    EXPECT_EQ(row.value(2).toDateTime(), late[0].when);
    EXPECT_EQ(row.value(3).toDateTime(), late[1].when);
    EXPECT_EQ(row.value(4).toDateTime(), late[2].when);
    EXPECT_EQ(row.value(5).toInt(), 2);
    EXPECT_EQ(row.value(6).toInt(), 1);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = 1)")).toString(),
        QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, AppliedWork,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

} // namespace
