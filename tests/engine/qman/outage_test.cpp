// The database stops storing in the middle of the hall's traffic (PostgreSQL: the server
// ends the sessions and refuses new ones; SQLite: every commit that writes rData is
// refused): tickets are issued, called, passed, routed and transferred meanwhile, and
// once the database takes a write again the ticket writer stores every one of them in
// the tables exactly once (the tests wait for its report).
// The same with the program dropped during the outage: the next start writes the journal
// and gives back the queues, and no ticket is called twice. At the close, work that
// neither store keeps goes beside the log, counted; a damaged journal loses only its
// damaged record and is kept aside; a journal name that is a FIFO never holds the start.
#include "tests/engine/qman/enginefixture.h"

#include "engine/db/queueplaces.h"
#include "engine/db/tickettables.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/ticketstore.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/devicepolls.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/renew.h"
#include "engine/qman/ticketissue.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/inifile.h"
#include "tests/engine/db/lockholder.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/unwritabledisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace seeded = hall::test::seeded;
using hall::test::Answer;
using hall::test::Describe;
using hall::test::Engine;
using hall::test::LockHolder;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

class Outage : public hall::test::EngineFixture
{
protected:
    // A ticket printed by the dispenser as it reserved it.
    void Print(int16_t s, int16_t n)
    {
        Object(seeded::Dispenser).TDSvcIdx = s;
        Object(seeded::Dispenser).TDTicketNo = n;
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, s, n, false);
        printed.emplace_back(Service(s).q_Id, n);
    }

    int16_t Key(int16_t q, char key, int32_t n = 0)
    {
        const int16_t shown = hall::processOuKey(engine, q, key, n).TicketNo;
        if (shown > 0 && (key == 'e' || key == 'm'))
            called.push_back(shown);
        return shown;
    }

    // Rows of rData on the test's connection, or on the program's after a restart.
    int Rows(const QString &where, const QVariantList &values = {})
    {
        QSqlQuery query((reader ? reader : &m_db)->Connection());
        query.prepare(QStringLiteral(R"(SELECT COUNT(*) FROM "rData" WHERE )") + where);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec() || !query.next()) {
            ADD_FAILURE() << query.lastError().text().toStdString();
            return -1;
        }
        return query.value(0).toInt();
    }

    // Every ticket the hall holds, ring by ring, and the counters' current tickets.
    static std::vector<std::vector<std::string>> Hall(const hall::HallTables &t)
    {
        std::vector<std::vector<std::string>> hall;
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            hall.push_back(Describe(t.QServices[s].NormalQ));
            hall.push_back(Describe(t.QServices[s].EmergencyQ));
        }
        for (int16_t q = 0; q < seeded::kObjects; ++q) {
            hall.push_back(Describe(t.QObjects[q].NormalQ));
            const hall::TicketItem &current = t.QObjects[q].CurTicket;
            if (q == seeded::Counter1 || q == seeded::Counter2)
                hall.push_back({current.TicketNo > 0 ? Describe(current) : "none"});
        }
        return hall;
    }

    // Tickets in the tables whose row has not been written (a placeholder ID).
    static int Placeholders(const hall::HallTables &t)
    {
        int found = 0;
        const auto ring = [&found](const hall::TicketRing &r) {
            int16_t i = r.Head;
            for (int16_t n = 0; n < r.Count; ++n, i = hall::RingNextIndex(i, r))
                found += r.Items[i].TicketDBID < 0;
        };
        for (const hall::QService &s : t.QServices) {
            ring(s.NormalQ);
            ring(s.EmergencyQ);
            found += s.CurTicket.TicketDBID < 0;
        }
        for (const hall::QObject &o : t.QObjects) {
            ring(o.NormalQ);
            ring(o.EmergencyQ);
            found += o.CurTicket.TicketDBID < 0;
        }
        return found;
    }

    void ExpectEachPrintedTicketOnce()
    {
        for (const auto &[serviceId, n] : printed)
            EXPECT_EQ(Rows(QStringLiteral(R"("Flags" = 0 AND "ServiceId" = ? AND "TicketNo" = ?)"),
                           {serviceId, n}),
                      1)
                << "service " << serviceId << " ticket " << n;
    }

    qsizetype Lines(const QByteArray &text) { return LogText().count(text); }

    // Each service's next number and count of issued tickets, and the single series' next.
    std::vector<int> Numbers(const hall::HallTables &t, const hall::RunState &r) const
    {
        std::vector<int> numbers;
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            numbers.push_back(t.QServices[s].NextTicketNo);
            numbers.push_back(t.QServices[s].IssuedCount);
        }
        numbers.push_back(options.MultiTicketSeries ? 0 : r.GlobalTicketNo);
        return numbers;
    }

    // Every rData row and every Display.LastInfo as the tables hold them, on the program's
    // connection after a restart.
    std::vector<std::string> Tables()
    {
        std::vector<std::string> lines;
        QSqlQuery query((reader ? reader : &m_db)->Connection());
        const bool read = query.exec(QStringLiteral(
            R"(SELECT "ID", "TicketNo", "ServiceId", "DisplayId", "Flags", "Announced", "Action",
                      "Call", "DateTimeServ", "DateTimeFinish", "Passes", "QueueOrder", "QueueId"
               FROM "rData" ORDER BY "ID")"));
        EXPECT_TRUE(read) << query.lastError().text().toStdString();
        while (query.next()) {
            std::string line;
            for (int i = 0; i < 13; ++i)
                line += query.value(i).toString().toStdString() + '|';
            lines.push_back(line);
        }
        EXPECT_TRUE(query.exec(
            QStringLiteral(R"(SELECT "d_Id", "LastInfo" FROM "Display" ORDER BY "d_Id")")));
        while (query.next())
            lines.push_back("LastInfo " + query.value(0).toString().toStdString() + ": " +
                            query.value(1).toString().toStdString());
        return lines;
    }

    // Writes are refused on every connection from now on and reads go on: PostgreSQL by a
    // trigger that refuses each commit writing rData; SQLite by the same for the test's
    // connection, and across a restart by a write lock another connection holds.
    void RefuseWrites() { RefuseTicketWrites(); }
    void RefuseWritesOfNewConnections()
    {
        if (GetParam() != Engine::Sqlite)
            return;
        LetTicketWritesThrough();
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Locker());
        locker.setDatabaseName(m_db.Connection().databaseName());
        ASSERT_TRUE(locker.open());
        QSqlQuery begin(locker);
        ASSERT_TRUE(begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            << begin.lastError().text().toStdString();
        m_locked = true;
    }
    void LetWritesThrough()
    {
        if (!m_locked) {
            LetTicketWritesThrough();
            return;
        }
        {
            QSqlDatabase locker = QSqlDatabase::database(Locker());
            QSqlQuery end(locker);
            EXPECT_TRUE(end.exec(QStringLiteral("ROLLBACK")));
            locker.close();
        }
        QSqlDatabase::removeDatabase(Locker());
        m_locked = false;
    }
    void TearDown() override
    {
        if (m_locked)
            LetWritesThrough();
        EngineFixture::TearDown();
    }

    // Neither store keeps the outage's work and the program stops; storage comes back and
    // the program starts (the database still refusing writes when `refusingAtStart`; the
    // file renamed as an earlier version named it when `earlierName`).
    void SpillComesBack(bool refusingAtStart, bool earlierName)
    {
        const QString blocker = QDir(m_dir.Path()).filePath(QStringLiteral("nofolder"));
        m_dir.Write(QStringLiteral("nofolder"), "");
        const QString journal =
            blocker + QStringLiteral("/") + QLatin1String(hall::kPendingJournalName);
        ASSERT_TRUE(m_db.Pending().UseJournal(journal, m_db.PendingSpillFiles()));
        for (int16_t n = 1; n <= 3; ++n)
            Print(seeded::A, n);
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
        ASSERT_TRUE(AllStored(m_db));

        // The database refuses (to the start too, when asked for).
        if (refusingAtStart)
            RefuseWrites();
        else
            StopDatabase();
        Print(seeded::A, 4);
        Print(seeded::A, 5);
        Print(seeded::B, 1);
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 2); // A 1 finished, A 2 called
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 3); // A 3 called
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_db.Pending().InMemoryOnly(); }, 20000));
        QString spill = m_db.PendingAsidePath();
        // The program ends here (the test's connection stays, to let writes through).
        EXPECT_GT(m_db.KeepPendingWork(), 0);
        ASSERT_TRUE(QFileInfo(spill).isFile());
        if (earlierName) {
            const QString old = QFileInfo(spill).absoluteDir().filePath(
                QStringLiteral("PendingWork%1.jnl").arg(m_clock.Today().day()));
            ASSERT_TRUE(QFile::rename(spill, old));
            spill = old;
        }

        // Storage comes back: the journal's folder is made, the database stores again (or
        // still refuses, until the hall has served on a little).
        ASSERT_TRUE(QFile::remove(blocker));
        ASSERT_TRUE(QDir().mkdir(blocker));
        if (refusingAtStart)
            RefuseWritesOfNewConnections();
        else
            StartDatabase();
        hall::Database again(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
        reader = &again;
        EXPECT_EQ(again.Pending().UseJournal(journal, again.PendingSpillFiles()), !refusingAtStart);
        EXPECT_EQ(Lines("taken from " + QFile::encodeName(spill)), 1) << LogText().constData();
        // Every ticket in its queue, the numbers past the spill's, each counter's ticket.
        hall::QueueEngine &after = Restart(again);
        EXPECT_EQ(after.tables.QServices[seeded::A].NormalQ.Count, 2);
        EXPECT_EQ(after.tables.QServices[seeded::B].NormalQ.Count, 1);
        EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, 6);
        EXPECT_EQ(after.tables.QServices[seeded::B].NextTicketNo, 2);
        EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 3);
        if (refusingAtStart) {
            EXPECT_GT(Placeholders(after.tables), 0);
            LetWritesThrough();
        }
        // Serving on calls A 4, A 5 and B 1 once, and none called before the stop.
        for (int16_t shown;
             (shown = hall::processOuKey(after, seeded::Counter1, 'e', 0).TicketNo) > 0;)
            called.push_back(shown);
        EXPECT_EQ(called, (std::vector<int16_t>{1, 2, 3, 4, 5, 1}));
        ASSERT_TRUE(AllStored(again));
        ExpectEachPrintedTicketOnce();
        EXPECT_EQ(Rows(QStringLiteral(R"("DateTimeServ" IS NOT NULL)")), 6);

        // Kept for a person as done, and read by no later start.
        EXPECT_FALSE(QFileInfo::exists(spill));
        EXPECT_TRUE(QFileInfo(spill + QStringLiteral(".done")).isFile());
        EXPECT_TRUE(again.PendingSpillFiles().isEmpty());
        restarted.reset();
        reader = nullptr;
        again.CloseDatabase();
    }

    // The program is dropped: its writer ends (its one more try finds the database still
    // refusing) and nothing of it runs any more.
    void Drop() { m_db.Pending().StopWriter(); }

    // In an outage whose work the journal cannot keep (its folder is a file), A 1 to A 3 are
    // issued and A 1 and A 2 called; the stop sets the work aside. The next day the journal's
    // folder is there and the database is back; `journal` is the journal's path.
    void AsideUntilTheNextDay(QString &journal)
    {
        const QString blocker = QDir(m_dir.Path()).filePath(QStringLiteral("nofolder"));
        m_dir.Write(QStringLiteral("nofolder"), "");
        journal = blocker + QStringLiteral("/") + QLatin1String(hall::kPendingJournalName);
        ASSERT_TRUE(m_db.Pending().UseJournal(journal, m_db.PendingSpillFiles()));
        StopDatabase();
        for (int16_t n = 1; n <= 3; ++n)
            Print(seeded::A, n);
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 2);
        // The program ends here (the test's connection stays, to let writes through).
        EXPECT_GT(m_db.KeepPendingWork(), 0);
        m_clock.SetNow(m_clock.Now().addDays(1));
        ASSERT_TRUE(QFile::remove(blocker));
        ASSERT_TRUE(QDir().mkdir(blocker));
        StartDatabase();
    }

    // A spill of yesterday taken by a start after today's renew, stored (`recorded`) as the
    // renew's work records it, or as a date without its moment.
    void SpillWaitingAtAStart(bool recorded);
    void SpillOfAnEarlierDay(bool recorded)
    {
        QString journal;
        const QDateTime yesterday = m_clock.Now();
        const int16_t fresh = Service(seeded::A).q_Series + 1;
        AsideUntilTheNextDay(journal);
        if (HasFatalFailure())
            return;
        // Renewed already (by a start that could not read the file).
        hall::Database again(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
        reader = &again;
        if (recorded) {
            hall::TicketEvent renew;
            renew.kind = hall::TicketEvent::Kind::Renew;
            renew.when = hall::DayEnd(options, m_clock.Today());
            std::unordered_map<int32_t, int32_t> ids;
            hall::StoreOutcome outcome;
            ASSERT_TRUE(hall::StoreTicketEvents(again, {renew}, 0, {}, ids, outcome));
        } else {
            ASSERT_TRUE(hall::ArchiveTickets(again));
            ASSERT_TRUE(hall::WriteRenewDate(again, m_clock.Today()));
        }
        EXPECT_TRUE(again.Pending().UseJournal(journal, again.PendingSpillFiles()));
        EXPECT_TRUE(hall::ArchiveEarlierDays(Restart(again)));
        // The move is ticket work, stored by the writer in its order.
        ASSERT_TRUE(AllStored(again));
        hall::QueueEngine &after = Restart(again);
        EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 0);
        EXPECT_EQ(after.tables.QServices[seeded::A].NormalQ.Count, 0);
        EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, fresh);
        QSqlQuery query(again.Connection());
        ASSERT_TRUE(query.exec(QStringLiteral(
            R"(SELECT "TicketNo", "DateTime", "DateTimeServ" FROM "qData" ORDER BY "TicketNo")")));
        std::vector<int> archived;
        while (query.next()) {
            archived.push_back(query.value(0).toInt());
            EXPECT_EQ(query.value(1).toDateTime().date(), yesterday.date());
            EXPECT_EQ(query.value(2).isNull(), query.value(0).toInt() == 3);
        }
        EXPECT_EQ(archived, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(Lines("tickets of earlier days stored after their day's renew are archived"), 1)
            << LogText().constData();
        restarted.reset();
        reader = nullptr;
        again.CloseDatabase();
    }

    // The ticket numbers of every ring, in order, and each counter's current ticket.
    static std::vector<std::vector<int>> TicketNumbers(const hall::HallTables &t)
    {
        std::vector<std::vector<int>> all;
        const auto ring = [&all](const hall::TicketRing &r) {
            std::vector<int> numbers;
            int16_t i = r.Head;
            for (int16_t n = 0; n < r.Count; ++n, i = hall::RingNextIndex(i, r))
                numbers.push_back(r.Items[i].TicketNo);
            all.push_back(numbers);
        };
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            ring(t.QServices[s].NormalQ);
            ring(t.QServices[s].EmergencyQ);
        }
        for (int16_t q = 0; q < seeded::kObjects; ++q) {
            ring(t.QObjects[q].NormalQ);
            all.push_back({t.QObjects[q].CurTicket.TicketNo});
        }
        return all;
    }

    // The day's counts: per service CountTicket, CountTicketServ and IssuedCount, per
    // object CountServed.
    static std::vector<int> DayCounts(const hall::HallTables &t)
    {
        std::vector<int> counts;
        for (int16_t s = 0; s < seeded::kServices; ++s)
            counts.insert(counts.end(), {t.QServices[s].CountTicket, t.QServices[s].CountTicketServ,
                                         t.QServices[s].IssuedCount});
        for (int16_t q = 0; q < seeded::kObjects; ++q)
            counts.push_back(t.QObjects[q].CountServed);
        return counts;
    }

    // Waits, without running the event loop, until rData holds `rows` rows: a writer that
    // stored the work and whose report the hall's thread has not taken yet.
    bool StoredUnreported(int rows)
    {
        const QDeadlineTimer deadline(20000);
        while (Rows(QStringLiteral("1 = 1")) != rows) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    // Where in the start the database takes the journal's work again.
    enum class TakesWrites { BeforeTheReads, BetweenCountsAndRestore, AfterTheRestore };

    // The program is dropped during an outage and starts while the database refuses the
    // journal's writes; the database takes them at `when`. A writer running by then would
    // store the work at once: it gets to, before the hall's thread hears of it.
    void StartWhileTheDatabaseComesBack(TakesWrites when)
    {
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        Print(seeded::A, 1);
        Print(seeded::A, 2);
        Print(seeded::B, 1);
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
        ASSERT_TRUE(AllStored(m_db));
        RefuseWrites();
        for (int16_t n = 3; n <= 6; ++n)
            Print(seeded::A, n);
        Print(seeded::B, 2);
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 2); // A 1 finished, A 2 called: stored rows
        EXPECT_EQ(Key(seeded::Counter1, 'e'), 3); // A 3: a row that waits
        const auto running = TicketNumbers(*tables);
        const auto counts = DayCounts(*tables);
        Drop();
        RefuseWritesOfNewConnections();

        hall::Database again(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
        reader = &again;
        EXPECT_FALSE(
            again.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later));
        const auto takeWrites = [&] {
            LetWritesThrough();
            if (again.Pending().HasWriter()) {
                ASSERT_TRUE(StoredUnreported(int(printed.size())));
            }
        };
        if (when == TakesWrites::BeforeTheReads) {
            takeWrites();
            // The start writes what waits before it reads the tables.
            std::vector<std::pair<int32_t, int32_t>> written;
            again.Pending().Flush(written);
        }
        hall::QueueEngine &after = Restart(again, [&] {
            if (when == TakesWrites::BetweenCountsAndRestore)
                takeWrites();
        });
        if (when == TakesWrites::AfterTheRestore)
            takeWrites();
        again.Pending().ResumeWriter();
        EXPECT_EQ(TicketNumbers(after.tables), running);
        EXPECT_EQ(DayCounts(after.tables), counts);
        const auto numbers = Numbers(after.tables, restartedRun);

        // Stored once; the queues, counts and numbers stay as they were.
        ASSERT_TRUE(AllStored(again));
        EXPECT_EQ(Placeholders(after.tables), 0);
        ExpectEachPrintedTicketOnce();
        EXPECT_EQ(Rows(QStringLiteral("1 = 1")), int(printed.size()));
        EXPECT_EQ(TicketNumbers(after.tables), running);
        EXPECT_EQ(DayCounts(after.tables), counts);
        // Serving on calls each waiting ticket once, in order.
        std::vector<int16_t> served;
        for (int16_t shown;
             (shown = hall::processOuKey(after, seeded::Counter1, 'e', 0).TicketNo) > 0;)
            served.push_back(shown);
        EXPECT_EQ(served, (std::vector<int16_t>{4, 5, 6, 1, 2}));
        // The numbers went on as those of the tables that hold everything.
        ASSERT_TRUE(AllStored(again));
        const auto numbersAfter = Numbers(after.tables, restartedRun);
        Restart(again);
        EXPECT_EQ(Numbers(restarted->tables, restartedRun), numbersAfter);
        EXPECT_EQ(numbersAfter, numbers);
        again.CloseDatabase();
        restarted.reset();
        reader = nullptr;
    }

    static QString Locker() { return QStringLiteral("hall-test-locker"); }
    bool m_locked = false;

    std::vector<std::pair<int, int16_t>> printed; // q_Id, number
    std::vector<int16_t> called;
    hall::Database *reader = nullptr;
};

TEST_P(Outage, EveryTicketAndCallOfTheOutageIsStoredOnceWhenTheDatabaseIsBack)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    Print(seeded::B, 1);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1); // A 1
    ASSERT_TRUE(AllStored(m_db));

    StopDatabase();
    Print(seeded::A, 3);
    Print(seeded::B, 2);
    Print(seeded::A, 4);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 2); // A 1 finished, A 2 called
    EXPECT_EQ(Key(seeded::Counter2, 'e'), 1); // B 1
    Key(seeded::Counter2, 'e');               // B 1 routed on to C; the next called
    Key(seeded::Counter1, 'm');               // A 2 passed, back in A's queue
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 3); // A 3
    Key(seeded::Counter1, 'p', 3);            // A 3 transferred to C
    EXPECT_GT(m_db.Pending().Count(), 0);
    EXPECT_GT(Placeholders(*tables), 0);
    EXPECT_FALSE(run.TicketsNotStorable); // the journal keeps them
    EXPECT_GT(QFile(JournalPath()).size(), hall::kJournalMagicSize);
    ASSERT_TRUE(Stalled(m_db)); // the writer's work failed, and the log says so

    // Once the database is back everything waiting is written, before the next key's work.
    StartDatabase();
    ASSERT_TRUE(ConnectionBack());
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 4); // A 4
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(m_db.Pending().Count(), 0);
    EXPECT_EQ(Placeholders(*tables), 0);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);

    ExpectEachPrintedTicketOnce();
    EXPECT_EQ(Rows(QStringLiteral(R"("Flags" = 3)")), 1); // B 1 on to C
    EXPECT_EQ(Rows(QStringLiteral(R"("Flags" = 1)")), 1); // A 3 to C
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), int(printed.size()) + 2);
    EXPECT_EQ(Rows(QStringLiteral(R"("DateTimeServ" IS NOT NULL)")), int(called.size()));
    EXPECT_EQ(Rows(QStringLiteral(R"("Action" = 2 AND "Announced" = 0)")), 1); // A 2 waits

    // What the database holds is the hall as it is.
    const auto running = Hall(*tables);
    hall::QueueEngine &after = Restart();
    EXPECT_EQ(Hall(after.tables), running);

    EXPECT_EQ(Lines(StoppedEpisodeEnd()), 1) << LogText().constData();
    // One line opens the episode: the writer's, or the hall's when the writer's lost
    // session told it that the server ended its session too.
    EXPECT_EQ(Lines("Database not storing: ") + Lines("Database connection lost: "), 1)
        << LogText().constData();
    EXPECT_FALSE(LogText().contains("processOuKey"));
    EXPECT_FALSE(LogText().contains("AddTicket"));
    EXPECT_FALSE(LogText().contains("no ticket row"));
}

// A dispenser reports a new status while another session holds the table of the units'
// statuses: the poll leaves the hall's connection alone (the bus goes on at its pace), the
// status waits in the journal and the writer stores it once the lock is gone. One reported
// while the lock holds again, with the program dropped then, is stored by the next start.
TEST_P(Outage, ADispensersNewStatusWaitsForTheDatabaseInTheJournal)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    KeepOnly({seeded::Dispenser});
    hall::test::EmulatedUnit &dispenser = AddUnit(32, UnitKind::TicketDispenser);
    dispenser.QueueAnswer(Answer::Reply("1020/0000")); // status 2
    dispenser.QueueAnswer(Answer::Reply("1030/0000")); // status 3
    // The dispenser's row of DisplayStatus: "Status Value2", or "none".
    const auto stored = [this] {
        if (Scalar(R"(SELECT COUNT(*) FROM "DisplayStatus")").toInt() == 0)
            return std::string("none");
        return Scalar(R"(SELECT "Status" FROM "DisplayStatus" WHERE "dID" = 3)")
                   .toString()
                   .toStdString() +
               " " + Scalar(R"(SELECT "Value2" FROM "DisplayStatus")").toString().toStdString();
    };
    const QDateTime reported = m_clock.Now();
    {
        LockHolder lock(m_db.Settings(), 20s, QStringLiteral(R"("DisplayStatus")"));
        ASSERT_TRUE(lock.Taken()) << lock.Error().toStdString();
        const quint64 works = m_db.WorksBegun();
        ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
        EXPECT_EQ(m_db.WorksBegun(), works);
        EXPECT_EQ(Object(seeded::Dispenser).Status, 2);
        ASSERT_TRUE(Stalled(m_db));
        EXPECT_EQ(stored(), "none");
        EXPECT_TRUE(lock.Release());
    }
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(stored(), "1 2");
    EXPECT_EQ(Scalar(R"(SELECT "Value4" FROM "DisplayStatus")").toDateTime(), reported);

    m_clock.Advance(5s);
    {
        LockHolder lock(m_db.Settings(), 20s, QStringLiteral(R"("DisplayStatus")"));
        ASSERT_TRUE(lock.Taken()) << lock.Error().toStdString();
        ASSERT_TRUE(hall::PollPrinter(engine, seeded::Dispenser));
        EXPECT_EQ(Object(seeded::Dispenser).Status, 3);
        ASSERT_TRUE(Stalled(m_db));
        Drop(); // its one more try meets the lock
    }
    EXPECT_EQ(stored(), "1 2");
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr));
    EXPECT_TRUE(again.Pending().UseJournal(JournalPath()));
    EXPECT_EQ(stored(), "1 3");
    EXPECT_EQ(Scalar(R"(SELECT "Value4" FROM "DisplayStatus")").toDateTime(), m_clock.Now());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "DisplayStatus")").toInt(), 1);
    again.CloseDatabase();
}

// An engine that recorded a ticket goes (the program started again on the same database)
// before the writer reports the ticket's row: the report finds the engine gone and touches
// nothing of it (the sanitizer build sees any touch); the running engine takes the next.
TEST_P(Outage, AnEngineGoneBeforeItsWriterReportsIsNotTouched)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    hall::QueueEngine &gone = Restart();
    {
        hall::TicketRecordBatch batch(gone);
        EXPECT_LT(hall::RecordAddTicket(gone, 1, Service(seeded::A).q_Id, 0, 0, ";0", 0, false), 0);
    }
    restarted.reset();
    restartedTables.reset();
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 1);
    Print(seeded::A, 2);
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Placeholders(*tables), 0);
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 2);
}

TEST_P(Outage, ACrashDuringTheOutageLosesNothingAndCallsNoTicketTwice)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    for (int16_t n = 1; n <= 3; ++n)
        Print(seeded::A, n);
    Key(seeded::Counter1, 'e'); // A 1
    ASSERT_TRUE(AllStored(m_db));
    StopDatabase();
    for (int16_t n = 4; n <= 7; ++n)
        Print(seeded::A, n);
    Key(seeded::Counter1, 'e'); // A 2
    Key(seeded::Counter1, 'e'); // A 3
    const auto running = Hall(*tables);

    // The program is dropped here: no shutdown, its memory gone. It starts again once
    // the database is back, on a connection of its own.
    Drop();
    StartDatabase();
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr));
    reader = &again;
    EXPECT_TRUE(again.Pending().UseJournal(JournalPath()));
    EXPECT_EQ(again.Pending().Count(), 0);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    hall::QueueEngine &after = Restart(again);
    ExpectEachPrintedTicketOnce();

    // The same tickets in the same places, now with their rows.
    auto numbers = [](std::vector<std::vector<std::string>> hall) {
        for (auto &ring : hall)
            for (std::string &t : ring)
                if (t.find(" svc=") != std::string::npos)
                    t = t.substr(0, t.find(' ')) + t.substr(t.find(" svc="));
        return hall;
    };
    EXPECT_EQ(numbers(Hall(after.tables)), numbers(running));
    EXPECT_EQ(Placeholders(after.tables), 0);

    // Serving on calls each waiting ticket once, and none called before the crash.
    for (int16_t shown; (shown = hall::processOuKey(after, seeded::Counter1, 'e', 0).TicketNo) > 0;)
        called.push_back(shown);
    EXPECT_EQ(called, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(AllStored(again));
    EXPECT_EQ(Rows(QStringLiteral(R"("DateTimeServ" IS NOT NULL)")), 7);
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 7);
    again.CloseDatabase();
}

// The journal's disk is full (filled by something else, as the database's own growth
// does) when the database stops storing: the space the journal reserved at the start takes
// the outage's work, so dispensers are not refused, and a start after a crash stores every
// ticket once and calls none twice.
TEST_P(Outage, AFullDiskLeavesTheJournalRoomForTheOutagesWork)
{
    hall::test::SmallFileSystem disk(4 * hall::kJournalReserve);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why().constData();
    const QString journal =
        disk.Path() + QStringLiteral("/") + QLatin1String(hall::kPendingJournalName);
    ASSERT_TRUE(m_db.Pending().UseJournal(journal));
    for (int16_t n = 1; n <= 3; ++n)
        Print(seeded::A, n);
    Key(seeded::Counter1, 'e'); // A 1
    ASSERT_TRUE(AllStored(m_db));
    ASSERT_TRUE(disk.Fill());

    StopDatabase();
    for (int16_t n = 4; n <= 40; ++n)
        Print(seeded::A, n);
    for (int i = 0; i < 10; ++i)
        Key(seeded::Counter1, 'e'); // A 2 to A 11
    // Only once the writer says the database does not store would a journal that failed
    // show as work in memory only.
    ASSERT_TRUE(Stalled(m_db));
    EXPECT_FALSE(m_db.Pending().InMemoryOnly()) << LogText().constData();
    EXPECT_FALSE(run.TicketsNotStorable);
    EXPECT_EQ(Lines("cannot be written"), 0);

    // The program is dropped here; the disk has room and the database is back at the start.
    Drop();
    disk.Free();
    StartDatabase();
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr));
    reader = &again;
    EXPECT_TRUE(again.Pending().UseJournal(journal));
    hall::QueueEngine &after = Restart(again);
    ExpectEachPrintedTicketOnce();
    for (int16_t shown; (shown = hall::processOuKey(after, seeded::Counter1, 'e', 0).TicketNo) > 0;)
        called.push_back(shown);
    std::vector<int16_t> each(40);
    std::iota(each.begin(), each.end(), int16_t(1));
    EXPECT_EQ(called, each);
    ASSERT_TRUE(AllStored(again));
    EXPECT_EQ(Rows(QStringLiteral(R"("DateTimeServ" IS NOT NULL)")), 40);
    again.CloseDatabase();
}

// The journal cannot be written either (its folder is a file): the work waits in memory,
// the log and the status bar say so, and only now are the dispensers refused numbers.
TEST_P(Outage, NewTicketsAreRefusedOnlyWhileNeitherDatabaseNorJournalCanKeepThem)
{
    QFile blocker(QDir(m_dir.Path()).filePath(QStringLiteral("nofolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(m_db.Pending().UseJournal(blocker.fileName() + QStringLiteral("/journal")));
    const QByteArray refused("\xff\xff", 2);
    EXPECT_FALSE(hall::TicketDataSection(*tables, run, options, seeded::A).startsWith(refused));

    StopDatabase();
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_db.Pending().InMemoryOnly(); }, 20000));
    EXPECT_TRUE(run.TicketsNotStorable);
    EXPECT_TRUE(hall::TicketDataSection(*tables, run, options, seeded::A).startsWith(refused));
    EXPECT_EQ(Lines("cannot be written"), 1) << LogText().constData();
    // Calls go on all the same.
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);

    StartDatabase();
    ASSERT_TRUE(ConnectionBack());
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 2);
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_FALSE(run.TicketsNotStorable);
    EXPECT_FALSE(hall::TicketDataSection(*tables, run, options, seeded::A).startsWith(refused));
    ExpectEachPrintedTicketOnce();
    EXPECT_EQ(Rows(QStringLiteral(R"("Announced" = 1)")), 2);
}

// Neither the database nor the journal keeps the work (the journal's folder is a file)
// when the program ends: the close writes it beside the day's log, in the journal's
// layout, and the log counts it.
TEST_P(Outage, AtTheCloseWorkThatNeitherStoreKeepsIsWrittenBesideTheLogAndCounted)
{
    QFile blocker(QDir(m_dir.Path()).filePath(QStringLiteral("nofolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(m_db.Pending().UseJournal(blocker.fileName() + QStringLiteral("/journal")));
    StopDatabase();
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_db.Pending().InMemoryOnly(); }, 20000));
    const int waiting = m_db.Pending().Count();

    const QString aside = m_db.PendingAsidePath();
    m_db.CloseDatabase();
    EXPECT_FALSE(m_db.Pending().Waiting());
    EXPECT_EQ(QFileInfo(aside).absolutePath(), QFileInfo(m_log.LogFilePath()).absolutePath());
    const std::vector<hall::TicketEvent> kept = hall::WorkJournal(aside).Load();
    EXPECT_EQ(int(kept.size()), waiting);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](const hall::TicketEvent &e) {
                                return e.kind == hall::TicketEvent::Kind::AddTicket;
                            }),
              2);
    EXPECT_EQ(Lines("Pending work: "), 1) << LogText().constData();
    EXPECT_EQ(Lines(QByteArray::number(waiting) + " ticket events (2 new tickets) could be kept "
                                                  "neither in the database nor in the journal; "
                                                  "written to "),
              1);
    // Closed once more (the program's end closes twice): nothing more is written.
    m_db.CloseDatabase();
    EXPECT_EQ(hall::WorkJournal(aside).Load().size(), kept.size());
}

// Neither store keeps the outage's work (the journal's folder is a file) and the program
// stops: the work goes beside the log. Storage comes back and the program starts: the
// start takes that file with the journal, so no number is issued again, no call is made
// again, and every ticket is stored once and waits in its queue; the file is then kept as
// done and read no more. The same when the database still refuses at the start (the
// tickets wait through the pending view), and for a file of an earlier version's name.
TEST_P(Outage, WorkThatBothStoresRefusedComesBackAtTheNextStart)
{
    SpillComesBack(false, false);
}

TEST_P(Outage, WorkThatBothStoresRefusedComesBackAtAStartWhileTheDatabaseStillRefuses)
{
    SpillComesBack(true, false);
}

TEST_P(Outage, WorkThatBothStoresRefusedComesBackFromAFileOfAnEarlierVersionsName)
{
    SpillComesBack(false, true);
}

// The work a stop set aside is of an earlier day and today's renew has run already: the
// start stores it with its own times and it goes to its day's archive, into neither
// today's queues nor today's series; by the renew's recorded end (the rows stored after it
// that a spill brought), and by a date kept without its moment.
TEST_P(Outage, ASpillOfAnEarlierDayGoesToItsDaysArchive)
{
    SpillOfAnEarlierDay(false);
}

TEST_P(Outage, ASpillOfAnEarlierDayGoesToTheArchiveOfARecordedRenew)
{
    SpillOfAnEarlierDay(true);
}

// The same while the next day's start still finds the database refusing writes: the spill's
// tickets wait in none of today's queues, count in none of today's counts, raise no number
// of today and are no counter's current ticket; once stored they go to their day's archive.
TEST_P(Outage, ASpillOfAnEarlierDayWaitingAtAStartBelongsToItsDay)
{
    SpillWaitingAtAStart(false);
}

// The same after a renew recorded with its end and its last row: the spill taken at this
// start is the earlier day's, stored after the renew though it comes.
TEST_P(Outage, ASpillOfAnEarlierDayWaitingAtAStartAfterARecordedRenewBelongsToItsDay)
{
    SpillWaitingAtAStart(true);
}

// The last renew was made under a clock a day fast (its day's end, tomorrow, more than half a
// day ahead of the clock): the stop's spill of today's work, taken at the next start, is
// today's. The start moves none of it to the archive and serves it: in its queue and at its
// counter.
TEST_P(Outage, ASpillAfterARenewMadeUnderAWrongClockIsTodays)
{
    m_clock.SetNow(QDateTime(m_clock.Today(), QTime(8, 0)));
    hall::TicketEvent renew;
    renew.kind = hall::TicketEvent::Kind::Renew;
    renew.when = hall::DayEnd(options, m_clock.Today().addDays(1));
    std::unordered_map<int32_t, int32_t> ids;
    hall::StoreOutcome outcome;
    ASSERT_TRUE(hall::StoreTicketEvents(m_db, {renew}, 0, {}, ids, outcome));
    const QString blocker = QDir(m_dir.Path()).filePath(QStringLiteral("nofolder"));
    m_dir.Write(QStringLiteral("nofolder"), "");
    const QString journal =
        blocker + QStringLiteral("/") + QLatin1String(hall::kPendingJournalName);
    ASSERT_TRUE(m_db.Pending().UseJournal(journal, m_db.PendingSpillFiles()));
    StopDatabase();
    for (int16_t n = 1; n <= 3; ++n)
        Print(seeded::A, n);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
    // The program ends here (the test's connection stays, to let writes through).
    EXPECT_GT(m_db.KeepPendingWork(), 0);
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkdir(blocker));
    StartDatabase();

    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    reader = &again;
    EXPECT_TRUE(again.Pending().UseJournal(journal, again.PendingSpillFiles()));
    ASSERT_TRUE(again.Pending().TookSpills());
    EXPECT_TRUE(hall::ArchiveEarlierDays(Restart(again)));
    ASSERT_TRUE(AllStored(again));
    hall::QueueEngine &after = Restart(again);
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 3);
    EXPECT_EQ(hall::test::RingNumbers(after.tables.QServices[seeded::A].NormalQ),
              (std::vector<int>{2, 3}));
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 1);
    EXPECT_EQ(Lines("tickets of earlier days"), 0) << LogText().constData();
    restarted.reset();
    reader = nullptr;
    again.CloseDatabase();
}

void Outage::SpillWaitingAtAStart(bool recorded)
{
    QString journal;
    const int16_t fresh = Service(seeded::A).q_Series + 1;
    AsideUntilTheNextDay(journal);
    if (HasFatalFailure())
        return;
    // Renewed already; the start finds the database refusing writes.
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    reader = &again;
    if (recorded) {
        hall::TicketEvent renew;
        renew.kind = hall::TicketEvent::Kind::Renew;
        renew.when = hall::DayEnd(options, m_clock.Today());
        std::unordered_map<int32_t, int32_t> ids;
        hall::StoreOutcome outcome;
        ASSERT_TRUE(hall::StoreTicketEvents(again, {renew}, 0, {}, ids, outcome));
    } else {
        ASSERT_TRUE(hall::ArchiveTickets(again));
        ASSERT_TRUE(hall::WriteRenewDate(again, m_clock.Today()));
    }
    ASSERT_TRUE(ConnectionBack());
    RefuseWrites();
    RefuseWritesOfNewConnections();
    EXPECT_FALSE(again.Pending().UseJournal(journal, again.PendingSpillFiles(),
                                            hall::PendingWork::Writer::Later));
    hall::QueueEngine &after = Restart(again);
    const hall::QService &a = after.tables.QServices[seeded::A];
    EXPECT_EQ(a.NormalQ.Count, 0);
    EXPECT_EQ(a.NextTicketNo, fresh);
    EXPECT_EQ(a.IssuedCount, 0);
    EXPECT_EQ(a.CountTicket, 0);
    EXPECT_EQ(a.CountTicketServ, 0);
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CountServed, 0);
    EXPECT_EQ(restartedRun.GlobalTicketNo, 1);
    // Nor is the ticket the counter was serving then its current one today.
    EXPECT_EQ(after.tables.QObjects[seeded::Counter1].CurTicket.TicketNo, 0);

    // Stored, the spill's tickets go to their day's archive.
    LetWritesThrough();
    again.Pending().ResumeWriter();
    ASSERT_TRUE(AllStored(again));
    EXPECT_TRUE(hall::ArchiveEarlierDays(after));
    ASSERT_TRUE(AllStored(again));
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 0);
    again.CloseDatabase();
    restarted.reset();
    reader = nullptr;
}

// A key pressed a moment before the renew's check, its work still on its way to a database
// that takes it: the renew runs at once, with no error, and the call is archived with its
// day.
TEST_P(Outage, AKeyJustBeforeTheRenewsCheckDoesNotHoldTheRenewUp)
{
    options.ResetAt = "063000";
    const hall::IniFile corsys(m_dir.File(QStringLiteral("Corsys.ini")));
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    m_clock.SetNow(QDateTime(m_clock.Today(), QTime(6, 0)));
    Print(seeded::A, 1);
    ASSERT_TRUE(AllStored(m_db));
    m_clock.SetNow(QDateTime(m_clock.Today(), QTime(6, 30, 5)));
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
    ASSERT_TRUE(m_db.Pending().Waiting());
    EXPECT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    ASSERT_TRUE(AllStored(m_db));
    EXPECT_EQ(Lines("Renew:"), 0) << LogText().constData();
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "qData" WHERE "DateTimeServ" IS NOT NULL)"))
            .toInt(),
        1);
}

// The close gives the database and then the journal one more try before anything goes
// aside: either keeps the work whole.
TEST_P(Outage, AtTheCloseTheDatabaseAndTheJournalGetOneMoreTry)
{
    const QString blocker = QDir(m_dir.Path()).filePath(QStringLiteral("nofolder"));
    m_dir.Write(QStringLiteral("nofolder"), "");
    const QString journal = blocker + QStringLiteral("/journal");
    ASSERT_TRUE(m_db.Pending().UseJournal(journal));
    StopDatabase();
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_db.Pending().InMemoryOnly(); }, 20000));

    // The database is back by the close: the writer's last work stores it.
    StartDatabase();
    EXPECT_EQ(m_db.KeepPendingWork(), 0);
    EXPECT_FALSE(m_db.Pending().Waiting());
    ASSERT_TRUE(ConnectionBack());
    ExpectEachPrintedTicketOnce();

    // The journal can be written again by the close (the writer ended with the first).
    StopDatabase();
    Print(seeded::A, 3);
    ASSERT_TRUE(m_db.Pending().InMemoryOnly());
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkdir(blocker));
    EXPECT_EQ(m_db.KeepPendingWork(), 0);
    EXPECT_FALSE(m_db.Pending().InMemoryOnly());
    const std::vector<hall::TicketEvent> journalled = hall::WorkJournal(journal).Load();
    ASSERT_FALSE(journalled.empty());
    EXPECT_EQ(journalled.front().kind, hall::TicketEvent::Kind::AddTicket);
    EXPECT_EQ(journalled.front().ticketNo, 3);
    EXPECT_FALSE(QFileInfo::exists(m_db.PendingAsidePath()));
    EXPECT_EQ(Lines("could be kept neither"), 0);
    StartDatabase();
}

// One record in the middle of the journal is damaged (its length): a start loses that
// record alone, says so once, and keeps the damaged file aside rather than emptying it.
TEST_P(Outage, ADamagedJournalLosesOnlyItsDamagedRecordAndIsKeptAside)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    StopDatabase();
    for (int16_t n = 1; n <= 5; ++n)
        Print(seeded::A, n);
    Drop();
    QFile file(JournalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The AddTicket record of A 3: its length a little longer than it is.
    for (qsizetype pos = hall::kJournalMagicSize;
         pos + hall::kJournalRecordHeader < bytes.size();) {
        const auto length = qFromLittleEndian<uint32_t>(bytes.constData() + pos);
        hall::TicketEvent event;
        ASSERT_TRUE(hall::DecodeTicketEvent(bytes.mid(pos + 8, length), event));
        if (event.kind == hall::TicketEvent::Kind::AddTicket && event.ticketNo == 3) {
            qToLittleEndian<uint32_t>(length + 3, bytes.data() + pos);
            break;
        }
        pos += hall::kJournalRecordHeader + length;
    }
    m_dir.Write(QLatin1String(hall::kPendingJournalName), bytes);

    // The program is dropped here and starts again once the database is back.
    StartDatabase();
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr));
    reader = &again;
    EXPECT_TRUE(again.Pending().UseJournal(JournalPath()));
    for (int16_t n : {1, 2, 4, 5})
        EXPECT_EQ(Rows(QStringLiteral(R"("TicketNo" = ?)"), {n}), 1) << "A " << n;
    EXPECT_EQ(Rows(QStringLiteral(R"("TicketNo" = 3)")), 0);
    EXPECT_EQ(Lines("bytes dropped"), 1) << LogText().constData();
    EXPECT_EQ(Lines("is damaged; kept as "), 1);
    EXPECT_EQ(m_dir.Read(QLatin1String(hall::kPendingJournalName) + QStringLiteral(".bad")), bytes);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    again.CloseDatabase();
}

// Something of the journal's name that is no file (a FIFO, whose open would wait for a
// writer for ever): the start goes on with a line, and the work of an outage waits in
// memory, as with a journal that cannot be written. The name is logged once, not again
// at every outage, and the work in memory once per outage: never for tickets the
// database stores while it is up, however the writer's reports fall between batches.
TEST_P(Outage, AJournalNameThatIsAFifoIsLoggedAndTheWorkWaitsInMemory)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(JournalPath()).constData(), 0600), 0);
    EXPECT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    EXPECT_EQ(Lines("cannot be read: not a regular file"), 1) << LogText().constData();
    int16_t n = 0;
    for (int outage = 1; outage <= 2; ++outage) {
        StopDatabase();
        Print(seeded::A, ++n);
        ASSERT_TRUE(Stalled(m_db));
        EXPECT_TRUE(m_db.Pending().InMemoryOnly());
        EXPECT_TRUE(run.TicketsNotStorable);
        StartDatabase();
        ASSERT_TRUE(ConnectionBack());
        // Tickets while the database stores, each stored before the next.
        for (int i = 0; i < 3; ++i) {
            Print(seeded::A, ++n);
            ASSERT_TRUE(AllStored(m_db));
        }
        EXPECT_FALSE(run.TicketsNotStorable);
    }
    ExpectEachPrintedTicketOnce();
    EXPECT_EQ(Lines("not a regular file"), 1) << LogText().constData();
    EXPECT_EQ(Lines("kept in memory only"), 2) << LogText().constData();
}

// Neither store keeps the work at the close, and the places beside the log and beside the
// journal refuse it too (a disk that failed under the data folder): the work goes to the
// next place that takes it, "lost" only when none does, and the start reads every place.
TEST_P(Outage, AtTheCloseWorkGoesToTheFirstPlaceThatTakesItAndTheStartReadsEachPlace)
{
    // The program's places: beside the log, beside the journal, then places of this data
    // folder's own outside it.
    {
        const QStringList places = m_db.PendingAsidePaths();
        ASSERT_GE(places.size(), 4);
        EXPECT_EQ(places[0], m_db.PendingAsidePath());
        EXPECT_EQ(QFileInfo(places[0]).absolutePath(),
                  QFileInfo(m_log.LogFilePath()).absolutePath());
        EXPECT_EQ(QFileInfo(places[1]).absolutePath(), QDir(m_dir.Path()).absolutePath());
        for (qsizetype i = 2; i < places.size(); ++i)
            EXPECT_TRUE(
                QFileInfo(places[i]).absolutePath().contains(QLatin1String("/PendingWork-")))
                << places[i].toStdString();
    }
    QFile blocker(QDir(m_dir.Path()).filePath(QStringLiteral("nofolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString journal = blocker.fileName() + QStringLiteral("/journal");
    ASSERT_TRUE(m_db.Pending().UseJournal(journal));
    const QString root = QDir(m_dir.Path()).filePath(QStringLiteral("places"));
    const QStringList folders{root + QStringLiteral("/log"), root + QStringLiteral("/data"),
                              root + QStringLiteral("/program"), root + QStringLiteral("/state")};
    m_db.SetAsideFolders(folders);
    ASSERT_TRUE(QDir().mkpath(root));
    // The places that refuse (a file where the folder would be) and the one that takes the
    // work (-1: none), each place used once before it could refuse.
    struct Case
    {
        int refusing;
        int takes;
    };
    const Case cases[] = {{4, -1}, {3, 3}, {2, 2}, {1, 1}, {0, 0}};
    StopDatabase();
    int16_t n = 0;
    std::vector<int16_t> lost;
    for (const Case &c : cases) {
        for (int i = 0; i < c.refusing; ++i) {
            QFile file(folders[i]);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        Print(seeded::A, ++n);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_db.Pending().InMemoryOnly(); }, 20000));
        bool keptAside = true;
        QString keptIn;
        EXPECT_GT(m_db.KeepPendingWork(&keptAside, &keptIn), 0) << "refusing " << c.refusing;
        EXPECT_EQ(keptAside, c.takes >= 0);
        EXPECT_EQ(
            keptIn,
            c.takes < 0
                ? QString()
                : QDir(folders[c.takes]).filePath(QFileInfo(m_db.PendingAsidePath()).fileName()))
            << "refusing " << c.refusing;
        if (c.takes < 0) {
            lost.push_back(n);
            printed.pop_back();
        }
        for (int i = 0; i < c.refusing; ++i)
            ASSERT_TRUE(QFile::remove(folders[i]));
    }
    EXPECT_EQ(Lines("lost, as no place takes them"), 1) << LogText().constData();

    // The start takes the work of every place once, and marks each file done.
    StartDatabase();
    hall::Database again(m_dir.Path(), m_clock);
    again.SetAsideFolders(folders);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    reader = &again;
    const QStringList spills = again.PendingSpillFiles();
    EXPECT_EQ(spills.size(), 4);
    EXPECT_TRUE(again.Pending().UseJournal(journal, spills)) << LogText().constData();
    ExpectEachPrintedTicketOnce();
    for (int16_t gone : lost)
        EXPECT_EQ(Rows(QStringLiteral(R"("TicketNo" = ?)"), {gone}), 0);
    EXPECT_TRUE(again.PendingSpillFiles().isEmpty());
    again.CloseDatabase();
    reader = nullptr;
}

// The data disk turns unwritable in place under the running hall (a disk remounted
// read-only after an error; here its files made immutable, the database's mapped index
// among them): the program stays up and says that the data disk cannot be written, the
// dispensers are refused from the journal's first refusal on, and what the hall took is
// kept beside the log at its end. A start with the disk writable again stores every
// printed ticket once and offers no number again.
TEST_P(Outage, ADataDiskThatTurnsUnwritableCrashesNothingAndLosesNoTicket)
{
    if (GetParam() != Engine::Sqlite)
        GTEST_SKIP() << "a server keeps its files on its own disk";
    hall::test::UnwritableDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why().constData();
    // The hall's database and journal on that disk.
    const QString file =
        QDir(disk.Path()).filePath(QFileInfo(m_db.Connection().databaseName()).fileName());
    Exec(QStringLiteral("VACUUM INTO ?"), {file});
    const QString journal = QDir(disk.Path()).filePath(QLatin1String(hall::kPendingJournalName));
    hall::SqlLogin login = GoodLogin();
    QString spill;
    {
        hall::Database live(disk.Path(), m_clock);
        ASSERT_TRUE(live.OpenDatabase(login, nullptr)) << LogText().constData();
        reader = &live;
        ASSERT_TRUE(live.Pending().UseJournal(journal));
        hall::QueueEngine &hall = Restart(live);
        const auto print = [&](int16_t n) {
            hall.tables.QObjects[seeded::Dispenser].TDSvcIdx = seeded::A;
            hall.tables.QObjects[seeded::Dispenser].TDTicketNo = n;
            hall::AcceptPrinterTicket(hall, seeded::Dispenser, seeded::A, n, false);
            printed.emplace_back(Service(seeded::A).q_Id, n);
        };
        for (int16_t n = 1; n <= 3; ++n)
            print(n);
        ASSERT_TRUE(AllStored(live));
        EXPECT_FALSE(restartedRun.TicketsNotStorable);

        ASSERT_TRUE(disk.Refuse());
        print(4);
        // Refused before the writer had a word to say: only memory holds A 4.
        EXPECT_TRUE(restartedRun.TicketsNotStorable);
        EXPECT_TRUE(live.Pending().InMemoryOnly());
        ASSERT_TRUE(Stalled(live)) << LogText().constData();
        EXPECT_GE(Lines("the data disk cannot be written: "), 1) << LogText().constData();
        EXPECT_TRUE(restartedRun.TicketsNotStorable);

        // The program ends: the work goes beside the log, and no connection folds its log.
        spill = live.PendingAsidePath();
        live.CloseDatabase();
        reader = nullptr;
    }
    EXPECT_TRUE(QFileInfo(spill).isFile()) << LogText().constData();

    ASSERT_TRUE(disk.Allow());
    hall::Database again(disk.Path(), m_clock);
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    reader = &again;
    again.Pending().UseJournal(journal, again.PendingSpillFiles());
    hall::QueueEngine &after = Restart(again);
    ASSERT_TRUE(AllStored(again));
    ExpectEachPrintedTicketOnce();
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, 5);
    again.CloseDatabase();
    reader = nullptr;
}

// The program is dropped during an outage and starts again while the database still
// refuses to write (a write lock held by another connection, a trigger that refuses the
// rows, a read-only server): the journal's tickets are in their queues, each counter keeps
// the ticket it called meanwhile, and no number is issued again. Once the database takes
// writes, every row is stored once and each waiting ticket is called once.
TEST_P(Outage, ARestartWhileTheDatabaseStillRefusesWritesServesTheJournalsTickets)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    Print(seeded::B, 1);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1); // A 1
    ASSERT_TRUE(AllStored(m_db));

    RefuseWrites();
    for (int16_t n = 3; n <= 6; ++n)
        Print(seeded::A, n);
    Print(seeded::B, 2);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 2); // A 1 finished, A 2 called: a stored row
    Key(seeded::Counter1, 'm');               // A 2 passed, back in A's queue
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 3); // A 3: a row that waits
    EXPECT_EQ(Key(seeded::Counter2, 'e'), 1); // B 1
    ASSERT_GT(m_db.Pending().Count(), 0);
    const auto running = Hall(*tables);
    int waiting = 0;
    for (int16_t s = 0; s < seeded::kServices; ++s)
        waiting += Service(s).NormalQ.Count + Service(s).EmergencyQ.Count;
    ASSERT_GT(waiting, 0);

    // Dropped here; the next start finds the database still refusing to write.
    Drop();
    RefuseWritesOfNewConnections();
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    reader = &again;
    EXPECT_FALSE(again.Pending().UseJournal(JournalPath()));
    EXPECT_GT(again.Pending().Count(), 0);
    hall::QueueEngine &after = Restart(again);
    EXPECT_EQ(Hall(after.tables), running);
    const auto numbers = Numbers(after.tables, restartedRun);
    EXPECT_GT(Placeholders(after.tables), 0);

    // The database takes writes again: the writer stores the journal's work, and the keys'
    // after it.
    LetWritesThrough();
    std::vector<int16_t> served;
    for (bool more = true; more;) {
        more = false;
        for (int16_t counter : {seeded::Counter1, seeded::Counter2}) {
            const int16_t shown = hall::processOuKey(after, counter, 'e', 0).TicketNo;
            if (shown > 0) {
                served.push_back(shown);
                more = true;
            }
        }
    }
    ASSERT_TRUE(AllStored(again));
    EXPECT_EQ(Placeholders(after.tables), 0);
    ExpectEachPrintedTicketOnce();
    // Each ticket that waited is called once, and no other; B's tickets go on to C once
    // (a row of their own, called there too).
    const int routed = Rows(QStringLiteral(R"("Flags" = 3)"));
    EXPECT_EQ(routed, 2);
    EXPECT_EQ(int(served.size()), waiting + routed);
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), int(printed.size()) + routed);
    EXPECT_EQ(Rows(QStringLiteral(R"("Announced" = 0)")), 0);
    EXPECT_EQ(Rows(QStringLiteral(R"("DateTimeServ" IS NOT NULL)")), int(printed.size()) + routed);
    // The numbers the restart went on from are those of the tables that hold everything.
    Restart(again);
    EXPECT_EQ(Numbers(restarted->tables, restartedRun), numbers);
    again.CloseDatabase();
}

// The program is dropped during an outage and starts while the database still refuses to
// write. The day's counts (each service's tickets, called tickets and issued tickets, each
// counter's served tickets) count the journal's work as the tables will once it is stored:
// the dispensers' waiting counts match the queues, and writing the work changes no count.
TEST_P(Outage, AStartWithWaitingWorkCountsItAsTheTablesWillOnceItIsStored)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    for (int16_t n = 1; n <= 3; ++n)
        Print(seeded::A, n);
    Print(seeded::B, 1);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1); // A 1, a stored row
    ASSERT_TRUE(AllStored(m_db));

    RefuseWrites();
    for (int16_t n = 4; n <= 7; ++n)
        Print(seeded::A, n);
    Print(seeded::B, 2);
    Print(seeded::B, 3);
    Print(seeded::C, 1);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 2); // A 1 finished, A 2 called: stored rows
    Key(seeded::Counter1, 'm');               // A 2 passed, back in A's queue
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 3); // A 3: a stored row
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 4); // A 4: a row that waits
    EXPECT_EQ(Key(seeded::Counter2, 'e'), 1); // B 1
    Key(seeded::Counter2, 'e');               // B 1 routed on to C; B 2 called
    ASSERT_GT(m_db.Pending().Count(), 0);

    // Per service: waiting (CountTicket - CountTicketServ), the tickets in its queues that
    // were never called (a passed one was counted as called), CountTicket,
    // CountTicketServ, IssuedCount; per counter: CountServed.
    const auto uncalled = [](const hall::TicketRing &r) {
        int found = 0;
        int16_t i = r.Head;
        for (int16_t n = 0; n < r.Count; ++n, i = hall::RingNextIndex(i, r))
            found += r.Items[i].Passes == 0;
        return found;
    };
    const auto counts = [&uncalled](const hall::HallTables &t) {
        std::vector<std::vector<int>> all;
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            const hall::QService &service = t.QServices[s];
            all.push_back({service.CountTicket - service.CountTicketServ,
                           uncalled(service.NormalQ) + uncalled(service.EmergencyQ),
                           service.CountTicket, service.CountTicketServ, service.IssuedCount});
        }
        for (int16_t q : {seeded::Counter1, seeded::Counter2, seeded::HubCounter})
            all.push_back({t.QObjects[q].CountServed});
        return all;
    };
    const auto waitingMatchesQueues = [](const std::vector<std::vector<int>> &all) {
        for (int16_t s = 0; s < seeded::kServices; ++s)
            EXPECT_EQ(all[s][0], all[s][1]) << "service " << s;
    };

    // Dropped here; the next start finds the database still refusing to write.
    Drop();
    RefuseWritesOfNewConnections();
    hall::Database again(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
    reader = &again;
    EXPECT_FALSE(again.Pending().UseJournal(JournalPath()));
    ASSERT_GT(again.Pending().Count(), 0);
    hall::QueueEngine &after = Restart(again);
    const auto served = counts(after.tables);
    waitingMatchesQueues(served);
    EXPECT_EQ(served[seeded::A][1], 3);             // A 5 to A 7 (A 2 passed back too)
    EXPECT_EQ(served[seeded::kServices + 0][0], 4); // Counter 1 called A 1 to A 4
    EXPECT_EQ(served[seeded::kServices + 1][0], 2); // Counter 2 called B 1 and B 2

    // The database takes writes again and the work is stored: no count moves.
    LetWritesThrough();
    hall::FlushTicketRecords(after);
    ASSERT_TRUE(AllStored(again));
    EXPECT_EQ(counts(after.tables), served);
    // A start on the tables that hold it all counts the same.
    EXPECT_EQ(counts(Restart(again).tables), served);
    again.CloseDatabase();
}

// A start while the database refuses the journal's writes, which it takes again before the
// start reads the tables, between the counts and the restore, or after the restore: each
// journalled ticket is in its queue once and counted once, whenever the work is stored.
TEST_P(Outage, AStartGivesEachJournalledTicketOnceWhenTheDatabaseTakesWritesBeforeItsReads)
{
    StartWhileTheDatabaseComesBack(TakesWrites::BeforeTheReads);
}

TEST_P(Outage, AStartGivesEachJournalledTicketOnceWhenTheDatabaseTakesWritesBeforeTheRestore)
{
    StartWhileTheDatabaseComesBack(TakesWrites::BetweenCountsAndRestore);
}

TEST_P(Outage, AStartGivesEachJournalledTicketOnceWhenTheDatabaseTakesWritesAfterTheRestore)
{
    StartWhileTheDatabaseComesBack(TakesWrites::AfterTheRestore);
}

// PostgreSQL: another session holds rData with ACCESS EXCLUSIVE (what a VACUUM FULL or an
// ALTER TABLE takes) while the hall is read as a start reads it. The first read of rData
// is given up and ends the try, so the start can say it waits after one lock time-out, not
// after one per table; once the lock goes the set is read whole.
TEST_P(Outage, ALockOnTheTicketsEndsTheHallsReadsAtTheFirstRefusal)
{
    if (GetParam() != Engine::Postgresql)
        GTEST_SKIP() << "SQLite's readers wait for no other connection's lock";
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    Print(seeded::B, 1);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
    ASSERT_TRUE(AllStored(m_db));
    m_db.SetStatementLimits(
        hall::kShortStatements,
        {std::chrono::milliseconds(300), std::chrono::seconds(2), std::chrono::seconds(10)});
    int16_t next = 0;
    QByteArray why;
    const QString name = QStringLiteral("hall-test-exclusive");
    {
        QSqlDatabase locker = hall::AddConnection(m_db.Settings(), name);
        ASSERT_TRUE(locker.open()) << locker.lastError().text().toStdString();
        QSqlQuery lock(locker);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(lock.exec(QStringLiteral(R"(LOCK TABLE "rData" IN ACCESS EXCLUSIVE MODE)")))
            << lock.lastError().text().toStdString();
        const quint64 before = m_db.GiveUps();
        EXPECT_EQ(hall::LoadHall(engine, next, why), hall::HallLoad::Refused);
        EXPECT_EQ(m_db.GiveUps() - before, 1U);
        EXPECT_TRUE(why.contains("lock time-out")) << why.constData();
        EXPECT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(name);
    ASSERT_EQ(hall::LoadHall(engine, next, why), hall::HallLoad::Loaded) << LogText().constData();
    EXPECT_EQ(TicketNumbers(*tables)[2 * seeded::A], (std::vector<int>{2}));
    EXPECT_EQ(TicketNumbers(*tables)[2 * seeded::B], (std::vector<int>{1}));
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 3);
    EXPECT_EQ(Service(seeded::B).NextTicketNo, 2);
}

// The database is away across the renew time, with tickets issued before ResetAt and
// between it and the check: the renew runs at once (the hall is never held for the
// database), the old day ends at ResetAt, and once the database is back the archive is
// stored in its order: the old day's tickets with their dates, none of the new day's, which
// wait in order and are called, and the series goes on past them, so no number of the new
// day is given twice.
TEST_P(Outage, ARenewWhileTheDatabaseIsAwayEndsTheDayAtResetAt)
{
    options.ResetAt = "063000";
    const hall::IniFile corsys(m_dir.File(QStringLiteral("Corsys.ini")));
    ASSERT_TRUE(corsys.WriteIni("System", "Renew", "2026-04-04"));
    const auto at = [this](QTime time) { m_clock.SetNow(QDateTime(m_clock.Today(), time)); };
    int initQObjects = 0;
    const auto check = [&] {
        return hall::CheckRenew(engine, corsys, false, [&initQObjects] { ++initQObjects; });
    };
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    // The numbers printed below are the series' own.
    Service(seeded::A).NextTicketNo = 1;
    Service(seeded::B).NextTicketNo = 1;
    at(QTime(6, 0));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1);
    ASSERT_TRUE(AllStored(m_db));

    StopDatabase();
    at(QTime(6, 20));
    Print(seeded::A, 3);
    ASSERT_TRUE(Stalled(m_db));
    // Issued after ResetAt, before the check noticed it: the new day's.
    at(QTime(6, 30, 2));
    Print(seeded::A, 4);
    Print(seeded::A, 5);
    Print(seeded::B, 1);
    at(QTime(6, 30, 5));
    const quint64 works = m_db.WorksBegun();
    ASSERT_TRUE(check());
    EXPECT_EQ(m_db.WorksBegun(), works);
    EXPECT_EQ(initQObjects, 1);
    EXPECT_EQ(Lines("Try to renew on"), 1);
    QByteArray stored;
    ASSERT_TRUE(corsys.ReadIni("System", "Renew", stored));
    EXPECT_EQ(stored, "2026-04-05");
    EXPECT_EQ(TicketNumbers(*tables)[2 * seeded::A], (std::vector<int>{4, 5}));
    EXPECT_EQ(Object(seeded::Counter1).CurTicket.TicketNo, 0);
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 6);
    EXPECT_EQ(Service(seeded::B).NextTicketNo, 2);
    EXPECT_EQ(Service(seeded::A).IssuedCount, 2);
    at(QTime(6, 30, 21));
    EXPECT_FALSE(check());

    StartDatabase();
    ASSERT_TRUE(ConnectionBack());
    ASSERT_TRUE(AllStored(m_db));
    // The old day's tickets, with their dates, archived; the new day's left.
    const QVariant archived =
        Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "qData" WHERE "DateTime" <= ?)"),
               {QDateTime(m_clock.Today(), QTime(6, 20))});
    EXPECT_EQ(archived.toInt(), 3);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT COUNT(*) FROM "qData")")).toInt(), 3);
    EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 3);
    EXPECT_EQ(
        Rows(QStringLiteral(R"("DateTime" >= ?)"), {QDateTime(m_clock.Today(), QTime(6, 30))}), 3);
    EXPECT_EQ(Scalar(QStringLiteral(R"(SELECT "RenewDate" FROM "SystemRenew")")).toString(),
              QStringLiteral("2026-04-05"));
    // They wait in order, are called, and the series goes on past them.
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 4);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 5);
    EXPECT_EQ(Service(seeded::A).NextTicketNo, 6);
    // A start now builds the same day from the tables.
    hall::QueueEngine &after = Restart();
    EXPECT_EQ(after.tables.QServices[seeded::A].NextTicketNo, 6);
    EXPECT_EQ(after.tables.QServices[seeded::B].NextTicketNo, 2);
    EXPECT_EQ(TicketNumbers(after.tables)[2 * seeded::B], (std::vector<int>{1}));
}

// The database holds the journal's work already (the program stopped between the write and
// the journal's emptying, or the journal cannot be emptied), and the hall went on since:
// tickets of the journal were called, passed and finished. Reading the same journal again,
// twice, adds no row and changes no row or LastInfo.
TEST_P(Outage, AJournalReadAgainOverTablesThatHoldItAppliesNothingTwice)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Print(seeded::A, 1);
    Print(seeded::A, 2);
    ASSERT_TRUE(AllStored(m_db));
    StopDatabase();
    Print(seeded::A, 3);
    Print(seeded::B, 1);
    Print(seeded::A, 4);
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 1); // A 1
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 2); // A 1 finished, A 2 called
    EXPECT_EQ(Key(seeded::Counter2, 'e'), 1); // B 1, a row that waits, called
    Key(seeded::Counter1, 'm');               // A 2 passed
    EXPECT_EQ(Key(seeded::Counter1, 'e'), 3); // A 3 called
    QFile file(JournalPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray journal = file.readAll();
    file.close();
    ASSERT_GT(journal.size(), hall::kJournalMagicSize);
    ASSERT_TRUE(Stalled(m_db));

    // Back: the journal is written, and the hall goes on until every ticket is finished.
    StartDatabase();
    ASSERT_TRUE(ConnectionBack());
    while (Key(seeded::Counter1, 'e') > 0) {
    }
    Key(seeded::Counter2, 'e');
    ASSERT_TRUE(AllStored(m_db));
    ExpectEachPrintedTicketOnce();
    const std::vector<std::string> stored = Tables();
    const auto running = Hall(*tables);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(journal), journal.size());
        file.close();
        hall::Database again(m_dir.Path(), m_clock);
        hall::SqlLogin login = GoodLogin();
        ASSERT_TRUE(again.OpenDatabase(login, nullptr));
        reader = &again;
        EXPECT_TRUE(again.Pending().UseJournal(JournalPath()));
        EXPECT_EQ(again.Pending().Count(), 0);
        EXPECT_EQ(Tables(), stored);
        EXPECT_EQ(Hall(Restart(again).tables), running);
        restarted.reset();
        reader = nullptr;
        again.CloseDatabase();
    }
    EXPECT_FALSE(LogText().contains("no ticket row")) << LogText().constData();
    // Each start says it wrote nothing: the outage's end is the one return logged.
    EXPECT_EQ(Lines("Pending work journal: 0 written, "), 2);
    EXPECT_EQ(Lines(StoppedEpisodeEnd()), 1) << LogText().constData();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, Outage, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
