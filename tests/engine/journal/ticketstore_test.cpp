// The store of ticket events: the new rows of a store go in together and every other event
// is folded into what it leaves in its row, so a store runs a few statements whatever it
// holds and leaves each row as the events one by one would; the writer stores a long
// backlog part by part, each part committed and reported; a database that stores late is
// logged once when it starts and once when it catches up.
#include "tests/engine/db/dbfixture.h"
#include "tests/engine/db/lockholder.h"
#include "tests/engine/db/statementcount.h"

#include "engine/db/dbwork.h"
#include "engine/db/queueplaces.h"
#include "engine/db/statementdeadline.h"
#include "engine/db/ticketoffers.h"
#include "engine/db/ticketprocs.h"
#include "engine/journal/pendingview.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/ticketstore.h"

#include <QDir>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::LockHolder;
using Kind = hall::TicketEvent::Kind;

namespace {

using namespace std::chrono_literals;

class TicketStore : public DbFixture
{
protected:
    void AddCounters(int count)
    {
        for (int d = 1; d <= count; ++d)
            Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_name")
                                   VALUES (?, ?, ?))"),
                 {d, d, QStringLiteral("Counter %1").arg(d)});
    }

    hall::TicketEvent Event(Kind kind, int32_t ticket, int ms) const
    {
        hall::TicketEvent e;
        e.kind = kind;
        e.when = m_clock.Now().addMSecs(ms);
        e.ticket = ticket;
        return e;
    }

    // `tickets` new tickets, each called at a counter and finished, and its counter's
    // LastInfo: four events a ticket, as a call makes.
    std::vector<hall::TicketEvent> Calls(int tickets, int counters) const
    {
        std::vector<hall::TicketEvent> events;
        for (int i = 0; i < tickets; ++i) {
            const int32_t placeholder = -1 - i;
            hall::TicketEvent add = Event(Kind::AddTicket, placeholder, i);
            add.ticketNo = int16_t(i % 9999 + 1);
            add.serviceId = 1;
            add.text = ";01";
            hall::TicketEvent call = Event(Kind::Announced, placeholder, i);
            call.counterId = i % counters + 1;
            call.value = 1;
            hall::TicketEvent finish = Event(Kind::Finish, placeholder, i);
            finish.value = 1;
            hall::TicketEvent last = Event(Kind::CounterTicket, placeholder, i);
            last.display = i % counters + 1;
            events.insert(events.end(), {add, call, finish, last});
        }
        return events;
    }

    // The columns of rData an event may write, row `id`'s, as text.
    QString Row(int32_t id)
    {
        QSqlQuery query(m_db.Connection());
        if (!query.exec(QStringLiteral(R"(SELECT "Announced", "DisplayId", "DateTimeServ", "Call",
                                          "DateTimeFinish", "Action", "Passes", "QueueId",
                                          "QueueOrder" FROM "rData" WHERE "ID" = %1)")
                            .arg(id)) ||
            !query.next())
            return QStringLiteral("no row");
        QStringList values;
        for (int i = 0; i < 9; ++i) {
            const QVariant v = query.value(i);
            values << (v.isNull() ? QStringLiteral("null")
                       : v.metaType().id() == QMetaType::QDateTime
                           ? v.toDateTime().toString(Qt::ISODateWithMs)
                           : v.toString());
        }
        return values.join(QLatin1Char(' '));
    }
};

// Each sequence of events on a row leaves it as the routines run one by one leave it: each
// column as the last event that writes it, whatever the others wrote between.
TEST_P(TicketStore, EventsFoldedIntoARowLeaveItAsTheyDoOneByOne)
{
    AddCounters(3);
    const auto call = [&](int ms, int counter, int16_t state) {
        hall::TicketEvent e = Event(Kind::Announced, 0, ms);
        e.counterId = counter;
        e.value = state;
        return e;
    };
    const auto finish = [&](int ms, int16_t action) {
        hall::TicketEvent e = Event(Kind::Finish, 0, ms);
        e.value = action;
        return e;
    };
    const auto passed = [&](int16_t passes, int32_t queue, double order) {
        hall::TicketEvent e = Event(Kind::Waiting, 0, 0);
        e.passes = passes;
        e.queueId = queue;
        e.order = order;
        return e;
    };
    const auto placed = [&](double order, int32_t queue) {
        hall::TicketEvent e = Event(Kind::Place, 0, 0);
        e.order = order;
        e.queueId = queue;
        return e;
    };
    const std::vector<std::vector<hall::TicketEvent>> cases = {
        {call(10, 1, 1)},
        {call(10, 1, 1), finish(20, 1)},
        {call(10, 1, 1), passed(1, 1, 2.5), call(30, 2, 2), finish(40, 3)},
        {call(10, 1, 1), passed(1, -1, 0)},
        {placed(7.5, 2), placed(0, -1)},
        {passed(2, 1, 1.5), placed(3.5, -1), call(50, 3, 1)},
        {finish(20, 2), call(10, 1, 1), passed(1, 2, 0)},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        // The same ticket twice: one row for the events one by one, one for the store.
        int32_t rows[2] = {};
        {
            hall::DbWork work(m_db, "Rows");
            for (int32_t &row : rows)
                row = hall::InsertTicketRow(work, m_clock.Now(), int16_t(c + 1), 1, 0, ";01", 0,
                                            false);
            ASSERT_TRUE(work.Commit());
        }
        {
            hall::DbWork work(m_db, "OneByOne");
            for (const hall::TicketEvent &e : cases[c]) {
                if (e.kind == Kind::Announced)
                    hall::MarkTicketAnnounced(work, e.when, rows[0], int16_t(e.counterId), e.value);
                else if (e.kind == Kind::Finish)
                    hall::MarkTicketFinished(work, e.when, rows[0], e.value);
                else if (e.kind == Kind::Waiting)
                    hall::MarkTicketWaiting(work, rows[0], {e.passes, e.queueId, e.order});
                else
                    ASSERT_TRUE(hall::MarkTicketPlace(work, rows[0], e.order, e.queueId) > 0);
            }
            ASSERT_TRUE(work.Commit());
        }
        std::vector<hall::TicketEvent> events = cases[c];
        for (hall::TicketEvent &e : events)
            e.ticket = rows[1];
        std::unordered_map<int32_t, int32_t> ids;
        hall::StoreOutcome outcome;
        ASSERT_TRUE(hall::StoreTicketEvents(m_db, events, 0, {}, ids, outcome))
            << outcome.reason.constData();
        EXPECT_EQ(outcome.written, int(events.size()));
        EXPECT_EQ(Row(rows[1]), Row(rows[0]));
    }
    EXPECT_EQ(LogLines("no ticket row"), 0) << LogText().constData();
}

// Events of a row or a display that is not there are logged and passed over; the rest of
// the store commits, new rows and LastInfo included.
TEST_P(TicketStore, ARowThatIsNotThereIsLoggedAndTheStoreCommits)
{
    AddCounters(2);
    std::vector<hall::TicketEvent> events = Calls(3, 2);
    hall::TicketEvent lost = Event(Kind::Finish, 99999, 5);
    events.insert(events.begin() + 5, lost);
    hall::TicketEvent nowhere = Event(Kind::DisplayText, 0, 6);
    nowhere.display = 77;
    nowhere.text = "x";
    events.push_back(nowhere);
    std::unordered_map<int32_t, int32_t> ids;
    hall::StoreOutcome outcome;
    ASSERT_TRUE(hall::StoreTicketEvents(m_db, events, 0, {}, ids, outcome))
        << outcome.reason.constData();
    EXPECT_EQ(ids.size(), 3U);
    EXPECT_EQ(TicketRows(), 3);
    EXPECT_EQ(LogLines("TicketSetFinish: no ticket row 99999"), 1) << LogText().constData();
    EXPECT_EQ(LogLines("SetDisplayLastInfo: no Display row 77"), 1) << LogText().constData();
    // The last ticket's call wrote counter 1's LastInfo: its row's ID.
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = 1)")).toString(),
        QString::number(ids.at(-3)));
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "Action" = 1
                                       AND "Announced" = 1 AND "DateTimeFinish" IS NOT NULL)"))
                  .toInt(),
              3);
}

// A system reset's clear in the work: what the events before it left in rData and
// Display.LastInfo is gone, a unit's status stays, the events after it stand; the same
// whether the work is stored in one part or in several, and a journal read again over the
// tables that hold it leaves them as they are (the clear is not run a second time).
TEST_P(TicketStore, TheResetsClearLeavesOnlyTheWorkAfterIt)
{
    AddCounters(2);
    std::vector<hall::TicketEvent> events = Calls(3, 2);
    hall::TicketEvent status = Event(Kind::UnitStatus, 0, 3);
    status.display = 2;
    status.value = 1;
    events.push_back(status);
    events.push_back(Event(Kind::ClearTickets, 0, 4));
    for (int i = 0; i < 2; ++i) {
        hall::TicketEvent add = Event(Kind::AddTicket, -10 - i, 5 + i);
        add.ticketNo = int16_t(i + 1);
        add.serviceId = 1;
        add.text = ";01";
        events.push_back(add);
    }
    hall::TicketEvent shown = Event(Kind::CounterTicket, -11, 7);
    shown.display = 2;
    events.push_back(shown);
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].workKey = 0xc1ea;
        events[i].workSeq = int32_t(i + 1);
    }
    const auto tables = [this] {
        QStringList lines;
        QSqlQuery query(m_db.Connection());
        EXPECT_TRUE(query.exec(QStringLiteral(R"(SELECT "TicketNo", "Announced" FROM "rData"
                                                 ORDER BY "ID")")));
        while (query.next())
            lines << query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
        for (int d = 1; d <= 2; ++d)
            lines << Scalar(QStringLiteral(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = ?)"),
                            {d})
                         .toString();
        lines << Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "DisplayStatus")")).toString();
        return lines.join(QLatin1Char(' ')).toStdString();
    };
    for (const size_t most : {events.size(), size_t(5)}) {
        SCOPED_TRACE(most);
        Exec(QStringLiteral(R"(DELETE FROM "rData")"));
        Exec(QStringLiteral(R"(DELETE FROM "AppliedWork")"));
        Exec(QStringLiteral(R"(DELETE FROM "DisplayStatus")"));
        Exec(QStringLiteral(R"(UPDATE "Display" SET "LastInfo" = '12')"));
        std::vector<std::pair<int32_t, int32_t>> added;
        hall::RefusedTickets refusedTickets;
        std::vector<hall::RefusedEvent> refused;
        hall::StoreOutcome outcome;
        ASSERT_EQ(hall::StoreTicketParts(m_db, events, most, 0, {}, added, refusedTickets, refused,
                                         outcome),
                  events.size())
            << outcome.reason.constData();
        const int32_t second = added.empty() ? 0 : added.back().second;
        EXPECT_EQ(added.back().first, -11);
        const std::string stored = tables();
        EXPECT_EQ(stored, "1/0 2/0  " + std::to_string(second) + " 1");
        // Read again from a journal that could not be emptied.
        added.clear();
        ASSERT_EQ(hall::StoreTicketParts(m_db, events, most, events.size(), {}, added,
                                         refusedTickets, refused, outcome),
                  events.size());
        EXPECT_TRUE(refused.empty());
        EXPECT_EQ(outcome.already, int(events.size()));
        EXPECT_EQ(tables(), stored);
    }
    EXPECT_EQ(LogLines("no ticket row"), 0) << LogText().constData();
}

// The numbers offered to units are stored as each unit's last, in the order of the work: a
// unit's report ends its offer, its next offer replaces it; the renew and a System Reset's
// clear end none (the units hold their numbers across both, and a "V" is taken whenever it
// comes). The tables hold what a start folds from the same events, in one store or in
// several.
TEST_P(TicketStore, OfferedNumbersEndWithTheirReportNotWithTheDay)
{
    const auto offer = [this](int32_t dId, int16_t number, int ms) {
        hall::TicketEvent e = Event(Kind::Offer, 0, ms);
        e.display = dId;
        e.serviceId = 1;
        e.ticketNo = number;
        return e;
    };
    const auto numbers = [](const std::map<int32_t, hall::TicketOfferRow> &offers) {
        std::string text;
        for (const auto &[dId, offer] : offers)
            text += std::to_string(dId) + ":" + std::to_string(offer.ticketNo) + " ";
        return text;
    };
    struct Case
    {
        const char *name;
        std::vector<hall::TicketEvent> events;
        const char *left;
    };
    const Case cases[] = {
        {"a renew and a report",
         {offer(1, 5, 0), offer(3, 7, 20), Event(Kind::Renew, 0, 10), offer(2, 6, 30),
          offer(4, 8, 40), offer(4, 0, 50)},
         "1:5 2:6 3:7 "},
        {"a System Reset",
         {offer(1, 5, 0), offer(2, 6, 10), Event(Kind::ClearTickets, 0, 20), offer(1, 9, 30)},
         "1:9 2:6 "},
    };
    for (const Case &c : cases) {
        for (const size_t most : {c.events.size(), size_t(2)}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(most) + " a store");
            std::vector<hall::TicketEvent> events = c.events;
            for (size_t i = 0; i < events.size(); ++i) {
                events[i].workKey = 0x0ffe5;
                events[i].workSeq = int32_t(i + 1);
            }
            Exec(QStringLiteral(R"(DELETE FROM "TicketOffer")"));
            Exec(QStringLiteral(R"(DELETE FROM "AppliedWork")"));
            std::vector<std::pair<int32_t, int32_t>> added;
            hall::RefusedTickets refusedTickets;
            std::vector<hall::RefusedEvent> refused;
            hall::StoreOutcome outcome;
            ASSERT_EQ(hall::StoreTicketParts(m_db, events, most, 0, {}, added, refusedTickets,
                                             refused, outcome),
                      events.size())
                << outcome.reason.constData();
            std::map<int32_t, hall::TicketOfferRow> stored;
            ASSERT_TRUE(hall::ReadTicketOffers(m_db, stored));
            EXPECT_EQ(numbers(stored), c.left);
            std::map<int32_t, hall::TicketOfferRow> folded;
            hall::FoldOffers(events, folded);
            EXPECT_EQ(numbers(folded), c.left);
        }
    }
}

// A renew and a reset's clear waiting together: the renew archives the old day's rows as
// their events left them before the clear deletes the day after it; only the work between
// the two is passed over.
TEST_P(TicketStore, ARenewBeforeAWaitingClearStillArchivesTheDayBeforeIt)
{
    std::vector<hall::TicketEvent> events;
    const auto add = [&](int32_t placeholder, int16_t number, int ms) {
        hall::TicketEvent e = Event(Kind::AddTicket, placeholder, ms);
        e.ticketNo = number;
        e.serviceId = 1;
        e.text = ";01";
        events.push_back(e);
    };
    add(-1, 1, 0);
    events.push_back(Event(Kind::Renew, 0, 1));
    add(-2, 2, 2);
    events.push_back(Event(Kind::ClearTickets, 0, 3));
    add(-3, 3, 4);
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].workKey = 0x5e7;
        events[i].workSeq = int32_t(i + 1);
    }
    std::vector<std::pair<int32_t, int32_t>> added;
    hall::RefusedTickets refusedTickets;
    std::vector<hall::RefusedEvent> refused;
    hall::StoreOutcome outcome;
    ASSERT_EQ(hall::StoreTicketParts(m_db, events, events.size(), 0, {}, added, refusedTickets,
                                     refused, outcome),
              events.size())
        << outcome.reason.constData();
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "TicketNo" FROM "qData")")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "qData")")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "TicketNo" FROM "rData")")).toInt(), 3);
    EXPECT_EQ(TicketRows(), 1);
}

// A long backlog handed to the writer at once is stored part by part, each part committed
// and reported with its new rows, rather than in one work that reports nothing until its
// end.
TEST_P(TicketStore, TheWriterStoresALongBacklogPartByPart)
{
    AddCounters(4);
    int reports = 0;
    size_t given = 0;
    m_db.Pending().SetWrittenHook([&](const std::vector<std::pair<int32_t, int32_t>> &ids) {
        if (!ids.empty())
            ++reports;
        given += ids.size();
    });
    ASSERT_TRUE(m_db.Pending().UseJournal(
        QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName))));
    const int tickets = int(hall::kWriterStoreMost) * 2 / 4 + 10;
    std::vector<std::pair<int32_t, int32_t>> written;
    hall::PendingWork &pending = m_db.Pending();
    pending.Begin();
    for (const hall::TicketEvent &e : Calls(tickets, 4)) {
        // The pending work's own placeholders, in the same order.
        if (e.kind == Kind::AddTicket) {
            ASSERT_EQ(pending.NewPlaceholder(), e.ticket);
        }
        pending.Add(e);
    }
    ASSERT_TRUE(pending.End(written));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(TicketRows(), tickets);
    EXPECT_EQ(given, size_t(tickets));
    EXPECT_GE(reports, 3);
    m_db.Pending().SetWrittenHook({});
}

// A start stores a long journal part by part, each part committed: a part the database
// refuses leaves the parts before it stored, and only the rest waits (the journal written
// anew with it, its events naming the stored rows) until the writer stores it. Every ticket
// gets one row, and the events of a later part reach the rows of an earlier one.
TEST_P(TicketStore, AStartStoresALongJournalPartByPart)
{
    const int tickets = int(hall::kWriteStoreMost) * 3 / 2;
    // Every new ticket first, then each one's finish: the first tickets' finishes name rows
    // that an earlier part stored.
    std::vector<hall::TicketEvent> events;
    for (int i = 0; i < tickets; ++i) {
        hall::TicketEvent add = Event(Kind::AddTicket, -1 - i, i);
        add.ticketNo = int16_t(i % 9999 + 1);
        add.serviceId = 1;
        add.text = ";01";
        events.push_back(add);
    }
    for (int i = 0; i < tickets; ++i) {
        hall::TicketEvent finish = Event(Kind::Finish, -1 - i, tickets + i);
        finish.value = 1;
        events.push_back(finish);
    }
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].workKey = 0x5eed;
        events[i].workSeq = int32_t(i + 1);
    }
    const QString path = QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName));
    QByteArray error;
    ASSERT_TRUE(hall::WorkJournal(path).Append(events, error)) << error.constData();
    RefuseWrites("rData", "INSERT", int(hall::kWriteStoreMost));
    hall::PendingWork &pending = m_db.Pending();
    EXPECT_FALSE(pending.UseJournal(path, {}, hall::PendingWork::Writer::Later));
    EXPECT_EQ(TicketRows(), int(hall::kWriteStoreMost));
    const int left = int(events.size() - hall::kWriteStoreMost);
    EXPECT_EQ(pending.Count(), left);
    EXPECT_EQ(hall::WorkJournal(path).Load().size(), size_t(left));
    EXPECT_EQ(LogLines("Pending work journal: 2000 written, 0 already stored; the rest waits"), 1)
        << LogText().constData();
    LetWritesThrough("rData", "INSERT");
    pending.ResumeWriter();
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(TicketRows(), tickets);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(DISTINCT "TicketNo") FROM "rData"
                                       WHERE "Action" = 1 AND "DateTimeFinish" IS NOT NULL)"))
                  .toInt(),
              tickets);
    EXPECT_EQ(LogLines("no ticket row"), 0) << LogText().constData();
}

// A database that stores, but late (here: another session's lock that the writer waits
// for, not failing), is logged once when the oldest waiting work passes the limit and once
// when it is stored; the status bar's state says so meanwhile.
TEST_P(TicketStore, ADatabaseThatStoresLateIsLoggedOnceEachWay)
{
    if (GetParam() == Engine::Sqlite)
        GTEST_SKIP() << "SQLite's write lock fails the writer within its busy time-out";
    m_db.SetStatementLimits({60s, 60s, 90s}, hall::kLongStatements);
    ASSERT_TRUE(m_db.Pending().UseJournal(
        QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName))));
    LockHolder holder(m_db.Settings(), 20s);
    ASSERT_TRUE(holder.Taken());
    ASSERT_TRUE(IssueTicket(m_db, 1));
    ASSERT_TRUE(IssueTicket(m_db, 2));
    EXPECT_FALSE(m_db.Pending().Late());
    m_clock.Advance(hall::kStoreLateAfter + 1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_db.Pending().Late(); }, 20000));
    EXPECT_FALSE(m_db.Pending().Stalled());
    EXPECT_GE(m_db.Pending().OldestWait(), hall::kStoreLateAfter);
    // A second look finds the same episode.
    QTest::qWait(1500);
    EXPECT_EQ(LogLines("Database storing late: 2 ticket events wait, the oldest for 6.0 s"), 1)
        << LogText().constData();
    EXPECT_TRUE(holder.Release());
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_FALSE(m_db.Pending().Late());
    EXPECT_EQ(LogLines("Database storing in time again after "), 1) << LogText().constData();
    EXPECT_EQ(LogLines("Database storing late"), 1);
    EXPECT_EQ(LogLines("Database not storing"), 0);
}

// The ticket store's lock is each database's own: a session of another database on the
// same server (another hall's) that holds the same key holds nothing of this one's and is
// never named; a session of this database that holds it is.
TEST_P(TicketStore, TheLockHolderNamedIsASessionOfThisDatabase)
{
    if (GetParam() == Engine::Sqlite)
        GTEST_SKIP() << "PostgreSQL's advisory lock";
    const QString otherName = PgDatabase() + QStringLiteral("_other");
    AdminExec(QStringLiteral("CREATE DATABASE \"%1\"").arg(otherName));
    struct DropLater
    {
        std::function<void()> drop;
        ~DropLater() { drop(); }
    } dropLater{
        [&] { AdminExec(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(otherName)); }};
    {
        hall::ConnectionSettings settings = m_db.Settings();
        settings.database = otherName;
        hall::Database other(QString(), m_clock);
        ASSERT_TRUE(other.OpenForWorker(settings)) << LogText().constData();
        hall::DbWork otherHold(other, "HoldElsewhere");
        ASSERT_TRUE(otherHold.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"),
                                   {qlonglong(hall::kTicketStoreLock)}));
        EXPECT_EQ(hall::TicketStoreLockHolder(m_db), QByteArray());

        hall::Database here(QString(), m_clock);
        ASSERT_TRUE(here.OpenForWorker(m_db.Settings())) << LogText().constData();
        hall::DbWork hold(here, "HoldHere");
        ASSERT_TRUE(hold.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"),
                              {qlonglong(hall::kTicketStoreLock)}));
        ASSERT_TRUE(hold.Exec(QStringLiteral("SELECT pg_backend_pid()")));
        ASSERT_TRUE(hold.Query().next());
        const QByteArray holder = QByteArray::number(hold.Query().value(0).toLongLong());
        EXPECT_TRUE(
            hall::TicketStoreLockHolder(m_db).startsWith("; held by session " + holder + " ("))
            << hall::TicketStoreLockHolder(m_db).constData();
        EXPECT_TRUE(hold.Commit());
        EXPECT_TRUE(otherHold.Commit());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TicketStore,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

// A store runs a few statements whatever it holds: a statement takes a hundred or so values
// (the new rows and the changed rows go in many to a statement), never one or three per
// event, nor a look for each new ticket's row when the journal's work is one the database
// does not hold. Nor does a statement take thousands: Qt names each of SQLite's values, and
// SQLite looks each name up among those before it, so such a statement costs the square
// of its values. Counted by SQLite's own trace of every statement it runs.
TEST(TicketStoreStatements, AStoreRunsAFewStatementsWhateverItHolds)
{
    hall::test::TestDir dir;
    hall::test::FakeClock clock;
    hall::LogWriter log(dir.Path(), clock);
    hall::SetLogWriter(&log);
    hall::Database db(dir.Path(), clock);
    hall::SqlLogin login;
    ASSERT_TRUE(db.OpenDatabase(login, nullptr));
    {
        hall::DbWork work(db, "Counters");
        for (int d = 1; d <= 4; ++d)
            work.Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_name")
                                        VALUES (?, ?, ?))"),
                      {d, d, QStringLiteral("Counter %1").arg(d)});
        ASSERT_TRUE(work.Commit());
    }
    hall::test::StatementCount counts(db);
    const auto store = [&](int tickets) {
        std::vector<hall::TicketEvent> events;
        for (int i = 0; i < tickets; ++i) {
            hall::TicketEvent add;
            add.when = clock.Now().addMSecs(i);
            add.ticket = -1 - i;
            add.ticketNo = int16_t(i + 1);
            add.serviceId = 1;
            add.text = ";01";
            add.workKey = 77 + tickets;
            add.workSeq = 4 * i + 1;
            hall::TicketEvent call = add;
            call.kind = Kind::Announced;
            call.counterId = i % 4 + 1;
            call.workSeq = 4 * i + 2;
            hall::TicketEvent finish = add;
            finish.kind = Kind::Finish;
            finish.workSeq = 4 * i + 3;
            hall::TicketEvent last = add;
            last.kind = Kind::CounterTicket;
            last.display = i % 4 + 1;
            last.workSeq = 4 * i + 4;
            events.insert(events.end(), {add, call, finish, last});
        }
        std::unordered_map<int32_t, int32_t> ids;
        hall::StoreOutcome outcome;
        counts.Reset();
        // Every event read again from a journal (all of them may be stored already): their
        // work is not in AppliedWork, so none of their rows is looked for.
        EXPECT_TRUE(hall::StoreTicketEvents(db, events, events.size(), {}, ids, outcome))
            << outcome.reason.constData();
        EXPECT_EQ(ids.size(), size_t(tickets));
        EXPECT_LE(counts.mostValues, 128);
        EXPECT_GE(counts.mostValues, 100);
        return counts.statements;
    };
    EXPECT_LE(store(50), 20);
    EXPECT_LE(store(1000), 4000 / 25);
    db.CloseDatabase();
    hall::SetLogWriter(nullptr);
}

} // namespace
