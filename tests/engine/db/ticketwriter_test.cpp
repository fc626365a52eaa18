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
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using hall::test::DbFixture;
using hall::test::Engine;

namespace {

using namespace std::chrono_literals;

// Another session's hold on the ticket tables (PostgreSQL: a SHARE lock on rData, as a
// CREATE INDEX takes; SQLite: the write lock), taken on a thread and connection of its own
// and kept until Release or, at the latest, `deadline`: a hall whose thread waited for
// the lock would otherwise wait for the test, and the case would never end.
class LockHolder
{
public:
    LockHolder(hall::ConnectionSettings settings, std::chrono::seconds deadline)
        : m_thread([this, settings = std::move(settings), deadline] { Run(settings, deadline); })
    {
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Waits until the lock is taken; false when it could not be.
    bool Taken()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_state != State::Taking; });
        return m_state == State::Held;
    }
    // Ends the hold; true when the test ended it, false when the deadline had.
    bool Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_byDeadline;
    }

private:
    enum class State { Taking, Held, Failed };

    void Run(const hall::ConnectionSettings &settings, std::chrono::seconds deadline)
    {
        const QString name = QStringLiteral("hall-test-lock-holder");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name);
            db.setDatabaseName(settings.database);
            db.setHostName(settings.host);
            if (settings.port > 0)
                db.setPort(settings.port);
            db.setUserName(settings.user);
            db.setPassword(settings.password);
            QSqlQuery query(db);
            const bool held =
                db.open() &&
                (settings.dialect == hall::SqlDialect::Sqlite
                     ? query.exec(QStringLiteral("BEGIN IMMEDIATE"))
                     : query.exec(QStringLiteral("BEGIN")) &&
                           query.exec(QStringLiteral(R"(LOCK TABLE "rData" IN SHARE MODE)")));
            {
                std::unique_lock lock(m_mutex);
                m_state = held ? State::Held : State::Failed;
                m_changed.notify_all();
                if (held)
                    m_byDeadline =
                        !m_changed.wait_for(lock, deadline, [this] { return m_released; });
            }
            if (held)
                query.exec(QStringLiteral("ROLLBACK"));
            query = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Taking;
    bool m_released = false;
    bool m_byDeadline = false;
    std::thread m_thread;
};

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

// Another session holds the tables with no near end to the wait (PostgreSQL's lock
// time-out set past the holder's deadline): the hall's batches are journalled and taken at
// once while the writer waits, the hall's event loop goes on, and the lock goes when the
// test ends it, not at the deadline; then the writer stores them, with nothing more asked.
TEST_P(TicketWriter, ALockHeldByAnotherSessionHoldsTheWriterAloneAndItsWorkWaitsInTheJournal)
{
    // The writer's connection takes the limits the hall's has when the writer starts.
    m_db.SetStatementLimits({60s, 60s, 90s}, hall::kLongStatements);
    ASSERT_TRUE(m_db.Pending().UseJournal(JournalPath()));
    Issue(m_db, m_clock, 1);
    ASSERT_TRUE(AllStored(m_db));

    LockHolder holder(m_db.Settings(), 20s);
    ASSERT_TRUE(holder.Taken());
    for (int16_t n = 2; n <= 4; ++n)
        Issue(m_db, m_clock, n);
    EXPECT_TRUE(HallGoesOn());
    EXPECT_EQ(m_db.Pending().Count(), 3);
    EXPECT_EQ(hall::WorkJournal(JournalPath()).Load().size(), 3U);
    EXPECT_EQ(Tickets(m_db), 1);
    EXPECT_TRUE(holder.Release()) << "the hall's thread waited for the other session's lock";

    ASSERT_TRUE(AllStored(m_db)) << LogText().constData();
    EXPECT_EQ(Tickets(m_db), 4);
    EXPECT_EQ(QFile(JournalPath()).size(), 0);
    EXPECT_EQ(Lines("Database not storing: "), Lines("Database connection restored: "));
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
