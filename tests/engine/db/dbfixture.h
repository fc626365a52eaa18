// A database per test, on each engine: SQLite in the test's own folder, or a PostgreSQL
// database of its own on the test server (scripts/pg-test-server.sh), created and dropped
// by the fixture. Without a server PostgreSQL cases skip with a message, except under the
// test command (HALL_TEST_PG_REQUIRED=1), where a missing server fails them.
#pragma once

#include "engine/db/database.h"
#include "engine/db/sqllogin.h"
#include "engine/shared/logwriter.h"
#include "tests/support/fakeclock.h"
#include "tests/support/testdir.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <string>

namespace hall::test {

enum class Engine { Sqlite, Postgresql };

std::string EngineName(const ::testing::TestParamInfo<Engine> &info);

class DbFixture : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings that open this test's database.
    SqlLogin GoodLogin() const;
    // Runs one statement on the open database for the test's own setup; fails the test
    // when it does not run.
    void Exec(const QString &sql, const QVariantList &values = {});
    // Runs `statements`, which change the triggers or functions of the tables for the
    // test's own setup, in one transaction; fails the test when they do not run. On
    // PostgreSQL they wait up to a minute for the locks other sessions hold on the tables:
    // a program the test killed keeps its sessions, and their locks, until the server has
    // ended them, which a loaded machine may take longer to do than the hall's lock
    // time-out on this connection allows.
    void ChangeSchema(const QStringList &statements);
    // The first column of the first row of a query.
    QVariant Scalar(const QString &sql, const QVariantList &values = {});
    // The pending work's journal in the test's data folder.
    QString JournalPath() const;
    // The columns of `table` as the engine reports them, in order, each with its declared
    // text size (0 for none). SQLite keeps the declared type as written.
    QList<std::pair<QString, int>> ColumnsOf(const QString &table);
    // Everything the log writer wrote during the test.
    QByteArray LogText() const;
    // Empties qData and fills it with the sample of the archive deletes, each row on an
    // edge of some bound: ID 1 2009-07-01 12:00, 2 the last millisecond of 2010,
    // 3 2011-01-01 00:00, 4 2012-03-01 00:00, 5 2012-03-16 00:00, 6 one millisecond later,
    // 7 the clock's now, 8 one second after it; 9 without a time.
    void FillArchiveSample();
    // The IDs left in qData, in order.
    QList<int> ArchiveIds();
    // PostgreSQL only: runs one statement on the server's maintenance database, as its
    // administrator (fails the test when it does not run).
    void AdminExec(const QString &sql);
    // PostgreSQL only: the server ends the session of the test's connection, as an
    // administrator's pg_terminate_backend or a restart would.
    void EndServerSession();
    // From now on every commit of a transaction that wrote rData fails, on either engine
    // (a deferred check stands in for the database refusing the commit), until
    // LetCommitsThrough. Work nested in a transaction fails only with its outermost commit.
    void FailCommitsWritingTickets();
    void LetCommitsThrough();
    // From now on every write of rData fails for the moment on every connection, the ticket
    // writer's too (PostgreSQL: as FailCommitsWritingTickets; SQLite: another session holds
    // the file's write lock, so every write of every table waits out the busy time-out and
    // fails), until LetTicketWritesThrough.
    void RefuseTicketWrites();
    void LetTicketWritesThrough();
    // An outage as the hall sees one: from now on the database stores no ticket work
    // (PostgreSQL: the server ends every session of the test's database, the ticket
    // writer's too, and refuses new ones; SQLite: RefuseTicketWrites), until
    // StartDatabase.
    void StopDatabase();
    void StartDatabase();
    // What the line that ends a StopDatabase's episode begins with: PostgreSQL's sessions
    // were ended and made again; SQLite's writes were refused on a connection that stayed.
    const char *StoppedEpisodeEnd() const
    {
        return GetParam() == Engine::Postgresql ? "Database connection restored: "
                                                : "Database storing again after ";
    }
    // True once the database's connection is open and not waiting for its server: a lost
    // PostgreSQL connection (found by a statement run here first) comes back when the
    // probe gets in, in the event loop, which this runs (for at most 20 s).
    [[nodiscard]] bool ConnectionBack();
    // PostgreSQL only: true once a session of the server waits for another's lock (a worker
    // held by a LockHolder), asked on this test's connection for at most 20 s.
    [[nodiscard]] bool ASessionWaitsForALock();
    // True once the ticket writer of `db` reported every batch stored, or once it reported
    // that the database does not store (Stalled); each waits in the event loop for at most
    // 20 s.
    [[nodiscard]] static bool AllStored(Database &db);
    [[nodiscard]] static bool Stalled(Database &db);
    // Records a new ticket numbered `number` of service 1 in `db` as the engine does, in a
    // batch of its own; true when the batch is kept (stored, or journalled for the
    // writer). `placeholder` gets the ticket's placeholder ID.
    static bool IssueTicket(Database &db, int16_t number, int32_t *placeholder = nullptr);
    // The rows of rData, read on this test's connection.
    int TicketRows();
    // How often `text` stands in the log so far.
    qsizetype LogLines(const char *text) const { return LogText().count(text); }
    // From now on an `event` ("INSERT" or "UPDATE") on `table` fails once the table holds
    // `rows` rows, on either engine (a trigger stands in for the database refusing the
    // row), until LetWritesThrough with the same table and event. On PostgreSQL the refusal
    // is of the moment (a read-only transaction's code); SQLite's RAISE is a rule's, which
    // the ticket writer judges by other tickets' work (refusedwork.h).
    void RefuseWrites(const char *table, const char *event, int rows = 0);
    void LetWritesThrough(const char *table, const char *event);
    // This test's PostgreSQL database.
    const QString &PgDatabase() const { return m_pgDatabase; }

    TestDir m_dir;
    FakeClock m_clock;
    LogWriter m_log{m_dir.Path(), m_clock};
    Database m_db{m_dir.Path(), m_clock};

private:
    QString m_pgDatabase;
    QString m_fileLock; // SQLite: the connection that holds the file's write lock
};

} // namespace hall::test
