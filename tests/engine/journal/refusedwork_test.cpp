// Ticket work the database refuses for good (a value it cannot hold, a constraint) holds up
// nothing: the event it refuses is found among the work's events in a few stores, set aside
// beside the journal in the journal's layout with one log line naming it and the database's
// words, and everything else is stored in order; nothing waits afterwards. A new ticket's
// refused row takes the events that change it along. Work refused for the moment waits.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/db/ticketoffers.h"
#include "engine/journal/pendingview.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/refusedwork.h"
#include "engine/journal/workjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

#include <unordered_map>
#include <utility>
#include <vector>

using hall::test::DbFixture;
using hall::test::Engine;
using Kind = hall::TicketEvent::Kind;

namespace {

class RefusedWork : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        for (int d = 1; d <= 3; ++d)
            Exec(QStringLiteral(R"(INSERT INTO "Display" ("d_Id", "d_Number", "d_name")
                                   VALUES (?, ?, ?))"),
                 {d, d, QStringLiteral("Display %1").arg(d)});
    }

    // A rule of the tables that a ticket number given twice breaks, on either engine.
    void OneRowANumber()
    {
        Exec(QStringLiteral(R"(CREATE UNIQUE INDEX "OneRowANumber" ON "rData" ("TicketNo"))"));
    }

    QString RefusedPath() const { return JournalPath() + QLatin1String(hall::kRefusedSuffix); }

    // A trigger someone added to a running hall's rData (or `table`): it refuses a new row
    // when `when` holds of it, by `pgRefusal` (PL/pgSQL) on PostgreSQL and by RAISE(ABORT) on
    // SQLite.
    void RefuseNewRowsWhen(const QString &when,
                           const QString &pgRefusal = QStringLiteral("RAISE EXCEPTION 'refused'"),
                           const QString &table = QStringLiteral("rData"),
                           const QString &event = QStringLiteral("INSERT"))
    {
        m_refusing = table;
        if (GetParam() == Engine::Postgresql) {
            ChangeSchema({QStringLiteral(R"(CREATE FUNCTION "Refuse"() RETURNS trigger
                                            LANGUAGE plpgsql AS $$ BEGIN
                                                IF %1 THEN %2; END IF;
                                                RETURN NEW;
                                            END $$)")
                              .arg(when, pgRefusal),
                          QStringLiteral(R"(CREATE TRIGGER "Refuse" BEFORE %2 ON "%1"
                                            FOR EACH ROW EXECUTE FUNCTION "Refuse"())")
                              .arg(table, event)});
            return;
        }
        Exec(QStringLiteral(R"(CREATE TRIGGER "Refuse" BEFORE %3 ON "%2" WHEN %1
                               BEGIN SELECT RAISE(ABORT, 'refused'); END)")
                 .arg(when, table, event));
    }
    void DropRefusal()
    {
        if (GetParam() == Engine::Postgresql)
            ChangeSchema({QStringLiteral(R"(DROP TRIGGER "Refuse" ON "%1")").arg(m_refusing),
                          QStringLiteral(R"(DROP FUNCTION "Refuse"())")});
        else
            Exec(QStringLiteral(R"(DROP TRIGGER "Refuse")"));
    }
    // Hands `events` to the pending work in one batch, so the writer has them all at once.
    void RecordOneBatch(const std::vector<hall::TicketEvent> &events)
    {
        m_db.Pending().Begin();
        for (const hall::TicketEvent &e : events)
            m_db.Pending().Add(e);
        std::vector<std::pair<int32_t, int32_t>> written;
        EXPECT_TRUE(m_db.Pending().End(written));
    }
    size_t SetAsideCount() const { return hall::WorkJournal(RefusedPath()).Load().size(); }

    hall::TicketEvent Event(Kind kind, int32_t ticket) const
    {
        hall::TicketEvent e;
        e.kind = kind;
        e.when = m_clock.Now().addMSecs(++m_ms);
        e.ticket = ticket;
        return e;
    }
    hall::TicketEvent Add(int32_t placeholder, int16_t number) const
    {
        hall::TicketEvent e = Event(Kind::AddTicket, placeholder);
        e.ticketNo = number;
        e.serviceId = 1;
        e.text = ";01";
        return e;
    }
    hall::TicketEvent Finish(int32_t ticket, int16_t action) const
    {
        hall::TicketEvent e = Event(Kind::Finish, ticket);
        e.value = action;
        return e;
    }
    hall::TicketEvent Text(int32_t display, const QByteArray &text) const
    {
        hall::TicketEvent e = Event(Kind::DisplayText, 0);
        e.display = display;
        e.text = text;
        return e;
    }
    hall::TicketEvent CounterTicket(int32_t display, int32_t ticket) const
    {
        hall::TicketEvent e = Event(Kind::CounterTicket, ticket);
        e.display = display;
        return e;
    }

    // Hands `events` to the pending work as the engine does, each a batch of its own.
    void Record(const std::vector<hall::TicketEvent> &events)
    {
        for (const hall::TicketEvent &e : events) {
            m_db.Pending().Begin();
            m_db.Pending().Add(e);
            std::vector<std::pair<int32_t, int32_t>> written;
            EXPECT_TRUE(m_db.Pending().End(written));
        }
    }

    // The stored rows as "number:action", in the order they were added.
    QStringList Tickets()
    {
        QStringList rows;
        QSqlQuery query(m_db.Connection());
        EXPECT_TRUE(query.exec(
            QStringLiteral(R"(SELECT "TicketNo", "Action" FROM "rData" ORDER BY "ID")")));
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
        return rows;
    }
    QByteArray LastInfo(int display)
    {
        return hall::ValueBytes(Scalar(
            QStringLiteral(R"(SELECT "LastInfo" FROM "Display" WHERE "d_Id" = ?)"), {display}));
    }

    // Time passes up to the next try of the set-aside work, and the writer reports it.
    void NextSetAsideTry()
    {
        QSignalSpy reports(&m_db.Pending().Notices(), &hall::PendingNotices::ReportTaken);
        m_clock.Advance(hall::kSetAsideRetry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 20000))
            << LogText().constData();
    }
    // Tickets() sorted: the order a retry stores them in is not the order they came.
    QStringList SortedTickets()
    {
        QStringList rows = Tickets();
        rows.sort();
        return rows;
    }

    mutable int m_ms = 0;
    QString m_refusing = QStringLiteral("rData"); // the table the trigger "Refuse" is on
};

// Work that waited (the database refused it for the moment) holds a new ticket that a rule
// of the tables refuses and a finish of that ticket among tickets it does store: once the
// database takes work again, the refused ticket and its finish are set aside together and
// every other event is stored in order, the counter that called it holding no stored
// ticket; one line names the ticket and the database's words, and nothing waits.
TEST_P(RefusedWork, ARefusedNewTicketIsSetAsideWithItsEventsAndTheRestIsStored)
{
    OneRowANumber();
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    StopDatabase();
    std::vector<hall::TicketEvent> events;
    for (int16_t n = 1; n <= 40; ++n)
        events.push_back(Add(-n, n == 23 ? 7 : n));
    for (int16_t n = 1; n <= 40; ++n)
        events.push_back(Finish(-n, n % 3));
    events.push_back(CounterTicket(2, -23));
    events.push_back(Text(1, "0001011"));
    Record(events);
    ASSERT_TRUE(Stalled(m_db)) << LogText().constData();
    EXPECT_EQ(LogLines("the database refuses"), 0) << "a refusal of the moment set work aside";

    StartDatabase();
    ASSERT_TRUE(ConnectionBack());
    std::vector<std::pair<int32_t, int32_t>> written;
    m_db.Pending().Flush(written);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_FALSE(m_db.Pending().Stalled());
    EXPECT_TRUE(m_db.Pending().StallReason().isEmpty());

    QStringList expected;
    for (int n = 1; n <= 40; ++n)
        if (n != 23)
            expected << QStringLiteral("%1:%2").arg(n).arg(n % 3);
    EXPECT_EQ(Tickets(), expected);
    EXPECT_EQ(LastInfo(2), "0");
    EXPECT_EQ(LastInfo(1), "0001011");
    const std::vector<hall::TicketEvent> aside = hall::WorkJournal(RefusedPath()).Load();
    ASSERT_EQ(aside.size(), 2U);
    EXPECT_EQ(aside[0].kind, Kind::AddTicket);
    EXPECT_EQ(aside[0].ticket, -23);
    EXPECT_EQ(aside[1].kind, Kind::Finish);
    EXPECT_EQ(aside[1].ticket, -23);
    EXPECT_EQ(LogLines("Pending work: the database refuses "), 1) << LogText().constData();
    EXPECT_EQ(LogLines("the database refuses AddTicket of ticket 7 of service 1 at "), 1);
    EXPECT_EQ(LogLines(GetParam() == Engine::Postgresql ? "violates unique constraint"
                                                        : "UNIQUE constraint failed"),
              1)
        << LogText().constData();
    EXPECT_EQ(QFile(JournalPath()).size(), 0);

    // Later work naming the refused ticket goes the same way, without a line of its own.
    Record({Finish(-23, 2), Add(-41, 41)});
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(hall::WorkJournal(RefusedPath()).Load().size(), 3U);
    EXPECT_EQ(Tickets().size(), 40);
    EXPECT_EQ(LogLines("Pending work: the database refuses "), 1);
}

// The refused event is found in a few stores, each run that stores committed: never one
// store per event.
TEST_P(RefusedWork, TheRefusedEventIsFoundInAFewStores)
{
    OneRowANumber();
    std::vector<hall::TicketEvent> events;
    for (int16_t n = 1; n <= 200; ++n)
        events.push_back(Add(-n, n == 137 ? 5 : n));
    std::unordered_map<int32_t, int32_t> ids;
    hall::RefusedTickets tickets;
    std::vector<hall::RefusedEvent> refused;
    hall::StoreOutcome outcome;
    const quint64 before = m_db.WorksBegun();
    EXPECT_EQ(hall::StoreSettingAside(m_db, events, 0, {}, ids, tickets, refused, outcome), 200U);
    const quint64 works = m_db.WorksBegun() - before;
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].index, 136U);
    EXPECT_FALSE(refused[0].reason.isEmpty());
    EXPECT_EQ(tickets, hall::RefusedTickets{-137});
    EXPECT_EQ(ids.size(), 199U);
    EXPECT_EQ(TicketRows(), 199);
    EXPECT_LE(works, 20U) << "stores";
}

// A renew whose archive a rule of the tables refuses (a number the archive holds already),
// or a start's move of an earlier day's rows refused the same way: set aside, either would
// leave its day in rData for the next start to serve again. The work before it is stored; it
// and what follows it wait, the failure naming it and the database's words, tried again at
// the slower spacing; once the table takes it, the rest is stored in order.
TEST_P(RefusedWork, ADaysWorkWhoseArchiveIsRefusedWaitsAndSaysWhy)
{
    const struct
    {
        const char *name;
        Kind kind;
        const char *words;
    } cases[] = {{"the renew", Kind::Renew, "refuses the day's archive"},
                 {"an earlier day's move", Kind::EarlierDay, "refuses ArchiveEarlierDays"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral(R"(DELETE FROM "rData")"));
        Exec(QStringLiteral(R"(DELETE FROM "qData")"));
        Exec(QStringLiteral(R"(INSERT INTO "qData" ("ID", "TicketNo", "ServiceId", "DateTime")
                               VALUES (9000, 2, 1, ?))"),
             {m_clock.Now().addDays(-1)});
        Exec(QStringLiteral(R"(CREATE UNIQUE INDEX "OneArchivedANumber" ON "qData" ("TicketNo"))"));
        std::vector<hall::TicketEvent> events{Add(-1, 1), Add(-2, 2)};
        hall::TicketEvent day = Event(c.kind, 0);
        day.when = m_clock.Now().addSecs(1); // the day's end: both rows before it
        events.push_back(day);
        events.push_back(Add(-3, 3));
        std::unordered_map<int32_t, int32_t> ids;
        hall::RefusedTickets tickets;
        std::vector<hall::RefusedEvent> refused;
        hall::StoreOutcome outcome;
        EXPECT_EQ(hall::StoreSettingAside(m_db, events, 0, {}, ids, tickets, refused, outcome), 2U)
            << LogText().constData();
        EXPECT_TRUE(refused.empty());
        EXPECT_TRUE(outcome.heldByRule);
        EXPECT_TRUE(outcome.reason.contains(c.words)) << outcome.reason.constData();
        EXPECT_TRUE(outcome.reason.contains(
            GetParam() == Engine::Postgresql ? "duplicate key" : "UNIQUE constraint failed"))
            << outcome.reason.constData();
        EXPECT_EQ(TicketRows(), 2);

        Exec(QStringLiteral(R"(DROP INDEX "OneArchivedANumber")"));
        const std::vector<hall::TicketEvent> rest(events.begin() + 2, events.end());
        EXPECT_EQ(hall::StoreSettingAside(m_db, rest, 0, ids, ids, tickets, refused, outcome), 2U)
            << LogText().constData();
        EXPECT_TRUE(refused.empty());
        EXPECT_EQ(TicketRows(), 1);
    }
}

// A journal of an earlier run holding work the database refuses (here a main display's text
// with a NUL byte, which PostgreSQL never stores and SQLite does): the start stores the
// rest and sets that aside, and nothing waits.
TEST_P(RefusedWork, AStartSetsAsideWhatItsJournalHoldsThatTheDatabaseRefuses)
{
    const QByteArray nul("00\0"
                         "1011",
                         7);
    QByteArray error;
    ASSERT_TRUE(hall::WorkJournal(JournalPath())
                    .Append({Add(-1, 1), Text(3, nul), Finish(-1, 1), Text(1, "0002011")}, error))
        << error.constData();
    EXPECT_TRUE(m_db.Pending().UseJournal(JournalPath())) << LogText().constData();
    EXPECT_FALSE(m_db.Pending().Waiting());
    EXPECT_EQ(Tickets(), QStringList{QStringLiteral("1:1")});
    EXPECT_EQ(LastInfo(1), "0002011");
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(LastInfo(3), nul);
        EXPECT_FALSE(QFile::exists(RefusedPath()));
        return;
    }
    const std::vector<hall::TicketEvent> aside = hall::WorkJournal(RefusedPath()).Load();
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(aside[0].text, nul);
    EXPECT_EQ(LogLines("Pending work: the database refuses SetDisplayLastInfo of display 3 at "), 1)
        << LogText().constData();
    EXPECT_EQ(LogLines("NUL byte"), 1);
    EXPECT_TRUE(LastInfo(3).isEmpty());
}

// With the writer: a text with a NUL byte among a run of tickets is set aside, PostgreSQL's
// words logged once, the run stored in order, and the database is not taken for one that
// does not store (the status bar's word).
TEST_P(RefusedWork, ATextWithANulByteHoldsUpNothing)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    const QByteArray nul("0003\0"
                         "11",
                         7);
    std::vector<hall::TicketEvent> events;
    for (int16_t n = 1; n <= 5; ++n) {
        events.insert(events.end(), {Add(-n, n), Text(3, "000" + QByteArray::number(n) + "011")});
        if (n == 3)
            events.push_back(Text(2, nul));
    }
    events.push_back(Finish(-5, 1));
    Record(events);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_FALSE(m_db.Pending().Stalled());
    EXPECT_EQ(LogLines("Database not storing"), 0);
    EXPECT_EQ(Tickets(),
              QStringList({QStringLiteral("1:0"), QStringLiteral("2:0"), QStringLiteral("3:0"),
                           QStringLiteral("4:0"), QStringLiteral("5:1")}));
    EXPECT_EQ(LastInfo(3), "0005011");
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(LastInfo(2), nul);
        return;
    }
    EXPECT_TRUE(LastInfo(2).isEmpty());
    const std::vector<hall::TicketEvent> aside = hall::WorkJournal(RefusedPath()).Load();
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(aside[0].display, 2);
    EXPECT_EQ(aside[0].text, nul);
    EXPECT_EQ(LogLines("Pending work: the database refuses SetDisplayLastInfo of display 2 at "), 1)
        << LogText().constData();
}

// A rule someone added to rData that refuses every new row (here a CHECK on PostgreSQL, a
// unique index over nothing on SQLite, whose tables take no CHECK later): the table refuses,
// not the data. Nothing is set aside: the writer holds the work, tries it again at its usual
// spacing, says once which rule refuses, and stores everything once the rule is dropped.
TEST_P(RefusedWork, ARuleThatRefusesEveryTicketHoldsTheWorkUntilItIsDropped)
{
    const bool pg = GetParam() == Engine::Postgresql;
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId") VALUES (99, 1))"));
    Exec(pg ? QStringLiteral(R"(ALTER TABLE "rData" ADD CONSTRAINT "NoNewTickets"
                                CHECK ("TicketNo" > 100) NOT VALID)")
            : QStringLiteral(R"(CREATE UNIQUE INDEX "NoNewTickets" ON "rData" ((1)))"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    QSignalSpy reports(&m_db.Pending().Notices(), &hall::PendingNotices::ReportTaken);
    std::vector<hall::TicketEvent> events;
    for (int16_t n = 1; n <= 4; ++n)
        events.push_back(Add(-n, n));
    events.push_back(Finish(-2, 1));
    Record(events);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_db.Pending().RefusingRule().isEmpty(); }, 20000))
        << LogText().constData();
    EXPECT_EQ(m_db.Pending().RefusingRule(), "NoNewTickets");
    // Three more tries, each refused the same way.
    const qsizetype seen = reports.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() >= seen + 3; }, 20000));
    EXPECT_TRUE(m_db.Pending().Stalled());
    EXPECT_EQ(LogLines("the database refuses every new ticket: NoNewTickets"), 1)
        << LogText().constData();
    EXPECT_EQ(LogLines("Pending work: the database refuses"), 0) << LogText().constData();
    EXPECT_FALSE(QFile::exists(RefusedPath()));

    Exec(pg ? QStringLiteral(R"(ALTER TABLE "rData" DROP CONSTRAINT "NoNewTickets")")
            : QStringLiteral(R"(DROP INDEX "NoNewTickets")"));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_TRUE(m_db.Pending().RefusingRule().isEmpty());
    EXPECT_EQ(Tickets(),
              QStringList({QStringLiteral("99:0"), QStringLiteral("1:0"), QStringLiteral("2:1"),
                           QStringLiteral("3:0"), QStringLiteral("4:0")}));
    EXPECT_FALSE(QFile::exists(RefusedPath()));
}

// A rule that refuses one ticket's row but not the next ticket's is the data's: in a quiet
// hall, with no other ticket behind it, the writer holds the ticket a moment for one to come
// and then sets it aside; one that comes tells at once.
TEST_P(RefusedWork, ARuleThatRefusesOneTicketSetsItAside)
{
    OneRowANumber();
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId") VALUES (7, 1))"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Record({Add(-1, 7)});
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    Record({Add(-2, 7), Add(-3, 8)});
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(Tickets(), QStringList({QStringLiteral("7:0"), QStringLiteral("8:0")}));
    EXPECT_EQ(hall::WorkJournal(RefusedPath()).Load().size(), 2U);
    EXPECT_EQ(LogLines("Pending work: the database refuses AddTicket of ticket 7 "), 2)
        << LogText().constData();
    EXPECT_EQ(LogLines("Database not storing"), 0) << LogText().constData();
}

// A trigger someone added that refuses a few tickets (one; two or three in a row; four in a
// row, more than one try's witnesses) among others: each refused ticket is tried alone, then
// other tickets behind it; one of them is taken, so it is the ticket's own data: set aside,
// and every other ticket stored. Four in a row: the first try finds three refused alike and
// holds the work, the next takes witnesses past them.
TEST_P(RefusedWork, TicketsATriggerRefusesAmongOthersAreSetAsideAndTheRestStored)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    const struct
    {
        const char *name;
        std::vector<int16_t> refused;
        bool heldFirst; // the first try's witnesses are all refused alike
    } cases[] = {{"one", {4}, false},
                 {"two in a row", {3, 4}, false},
                 {"three in a row", {3, 4, 5}, false},
                 {"four in a row", {1, 2, 3, 4}, true}};
    int16_t base = 0;
    size_t aside = 0;
    QStringList stored;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList numbers;
        for (const int16_t n : c.refused)
            numbers << QString::number(base + n);
        RefuseNewRowsWhen(QStringLiteral(R"(NEW."TicketNo" IN (%1))").arg(numbers.join(u',')));
        std::vector<hall::TicketEvent> events;
        for (int16_t n = 1; n <= 7; ++n) {
            events.push_back(Add(-(base + n), int16_t(base + n)));
            if (std::find(c.refused.begin(), c.refused.end(), n) == c.refused.end())
                stored << QString::number(base + n) + QStringLiteral(":0");
        }
        const qsizetype held = LogLines("the database refuses every new ticket");
        RecordOneBatch(events);
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        aside += c.refused.size();
        EXPECT_EQ(Tickets(), stored);
        EXPECT_EQ(SetAsideCount(), aside);
        EXPECT_EQ(LogLines("the database refuses every new ticket") - held, c.heldFirst ? 1 : 0)
            << LogText().constData();
        DropRefusal();
        base = int16_t(base + 10);
    }
}

// A trigger or rule that refuses every new row, whatever its code or words: a value's class
// (22001, a division by zero's 22012), a check's naming the row it refuses, a plain
// exception (P0001), SQLite's RAISE(ABORT). Every other ticket is refused alike: nothing is
// set aside, the work waits and the status bar names the words, and once the trigger goes
// every ticket is stored once.
TEST_P(RefusedWork, ARefusalOfEveryRowHoldsTheWorkWhateverItsCode)
{
    struct Case
    {
        const char *name;
        QString pgRefusal;
        const char *words;
    };
    std::vector<Case> cases;
    if (GetParam() == Engine::Postgresql)
        cases = {{"22001", QStringLiteral(R"(RAISE EXCEPTION 'value too long for its column'
                                               USING ERRCODE = 'string_data_right_truncation')"),
                  "value too long"},
                 {"22012", QStringLiteral(R"(PERFORM 1 / (NEW."TicketNo" - NEW."TicketNo"))"),
                  "division by zero"},
                 {"23514 naming the row",
                  QStringLiteral(R"(RAISE EXCEPTION 'ticket % of service % refused',
                                        NEW."TicketNo", NEW."ServiceId"
                                        USING ERRCODE = 'check_violation')"),
                  "refused"},
                 {"P0001", QStringLiteral("RAISE EXCEPTION 'no new tickets'"), "no new tickets"}};
    else
        cases = {{"RAISE(ABORT)", QString(), "refused"}};
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    int16_t base = 0;
    QStringList stored;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pgRefusal.isEmpty())
            RefuseNewRowsWhen(QStringLiteral("1"));
        else
            RefuseNewRowsWhen(QStringLiteral("true"), c.pgRefusal);
        std::vector<hall::TicketEvent> events;
        for (int16_t n = 1; n <= 4; ++n) {
            events.push_back(Add(-(base + n), int16_t(base + n)));
            stored << QString::number(base + n) + QStringLiteral(":0");
        }
        events.push_back(Finish(-(base + 2), 1));
        stored[stored.size() - 3] = QString::number(base + 2) + QStringLiteral(":1");
        RecordOneBatch(events);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !m_db.Pending().RefusingRule().isEmpty(); }, 20000))
            << LogText().constData();
        EXPECT_TRUE(m_db.Pending().RefusingRule().contains(c.words))
            << m_db.Pending().RefusingRule().constData();
        EXPECT_TRUE(m_db.Pending().Stalled());
        EXPECT_FALSE(QFile::exists(RefusedPath()));
        DropRefusal();
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        EXPECT_TRUE(m_db.Pending().RefusingRule().isEmpty());
        EXPECT_EQ(Tickets(), stored);
        EXPECT_FALSE(QFile::exists(RefusedPath()));
        base = int16_t(base + 10);
    }
    EXPECT_EQ(LogLines("Pending work: the database refuses"), 0) << LogText().constData();
}

// A ticket refused (its number given twice) before a renew, the next day's ticket of the
// same number behind it: the look for another ticket refused alike ends at the day's work,
// which the next day's ticket follows; tried before it, that ticket would be refused too and
// hold the renew for ever. The ticket is set aside; the renew and the new day's ticket are
// stored. (A reset's clear ends the look too; the work before it in its store is passed
// over, so it meets no refusal there.)
TEST_P(RefusedWork, TheLookForAnotherRefusedTicketEndsAtTheRenew)
{
    OneRowANumber();
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DateTime")
                           VALUES (7, 1, ?))"),
         {m_clock.Now()});
    std::vector<hall::TicketEvent> events{Add(-1, 7)};
    hall::TicketEvent renew = Event(Kind::Renew, 0);
    renew.when = m_clock.Now().addSecs(1); // the day's end: both rows before it
    events.push_back(renew);
    hall::TicketEvent next = Add(-2, 7);
    next.when = renew.when.addSecs(1);
    events.push_back(next);
    std::unordered_map<int32_t, int32_t> ids;
    hall::RefusedTickets tickets;
    std::vector<hall::RefusedEvent> refused;
    hall::StoreOutcome outcome;
    EXPECT_EQ(hall::StoreSettingAside(m_db, events, 0, {}, ids, tickets, refused, outcome), 3U)
        << outcome.reason.constData();
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].index, 0U);
    EXPECT_EQ(Tickets(), QStringList{QStringLiteral("7:0")});
}

// An event refused stored alone is tried alone once more before it is set aside: here a
// trigger refuses the first try only.
TEST_P(RefusedWork, AnEventIsTriedAgainAloneBeforeItIsSetAside)
{
    if (GetParam() != Engine::Postgresql)
        GTEST_SKIP() << "a trigger's refusal on SQLite is of the moment";
    Exec(QStringLiteral(R"(CREATE SEQUENCE "Tries")"));
    Exec(QStringLiteral(R"(CREATE FUNCTION "FirstTryRefused"() RETURNS trigger LANGUAGE plpgsql
                           AS $$ BEGIN
                               IF nextval('"Tries"') = 1 THEN
                                   RAISE EXCEPTION 'first try' USING ERRCODE = 'check_violation';
                               END IF;
                               RETURN NEW;
                           END $$)"));
    Exec(QStringLiteral(R"(CREATE TRIGGER "FirstTryRefused" BEFORE INSERT ON "rData"
                           FOR EACH ROW EXECUTE FUNCTION "FirstTryRefused"())"));
    std::unordered_map<int32_t, int32_t> ids;
    hall::RefusedTickets tickets;
    std::vector<hall::RefusedEvent> refused;
    hall::StoreOutcome outcome;
    EXPECT_EQ(hall::StoreSettingAside(m_db, {Add(-1, 1)}, 0, {}, ids, tickets, refused, outcome),
              1U);
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(Tickets(), QStringList{QStringLiteral("1:0")});
}

// An event set aside while other work still waits (here for a refusal of the moment) leaves
// the journal at once: the journal is written anew with what waits, so a start after a crash
// does not meet the refused ticket again.
TEST_P(RefusedWork, TheJournalLosesWhatIsSetAsideWhileOtherWorkWaits)
{
    if (GetParam() == Engine::Sqlite)
        GTEST_SKIP() << "SQLite refuses for the moment only the whole file, the refused row too";
    OneRowANumber();
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId") VALUES (7, 1))"));
    RefuseWrites("Display", "UPDATE");
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    // One batch, so the writer has them all in its first store.
    m_db.Pending().Begin();
    for (const hall::TicketEvent &e : {Add(-1, 7), Add(-2, 8), Text(1, "0001011")})
        m_db.Pending().Add(e);
    std::vector<std::pair<int32_t, int32_t>> written;
    ASSERT_TRUE(m_db.Pending().End(written));
    ASSERT_TRUE(Stalled(m_db)) << LogText().constData();
    ASSERT_EQ(hall::WorkJournal(RefusedPath()).Load().size(), 1U) << LogText().constData();
    // The journal is written anew without it off the hall's thread: its new file in place.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_db.Pending().JournalUpkeepRunning(); }, 20000));
    const std::vector<hall::TicketEvent> journal = hall::WorkJournal(JournalPath()).Load();
    ASSERT_EQ(journal.size(), 2U);
    EXPECT_EQ(journal[0].ticketNo, 8);
    EXPECT_EQ(journal[1].kind, Kind::DisplayText);

    LetWritesThrough("Display", "UPDATE");
    m_db.Pending().Flush(written);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(Tickets(), QStringList({QStringLiteral("7:0"), QStringLiteral("8:0")}));
    EXPECT_EQ(LastInfo(1), "0001011");
}

// rData's numbering behind its rows (a restore of the data alone copied them in with their
// IDs): a new row's key given twice is the table's state, not the data's. The numbering is
// moved past the rows and every ticket stored; none is set aside. SQLite's numbering follows
// rows written with their IDs.
TEST_P(RefusedWork, RowsCopiedInWithTheirIdsSetNoNewTicketAside)
{
    for (int id = 1; id <= 10; ++id)
        Exec(QStringLiteral(R"(INSERT INTO "rData" ("ID", "TicketNo", "ServiceId")
                               VALUES (?, ?, 1))"),
             {id, 100 + id});
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Record({Add(-1, 1), Add(-2, 2), Finish(-1, 1), Add(-3, 3)});
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_FALSE(QFile::exists(RefusedPath()));
    EXPECT_EQ(LogLines("the database refuses"), 0) << LogText().constData();
    EXPECT_EQ(Tickets().mid(10),
              QStringList({QStringLiteral("1:1"), QStringLiteral("2:0"), QStringLiteral("3:0")}));
}

// A ticket set aside in an earlier run (its new row in the refused work's file) whose call
// waited in the journal across a stop, and a start while the database still refuses to
// write: the call is set aside with the ticket, with a line of its own, and the new tickets
// of this run get placeholders below it, so none of them is taken for the called one once
// the database stores again. Before, the call landed on this run's seventh new ticket.
TEST_P(RefusedWork, ACallOfATicketSetAsideInAnEarlierRunLandsOnNoNewTicket)
{
    QByteArray error;
    ASSERT_TRUE(hall::WorkJournal(RefusedPath()).Append({Add(-7, 70)}, error)) << error.constData();
    hall::TicketEvent call = Event(Kind::Announced, -7);
    call.counterId = 1;
    call.value = 1;
    call.workKey = 77;
    call.workSeq = 1;
    ASSERT_TRUE(hall::WorkJournal(JournalPath()).Append({call}, error)) << error.constData();
    // Its row is refused still when the writer's start tries the set-aside work again.
    RefuseNewRowsWhen(QStringLiteral(R"(NEW."TicketNo" = 70)"));

    RefuseTicketWrites();
    m_db.Pending().UseJournal(JournalPath());
    std::vector<int32_t> placeholders;
    for (int16_t n = 1; n <= 10; ++n) {
        int32_t placeholder = 0;
        ASSERT_TRUE(IssueTicket(m_db, n, &placeholder));
        placeholders.push_back(placeholder);
    }
    LetTicketWritesThrough();
    std::vector<std::pair<int32_t, int32_t>> written;
    m_db.Pending().Flush(written);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();

    for (const int32_t placeholder : placeholders)
        EXPECT_LT(placeholder, -7);
    EXPECT_EQ(TicketRows(), 10);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE "Announced" <> 0)")).toInt(),
        0);
    const std::vector<hall::TicketEvent> aside = hall::WorkJournal(RefusedPath()).Load();
    ASSERT_EQ(aside.size(), 2U);
    EXPECT_EQ(aside[1], call);
    EXPECT_EQ(LogLines("TicketSetAnnounced of ticket row -7 at "), 1) << LogText().constData();
    EXPECT_EQ(LogLines("names a ticket whose new row is in no waiting work"), 1);
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 2);
}

// A new run's placeholders go below every one that an event of the journal, of a spill or
// of the refused work's file names, whatever the event (here a finish of a ticket whose
// new row is in none of them); the finish is set aside, not stored on a new ticket's row.
TEST_P(RefusedWork, NewPlaceholdersGoBelowEveryOneAnyFileNames)
{
    const QString spill = QDir(m_dir.Path()).filePath(QStringLiteral("Log/PendingWork-spill.jnl"));
    const struct
    {
        const char *name;
        QString file;
    } cases[] = {
        {"journal", JournalPath()},
        {"spill", spill},
        {"refused", RefusedPath()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &file : {JournalPath(), spill, RefusedPath()})
            QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(spill).absolutePath()));
        QByteArray error;
        ASSERT_TRUE(hall::WorkJournal(c.file).Append({Finish(-9, 1)}, error)) << error.constData();
        hall::Database again(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
        EXPECT_TRUE(again.Pending().UseJournal(JournalPath(), {spill}));
        EXPECT_LT(again.Pending().NewPlaceholder(), -9);
        const std::vector<hall::TicketEvent> aside = hall::WorkJournal(RefusedPath()).Load();
        ASSERT_EQ(aside.size(), 1U);
        EXPECT_EQ(aside[0].ticket, -9);
        EXPECT_EQ(again.Pending().SetAsideUnacknowledged(), 1);
        again.CloseDatabase();
    }
}

// A person's acknowledgement of the set-aside work holds across starts; events set aside
// since are news, and so is every event of a file emptied and set aside into again.
TEST_P(RefusedWork, AnAcknowledgementHoldsAcrossStartsUntilMoreIsSetAside)
{
    const auto unacknowledgedAtAStart = [this] {
        hall::Database again(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        EXPECT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
        again.Pending().UseJournal(JournalPath());
        const int count = again.Pending().SetAsideUnacknowledged();
        again.CloseDatabase();
        return count;
    };
    QByteArray error;
    hall::WorkJournal file(RefusedPath());
    ASSERT_TRUE(file.Append({Add(-1, 1), Finish(-1, 1), Add(-2, 2)}, error)) << error.constData();
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 3);
    // A person shown two of them (the third set aside while the question was open).
    m_db.Pending().AcknowledgeSetAside(2);
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 1);
    EXPECT_EQ(LogLines("Pending work: a person acknowledged the 2 ticket events set aside in "), 1);
    m_db.Pending().AcknowledgeSetAside(5);
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 0);
    EXPECT_EQ(LogLines("Pending work: a person acknowledged the 1 ticket event set aside in "), 1);
    EXPECT_EQ(unacknowledgedAtAStart(), 0);

    ASSERT_TRUE(file.Append({Finish(-2, 1), Add(-3, 3)}, error)) << error.constData();
    EXPECT_EQ(unacknowledgedAtAStart(), 2);

    ASSERT_TRUE(QFile::remove(RefusedPath()));
    ASSERT_TRUE(file.Append({Add(-4, 4)}, error)) << error.constData();
    EXPECT_EQ(unacknowledgedAtAStart(), 1);
}

// The judge of a ticket refused stored alone, by the other tickets' events behind it (each
// tried and rolled back): those of its own service first; at most kWitnesses tried, whatever
// their refusal, and those tried remembered for the next try; every one refused holds the
// work, said (in the refused kind's words) only once two or more were refused alike, their
// words compared with each word holding a digit or hex masked; one refused neighbour holds
// it silently.
TEST_P(RefusedWork, AJudgeHoldsTheWorkWhenEveryWitnessIsRefused)
{
    const bool pg = GetParam() == Engine::Postgresql;
    const QString every = pg ? QStringLiteral("true") : QStringLiteral("1");
    const QString raise = QStringLiteral("RAISE EXCEPTION 'refused'");
    struct Case
    {
        const char *name;
        QString when;
        QString pgRefusal;
        QString event;                 // INSERT: new tickets; UPDATE: calls of stored rows
        std::vector<int32_t> services; // of the events, one ticket each
        bool duplicateFirst;           // the first ticket's number is given twice as well
        const char *said;              // the store's words; nullptr: held silently
        size_t tried;                  // the witnesses tried after two tries
    };
    std::vector<Case> cases = {
        {"a rule on one service",
         QStringLiteral(R"(NEW."ServiceId" = 2)"),
         raise,
         QStringLiteral("INSERT"),
         {2, 1, 2, 2, 2},
         false,
         "the database refuses every new ticket",
         3},
        {"one refused neighbour",
         every,
         raise,
         QStringLiteral("INSERT"),
         {1, 1},
         false,
         nullptr,
         1},
        {"witnesses refused with other words", QStringLiteral(R"(NEW."TicketNo" <> 7)"), raise,
         QStringLiteral("INSERT"), std::vector<int32_t>(13, 1), true, nullptr, 6},
        {"calls refused by an UPDATE rule",
         every,
         raise,
         QStringLiteral("UPDATE"),
         {1, 1, 1, 1},
         false,
         "the database refuses the calls",
         3}};
    if (pg)
        cases.push_back({"words with a UUID",
                         every,
                         QStringLiteral("RAISE EXCEPTION 'incident %', gen_random_uuid()"),
                         QStringLiteral("INSERT"),
                         {1, 1, 1, 1},
                         false,
                         "the database refuses every new ticket",
                         3});
    OneRowANumber();
    int16_t base = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool calls = c.event == QStringLiteral("UPDATE");
        if (c.duplicateFirst)
            Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId") VALUES (7, 1))"));
        std::vector<hall::TicketEvent> events;
        for (size_t i = 0; i < c.services.size(); ++i) {
            const int16_t number = c.duplicateFirst && i == 0 ? 7 : int16_t(base + i);
            if (calls) {
                Exec(QStringLiteral(
                         R"(INSERT INTO "rData" ("TicketNo", "ServiceId") VALUES (?, ?))"),
                     {number, c.services[i]});
                hall::TicketEvent call =
                    Event(Kind::Announced,
                          Scalar(QStringLiteral(R"(SELECT MAX("ID") FROM "rData")")).toInt());
                call.counterId = 1;
                call.serviceId = c.services[i];
                events.push_back(call);
                continue;
            }
            hall::TicketEvent add = Add(-int32_t(base + i), number);
            add.serviceId = c.services[i];
            events.push_back(add);
        }
        RefuseNewRowsWhen(c.when, c.pgRefusal, QStringLiteral("rData"), c.event);
        hall::RefusalWatch watch;
        std::unordered_map<int32_t, int32_t> ids;
        hall::RefusedTickets tickets;
        std::vector<hall::RefusedEvent> refused;
        hall::StoreOutcome outcome;
        EXPECT_EQ(
            hall::StoreSettingAside(m_db, events, 0, {}, ids, tickets, refused, outcome, &watch),
            0U)
            << outcome.reason.constData();
        EXPECT_TRUE(refused.empty());
        EXPECT_TRUE(outcome.heldByRule);
        if (c.said != nullptr) {
            EXPECT_FALSE(outcome.looking);
            EXPECT_TRUE(outcome.reason.startsWith(c.said)) << outcome.reason.constData();
        } else {
            EXPECT_TRUE(outcome.looking) << outcome.reason.constData();
            EXPECT_TRUE(outcome.refusingRule.isEmpty());
        }
        // The witnesses tried are kWitnesses at most, and the next try takes others first.
        EXPECT_EQ(watch.tried.size(), std::min(hall::kWitnesses, c.services.size() - 1));
        EXPECT_EQ(
            hall::StoreSettingAside(m_db, events, 0, {}, ids, tickets, refused, outcome, &watch),
            0U);
        EXPECT_EQ(watch.tried.size(), c.tried);
        DropRefusal();
        if (c.duplicateFirst)
            Exec(QStringLiteral(R"(DELETE FROM "rData" WHERE "TicketNo" = 7)"));
        base = int16_t(base + 100);
    }
}

// A verdict that set good tickets aside does not keep them out of rData: a rule refusing
// every row for 20 s in a quiet hall (each ticket alone, no witness: set aside after the
// look), a rule on one service's tickets among others', a rule whose words carry a fresh
// UUID. Once the rule goes, the next try of the set-aside work stores every ticket once,
// each with its later events, and the set-aside file and its count hold none of them.
TEST_P(RefusedWork, SetAsideTicketsAreStoredOnceTheRuleGoes)
{
    const bool pg = GetParam() == Engine::Postgresql;
    struct Case
    {
        const char *name;
        QString when;      // the trigger's condition
        QString pgRefusal; // empty: RAISE EXCEPTION 'refused'
        bool quiet;        // each ticket alone, 20 s apart; else one batch with others
    };
    std::vector<Case> cases = {
        {"every row, a quiet hall", pg ? QStringLiteral("true") : QStringLiteral("1"), {}, true},
        {"one service", QStringLiteral(R"(NEW."ServiceId" = 2)"), {}, false}};
    if (pg)
        cases.push_back({"words with a UUID", QStringLiteral("true"),
                         QStringLiteral("RAISE EXCEPTION 'incident %', gen_random_uuid()"), true});
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    int16_t base = 0;
    QStringList stored;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pgRefusal.isEmpty())
            RefuseNewRowsWhen(c.when);
        else
            RefuseNewRowsWhen(c.when, c.pgRefusal);
        std::vector<hall::TicketEvent> events;
        for (int16_t n = 1; n <= 4; ++n) {
            hall::TicketEvent add = Add(-(base + n), int16_t(base + n));
            add.serviceId = c.quiet || n % 2 == 0 ? 2 : 1;
            events.push_back(add);
            stored << QString::number(base + n) +
                          (n == 2 ? QStringLiteral(":1") : QStringLiteral(":0"));
        }
        events.push_back(Finish(-(base + 2), 1));
        if (c.quiet) {
            // Each ticket set aside before the next comes; its finish goes with it.
            for (size_t i = 0; i < events.size(); ++i) {
                Record({events[i]});
                const size_t aside = i + 1;
                ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideCount() == aside; }, 20000))
                    << LogText().constData();
                m_clock.Advance(std::chrono::seconds(20));
            }
        } else {
            RecordOneBatch(events);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !m_db.Pending().Waiting() && SetAsideCount() > 0; }, 20000))
                << LogText().constData();
        }
        EXPECT_GT(m_db.Pending().SetAsideUnacknowledged(), 0);
        DropRefusal();
        NextSetAsideTry();
        ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideCount() == 0; }, 20000))
            << LogText().constData();
        stored.sort();
        EXPECT_EQ(SortedTickets(), stored);
        EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 0);
        EXPECT_TRUE(m_db.Pending().SetAsideEvents().empty());
        base = int16_t(base + 10);
    }
    // Nothing is stored twice by a later start's try.
    m_db.Pending().StopWriter();
    m_db.Pending().ResumeWriter();
    EXPECT_EQ(SortedTickets(), stored);
}

// A set-aside file that holds a ticket twice (set aside again by a start whose journal still
// held it): once the rule goes, the first try stores the ticket once and both copies leave the
// file and the run's set-aside work together, so no start between this try and the next gives
// the stored ticket back as one waiting, never stored.
TEST_P(RefusedWork, ATicketTheFileHoldsTwiceLeavesItWholeOnceStored)
{
    RefuseNewRowsWhen(QStringLiteral(R"(NEW."TicketNo" = 7)"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    RecordOneBatch({Add(-1, 7), Add(-2, 8)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllStored(m_db) && SetAsideCount() == 1; }, 20000))
        << LogText().constData();
    m_db.Pending().StopWriter();
    QByteArray error;
    ASSERT_TRUE(
        hall::WorkJournal(RefusedPath()).Append(hall::WorkJournal(RefusedPath()).Load(), error))
        << error.constData();
    ASSERT_EQ(SetAsideCount(), 2U);
    DropRefusal();

    // The writer's start tries the day's set-aside work at once.
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    ASSERT_TRUE(again.Pending().UseJournal(JournalPath()));
    ASSERT_EQ(again.Pending().SetAsideEvents().size(), 2U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideCount() < 2; }, 20000))
        << LogText().constData();
    EXPECT_EQ(SetAsideCount(), 0U);
    EXPECT_TRUE(again.Pending().SetAsideEvents().empty());
    EXPECT_EQ(again.Pending().SetAsideUnacknowledged(), 0);
    EXPECT_EQ(SortedTickets(), QStringList({QStringLiteral("7:0"), QStringLiteral("8:0")}));
    again.CloseDatabase();
}

// The renew tries the day's set-aside tickets again before it moves them to their day's
// file: one the database takes now is stored before the renew's archive, so it is archived
// with its day, and no file keeps it.
TEST_P(RefusedWork, TheRenewTriesTheDaysSetAsideTicketsBeforeItMovesThem)
{
    RefuseNewRowsWhen(GetParam() == Engine::Postgresql ? QStringLiteral("true")
                                                       : QStringLiteral("1"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Record({Add(-1, 5)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideCount() == 1; }, 20000))
        << LogText().constData();
    DropRefusal();
    Record({Event(Kind::Renew, 0)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllStored(m_db) && SetAsideCount() == 0; }, 20000))
        << LogText().constData();
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "qData" WHERE "TicketNo" = 5)")).toInt(), 1);
    EXPECT_EQ(TicketRows(), 0);
    EXPECT_FALSE(
        QFile::exists(RefusedPath() + QLatin1Char('.') +
                      m_clock.Now().date().toString(QLatin1String(hall::kSetAsideDayFormat))))
        << LogText().constData();
}

// No. 7, refused by a rule while No. 8 is taken, is set aside only after the renew that ends
// its day began its move (the verdict comes back after the renew): it stays in the file the
// day goes on with. It is the ended day's all the same, so the next run, which saw no renew,
// tries none of it again once the rule is gone, though its time is of today's date.
TEST_P(RefusedWork, ARunAfterTheRenewTriesNoSetAsideTicketOfTheEndedDay)
{
    RefuseNewRowsWhen(QStringLiteral(R"(NEW."TicketNo" = 7)"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Record({Add(-1, 7), Add(-2, 8), Event(Kind::Renew, 0)});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AllStored(m_db) && SetAsideCount() == 1 && !m_db.Pending().MovingSetAside(); },
        20000))
        << LogText().constData();
    m_db.Pending().StopWriter();
    DropRefusal();

    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    // The writer's start hands its try over first: the next ticket is stored after it.
    ASSERT_TRUE(again.Pending().UseJournal(JournalPath()));
    again.Pending().Begin();
    again.Pending().Add(Add(-3, 9));
    std::vector<std::pair<int32_t, int32_t>> written;
    EXPECT_TRUE(again.Pending().End(written));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllStored(again); }, 20000)) << LogText().constData();
    EXPECT_EQ(Tickets(), QStringList({QStringLiteral("9:0")})) << LogText().constData();
    EXPECT_EQ(SetAsideCount(), 1U);
    again.CloseDatabase();
}

// A ticket the data can never satisfy (its number given twice against a unique index) stays
// set aside across the tries and a start, while a good ticket set aside beside it (a trigger
// for a while) is stored at the first try after the trigger went.
TEST_P(RefusedWork, ATicketTheDataNeverSatisfiesStaysSetAsideAcrossTriesAndAStart)
{
    OneRowANumber();
    Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId") VALUES (7, 1))"));
    RefuseNewRowsWhen(QStringLiteral(R"(NEW."TicketNo" = 8)"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Record({Add(-1, 7)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideCount() == 1; }, 20000))
        << LogText().constData();
    Record({Add(-2, 8)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideCount() == 2; }, 20000))
        << LogText().constData();
    // Both still refused.
    NextSetAsideTry();
    EXPECT_EQ(SetAsideCount(), 2U);
    DropRefusal();
    NextSetAsideTry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SetAsideCount() == 1; }, 20000))
        << LogText().constData();
    EXPECT_EQ(Tickets(), QStringList({QStringLiteral("7:0"), QStringLiteral("8:0")}));
    NextSetAsideTry();
    EXPECT_EQ(SetAsideCount(), 1U);
    EXPECT_EQ(m_db.Pending().SetAsideUnacknowledged(), 1);
    m_db.Pending().StopWriter();

    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    QSignalSpy reports(&again.Pending().Notices(), &hall::PendingNotices::ReportTaken);
    again.Pending().UseJournal(JournalPath());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 20000));
    const std::vector<hall::TicketEvent> aside = hall::WorkJournal(RefusedPath()).Load();
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(aside[0].ticketNo, 7);
    EXPECT_EQ(again.Pending().SetAsideUnacknowledged(), 1);
    EXPECT_EQ(Tickets(), QStringList({QStringLiteral("7:0"), QStringLiteral("8:0")}));
    again.CloseDatabase();
}

// A number offered to a kiosk that the database refuses (a trigger on TicketOffer, as a role
// without rights on it would) is never set aside: it waits, the store saying why, and a
// start holds both units' numbers.
TEST_P(RefusedWork, ARefusedOfferWaitsAndAStartHoldsItsNumber)
{
    RefuseNewRowsWhen(GetParam() == Engine::Postgresql ? QStringLiteral("true")
                                                       : QStringLiteral("1"),
                      QStringLiteral("RAISE EXCEPTION 'refused'"), QStringLiteral("TicketOffer"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    std::vector<hall::TicketEvent> offers;
    for (int32_t unit = 1; unit <= 2; ++unit) {
        hall::TicketEvent e = Event(Kind::Offer, 0);
        e.display = unit;
        e.serviceId = 1;
        e.ticketNo = int16_t(40 + unit);
        offers.push_back(e);
    }
    Record(offers);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_db.Pending().StallReason().contains("the number offered to unit 1"); },
        20000))
        << LogText().constData();
    // Tried again and refused again, past the look a quiet hall's refused event is held for.
    QSignalSpy reports(&m_db.Pending().Notices(), &hall::PendingNotices::ReportTaken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() >= 2; }, 20000));
    EXPECT_TRUE(m_db.Pending().Stalled());
    EXPECT_FALSE(QFile::exists(RefusedPath()));
    m_db.Pending().StopWriter();

    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    again.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later);
    std::map<int32_t, hall::TicketOfferRow> held;
    ASSERT_TRUE(hall::ReadTicketOffers(again, held));
    hall::AddWaitingOffers(again.Pending(), held);
    ASSERT_EQ(held.size(), 2U);
    EXPECT_EQ(held[1].ticketNo, 41);
    EXPECT_EQ(held[2].ticketNo, 42);
    again.CloseDatabase();
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedWork,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

} // namespace
