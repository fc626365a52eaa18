// System Reset while the ticket writer cannot store what waits (PostgreSQL: another session
// holds the ticket store's lock; SQLite: the tables refuse new rows, while a delete would
// still go through): the reset's clear is stored after the work that waited, so no ticket
// issued before the reset comes back, on the tables, in the queues or at a start from the
// journal, and each number of the series begun again stands once.
#include "tests/engine/qman/enginefixture.h"

#include "engine/journal/pendingwork.h"
#include "engine/journal/ticketstore.h"
#include "engine/qman/counterkeys.h"
#include "engine/qman/powerup.h"
#include "engine/qman/renew.h"
#include "engine/qman/ticketissue.h"
#include "engine/queue/halltables.h"
#include "engine/queue/ticketnumbers.h"
#include "engine/shared/inifile.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <string>
#include <vector>

namespace seeded = hall::test::seeded;
using hall::test::Engine;

namespace {

class ResetOrder : public hall::test::EngineFixture
{
protected:
    void TearDown() override
    {
        ReleaseTheStore();
        EngineFixture::TearDown();
    }

    // The next number of service `s`, printed by the dispenser that reserved it.
    void Print(int16_t s)
    {
        const int16_t n = hall::TakeNextTicketNo(*tables, run, options, s);
        Object(seeded::Dispenser).TDSvcIdx = s;
        Object(seeded::Dispenser).TDTicketNo = n;
        hall::AcceptPrinterTicket(engine, seeded::Dispenser, s, n, false);
    }

    // From now on the writer's stores fail, until ReleaseTheStore.
    void HoldTheStore()
    {
        if (GetParam() == Engine::Sqlite) {
            RefuseTicketWrites();
            m_held = true;
            return;
        }
        // A session of its own, with none of the hall's time-outs: it holds the lock for as
        // long as the test wants.
        QSqlDatabase holder = hall::AddConnection(m_db.Settings(), Holder());
        ASSERT_TRUE(holder.open()) << holder.lastError().text().toStdString();
        m_held = true;
        QSqlQuery query(holder);
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN")));
        query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        query.addBindValue(qlonglong(hall::kTicketStoreLock));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    void ReleaseTheStore()
    {
        if (!m_held)
            return;
        m_held = false;
        if (GetParam() == Engine::Sqlite) {
            LetTicketWritesThrough();
            return;
        }
        {
            QSqlDatabase holder = QSqlDatabase::database(Holder());
            QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(Holder());
    }

    // Every (service, number) pair that stands more than once in rData, and every row, on
    // `db`'s connection.
    std::vector<std::string> Twice(hall::Database &db)
    {
        return Read(db, QStringLiteral(R"(SELECT "ServiceId", "TicketNo", COUNT(*) FROM "rData"
                                          GROUP BY "ServiceId", "TicketNo"
                                          HAVING COUNT(*) > 1 ORDER BY 1, 2)"));
    }
    std::vector<std::string> Rows(hall::Database &db)
    {
        return Read(db, QStringLiteral(R"(SELECT "ServiceId", "TicketNo", "Announced" FROM "rData"
                                          ORDER BY "ID")"));
    }
    std::vector<std::string> Read(hall::Database &db, const QString &sql)
    {
        std::vector<std::string> lines;
        QSqlQuery query(db.Connection());
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            lines.push_back(values.join(QLatin1Char(' ')).toStdString());
        }
        return lines;
    }

    // What the hall holds: every ring's numbers, each counter's current ticket, every
    // service's counts, each object's served count, the single series' next number.
    static std::vector<std::vector<int>> Held(const hall::HallTables &t, const hall::RunState &r)
    {
        std::vector<std::vector<int>> held;
        const auto ring = [&held](const hall::TicketRing &q) {
            held.push_back(hall::test::RingNumbers(q));
        };
        for (int16_t s = 0; s < seeded::kServices; ++s) {
            const hall::QService &service = t.QServices[s];
            ring(service.NormalQ);
            ring(service.EmergencyQ);
            held.push_back({service.IssuedCount, service.CountTicket, service.CountTicketServ});
        }
        for (int16_t q = 0; q < seeded::kObjects; ++q) {
            ring(t.QObjects[q].NormalQ);
            held.push_back({t.QObjects[q].CurTicket.TicketNo, t.QObjects[q].CountServed});
        }
        held.push_back({r.GlobalTicketNo});
        return held;
    }
    // Every service's next number of its own series, as a start gives it.
    static std::vector<int> Next(const hall::HallTables &t)
    {
        std::vector<int> next;
        for (int16_t s = 0; s < seeded::kServices; ++s)
            next.push_back(t.QServices[s].NextTicketNo);
        return next;
    }

    // A and B issue and counter 1 calls; the store is held; more are issued and counter 2
    // calls; System Reset; the series begins again and counter 1 calls its first ticket. Then the
    // hall either runs on until the store is free, or is dropped and starts again from its journal
    // while the store is still held.
    void ResetWhileTheStoreIsHeld(bool restartFromTheJournal)
    {
        AnswerEverywhere();
        ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        Print(seeded::A); // 1
        Print(seeded::A); // 2
        EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, 1);
        ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
        HoldTheStore();
        Print(seeded::B); // 3
        Print(seeded::A); // 4
        EXPECT_EQ(hall::processOuKey(engine, seeded::Counter2, 'e', 0).TicketNo, 3);
        ASSERT_TRUE(Stalled(m_db)) << LogText().constData();

        EXPECT_EQ(
            hall::SystemReset(
                engine, [](const QByteArray &) { return true; }, hall::UnitPauses::NoPauses()),
            hall::SystemResetResult::Done);
        // The clear waits with the rest, as the status bar says.
        EXPECT_TRUE(m_db.Pending().Stalled());
        EXPECT_EQ(run.GlobalTicketNo, 1);
        Print(seeded::A); // 1
        Print(seeded::A); // 2
        Print(seeded::B); // 3
        EXPECT_EQ(hall::processOuKey(engine, seeded::Counter1, 'e', 0).TicketNo, 1);
        const auto running = Held(*tables, run);
        const std::vector<std::string> rows = {"1 1 1", "1 2 0", "2 3 0"};

        hall::Database *db = &m_db;
        std::vector<int> next;
        hall::Database again(m_dir.Path(), m_clock);
        if (restartFromTheJournal) {
            m_db.Pending().StopWriter();
            hall::SqlLogin login = GoodLogin();
            ASSERT_TRUE(again.OpenDatabase(login, nullptr)) << LogText().constData();
            EXPECT_FALSE(
                again.Pending().UseJournal(JournalPath(), {}, hall::PendingWork::Writer::Later));
            EXPECT_EQ(Held(Restart(again).tables, restartedRun), running);
            next = Next(restarted->tables);
            again.Pending().ResumeWriter();
            db = &again;
        }
        ReleaseTheStore();
        ASSERT_TRUE(AllStored(*db)) << LogText().constData();
        EXPECT_EQ(Twice(*db), std::vector<std::string>{});
        EXPECT_EQ(Rows(*db), rows);
        if (!restartFromTheJournal) {
            EXPECT_EQ(Held(*tables, run), running);
        }
        // A start from the tables that hold it all.
        EXPECT_EQ(Held(Restart(*db).tables, restartedRun), running);
        if (restartFromTheJournal) {
            EXPECT_EQ(Next(restarted->tables), next);
        }
        restarted.reset();
        if (restartFromTheJournal)
            again.CloseDatabase();
    }

    static QString Holder() { return QStringLiteral("hall-test-store-holder"); }
    bool m_held = false;
};

TEST_P(ResetOrder, TheResetsClearIsStoredAfterTheWorkThatWaitedAndNoNumberStandsTwice)
{
    ResetWhileTheStoreIsHeld(false);
}

TEST_P(ResetOrder, AStartFromTheJournalBeforeTheClearIsStoredServesOnlyWhatFollowsTheReset)
{
    ResetWhileTheStoreIsHeld(true);
}

// Two resets and the next day's renew between them all wait for the store: the first clear
// deletes the day before it, the renew archives only what was issued after that clear and
// before its ResetAt, and the second clear deletes the rest.
TEST_P(ResetOrder, ARenewBetweenTwoWaitingResetsArchivesOnlyWhatFollowedTheFirst)
{
    AnswerEverywhere();
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    const auto reset = [this] {
        EXPECT_EQ(
            hall::SystemReset(
                engine, [](const QByteArray &) { return true; }, hall::UnitPauses::NoPauses()),
            hall::SystemResetResult::Done);
    };
    Print(seeded::A);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    HoldTheStore();
    Print(seeded::A);
    reset();
    Print(seeded::B); // the one ticket of the day the renew ends
    options.ResetAt = "063000";
    m_clock.SetNow(QDateTime(m_clock.Today().addDays(1), QTime(6, 30, 5)));
    hall::IniFile corsys(m_dir.File(QStringLiteral("Corsys.ini")));
    ASSERT_TRUE(hall::CheckRenew(engine, corsys, false, {}));
    Print(seeded::A);
    reset();
    Print(seeded::C);
    ASSERT_TRUE(Stalled(m_db)) << LogText().constData();

    ReleaseTheStore();
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(Read(m_db, QStringLiteral(R"(SELECT "ServiceId", "TicketNo" FROM "qData")")),
              std::vector<std::string>{"2 1"});
    EXPECT_EQ(Rows(m_db), std::vector<std::string>{"3 1 0"});
}

INSTANTIATE_TEST_SUITE_P(Engines, ResetOrder, ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);

} // namespace
