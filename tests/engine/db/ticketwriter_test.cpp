// The ticket writer stores the hall's work on its own thread. A writer held up by the
// database (another session's lock, SQLite's write lock, a server whose connection goes
// silent) leaves the work in the journal while the hall's thread goes on taking batches
// and serving its event loop; once the database takes writes the writer stores every
// event once, by itself. A batch with nothing in it touches no file, and the pending work
// keeps only the row IDs that waiting work may still name.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/pendingwork.h"
#include "engine/db/workjournal.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

using hall::test::DbFixture;
using hall::test::Engine;

namespace {

class TicketWriter : public DbFixture
{
protected:
    QString JournalPath() const
    {
        return QDir(m_dir.Path()).filePath(QLatin1String(hall::kPendingJournalName));
    }

    // A new ticket as the engine records one; its placeholder.
    static int32_t Issue(hall::Database &db, const hall::Clock &clock, int16_t number)
    {
        hall::PendingWork &pending = db.Pending();
        hall::TicketEvent event;
        event.when = clock.Now();
        event.ticket = pending.NewPlaceholder();
        event.ticketNo = number;
        event.serviceId = 1;
        event.text = ";01";
        pending.Begin();
        pending.Add(event);
        std::vector<std::pair<int32_t, int32_t>> written;
        EXPECT_TRUE(pending.End(written)) << "ticket " << number << " not kept";
        return event.ticket;
    }

    int Tickets(hall::Database &db)
    {
        QSqlQuery query(db.Connection());
        if (!query.exec(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")) || !query.next()) {
            ADD_FAILURE() << query.lastError().text().toStdString();
            return -1;
        }
        return query.value(0).toInt();
    }

    qsizetype Lines(const char *text) const { return LogText().count(text); }

    // The hall's thread serves its event loop: a timer of its own fires, again and again.
    static bool HallGoesOn()
    {
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        return QTest::qWaitFor([&ticks] { return ticks >= 5; }, 20000);
    }
};

// Another session holds the tables (PostgreSQL: a SHARE lock on rData, as a CREATE INDEX
// takes; SQLite: the write lock): the hall's batches are journalled and taken at once while
// the writer waits; the lock goes and the writer stores them, with nothing more asked.
TEST_P(TicketWriter, ALockHeldByAnotherSessionHoldsTheWriterAloneAndItsWorkWaitsInTheJournal)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Issue(m_db, m_clock, 1);
    ASSERT_TRUE(AllStored(m_db));

    hall::Database locker(m_dir.Path(), m_clock);
    hall::SqlLogin login = GoodLogin();
    ASSERT_TRUE(locker.OpenDatabase(login, nullptr));
    QSqlQuery lock(locker.Connection());
    if (GetParam() == Engine::Sqlite) {
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")))
            << lock.lastError().text().toStdString();
    } else {
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(lock.exec(QStringLiteral(R"(LOCK TABLE "rData" IN SHARE MODE)")))
            << lock.lastError().text().toStdString();
    }
    for (int16_t n = 2; n <= 4; ++n)
        Issue(m_db, m_clock, n);
    EXPECT_TRUE(HallGoesOn());
    EXPECT_EQ(m_db.Pending().Count(), 3);
    EXPECT_EQ(hall::WorkJournal(JournalPath()).Load().size(), 3U);
    EXPECT_EQ(Tickets(m_db), 1);

    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(Tickets(m_db), 4);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    EXPECT_EQ(Lines("Database not storing: "), Lines("Database connection restored: "));
    lock = QSqlQuery();
    locker.CloseDatabase();
}

// While the database does not store, batches with no event (a key that records nothing)
// touch no file: with the journal's name taken by a folder, they fail no write of it.
TEST_P(TicketWriter, ABatchWithNoEventTouchesNoFile)
{
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    StopDatabase();
    Issue(m_db, m_clock, 1);
    ASSERT_TRUE(Stalled(m_db));
    const QString kept = JournalPath() + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(JournalPath(), kept));
    ASSERT_TRUE(QDir().mkdir(JournalPath()));
    std::vector<std::pair<int32_t, int32_t>> written;
    for (int i = 0; i < 20; ++i) {
        m_db.Pending().Begin();
        m_db.Pending().End(written);
    }
    EXPECT_FALSE(m_db.Pending().InMemoryOnly());
    EXPECT_EQ(Lines("cannot be written"), 0) << LogText().constData();
    ASSERT_TRUE(QDir().rmdir(JournalPath()));
    ASSERT_TRUE(QFile::rename(kept, JournalPath()));

    StartDatabase();
    ASSERT_TRUE(ConnectionBack());
    m_db.Pending().Flush(written);
    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(Tickets(m_db), 1);
    EXPECT_EQ(Lines("Database connection restored: 1 written, 0 already stored"), 1);
}

// Row IDs are kept for the work that may still name them, not one per ticket ever issued:
// once a run of tickets is stored, the first one's placeholder is no longer held, with the
// writer and without it.
TEST_P(TicketWriter, OnlyTheRowIdsWaitingWorkMayNameAreKept)
{
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with the writer" : "written on the hall's thread");
        if (journal) {
            ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
        }
        const int32_t first = Issue(m_db, m_clock, 1);
        for (int16_t n = 2; n <= 200; ++n)
            Issue(m_db, m_clock, n);
        ASSERT_TRUE(AllStored(m_db));
        EXPECT_EQ(m_db.Pending().WrittenId(first), 0);
    }
    EXPECT_EQ(Tickets(m_db), 400);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TicketWriter,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
