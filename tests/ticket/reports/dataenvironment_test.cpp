// The data environment: its connection to a configuration database file of the test's own
// (a missing file stays missing, nothing is written, the file is held against a tool that
// would replace it), and the monthly rows read from the main database into their own row
// set.
#include "ticket/reports/dataenvironment.h"

#include "engine/db/database.h"
#include "engine/db/dbfile.h"
#include "engine/db/dbwork.h"
#include "engine/shared/logwriter.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/ticket/support/reportfixture.h"
#include "ticket/reports/reportrequest.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using hall::DataEnvironment1;
using hall::MonthlyResult;
using hall::test::TestDir;

namespace {

hall::MonthlyRequest Request(hall::MonthlyBy by, const char *month, const char *year)
{
    hall::MonthlyRequest request;
    EXPECT_TRUE(
        hall::MakeMonthlyRequest(by, QString::fromUtf8(month), QString::fromUtf8(year), request));
    return request;
}

class DataEnvironment : public ::testing::Test
{
protected:
    void SetUp() override { hall::SetLogWriter(&m_log); }
    void TearDown() override { hall::SetLogWriter(nullptr); }

    // The main database: a file with the schema, the hall and `tickets`.
    void OpenMain(const std::vector<hall::test::TicketRow> &tickets)
    {
        QString error;
        ASSERT_TRUE(QDir(m_dir.Path()).mkpath(QStringLiteral("main")));
        ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.File(QStringLiteral("main")), tickets, error))
            << error.toStdString();
        ASSERT_TRUE(m_main.OpenFile(m_dir.File(QStringLiteral("main/Corbase.mdb"))));
    }

    TestDir m_dir;
    hall::test::FakeClock m_clock;
    hall::LogWriter m_log{m_dir.File(QStringLiteral("logs")), m_clock};
    DataEnvironment1 m_env;
    hall::Database m_main{m_dir.Path(), m_clock};
};

} // namespace

TEST_F(DataEnvironment, MissingFileStaysMissingAndAClosedMainDatabaseIsSaid)
{
    EXPECT_FALSE(m_env.Statistic.Open(m_dir.Path()));
    EXPECT_FALSE(m_env.Statistic.IsOpen());
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("Corbase.mdb"))));
    QString error;
    EXPECT_EQ(hall::OpenMonthlyRows(m_env, m_main,
                                    Request(hall::MonthlyBy::Service, "Tất cả", "2024"), error),
              MonthlyResult::DatabaseClosed);
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("Corbase.mdb"))));
}

TEST_F(DataEnvironment, MonthlyRowsComeFromTheMainDatabaseIntoTheirOwnRowSet)
{
    OpenMain(hall::test::YearTickets());
    // The configuration file holds no ticket: the main program never writes one there.
    QString error;
    ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), {}, error)) << error.toStdString();
    ASSERT_TRUE(m_env.Statistic.Open(m_dir.Path()));

    EXPECT_EQ(hall::OpenMonthlyRows(m_env, m_main,
                                    Request(hall::MonthlyBy::Service, "Tất cả", "2024"), error),
              MonthlyResult::Rows);
    EXPECT_EQ(m_env.rsService.rows.size(), 4u);
    EXPECT_TRUE(m_env.rsCounter.empty());

    EXPECT_EQ(hall::OpenMonthlyRows(m_env, m_main, Request(hall::MonthlyBy::Counter, "12", "2024"),
                                    error),
              MonthlyResult::Rows);
    ASSERT_EQ(m_env.rsCounter.rows.size(), 1u);
    EXPECT_EQ(m_env.rsService.rows.size(), 4u);

    // A refill empties the set first.
    EXPECT_EQ(hall::OpenMonthlyRows(m_env, m_main,
                                    Request(hall::MonthlyBy::Service, "Tất cả", "2022"), error),
              MonthlyResult::NoRows);
    EXPECT_TRUE(m_env.rsService.empty());
}

TEST_F(DataEnvironment, RefusedQueryIsAFailureWithTheDriversText)
{
    OpenMain({});
    // A database without the archive the counts read.
    ASSERT_TRUE(QSqlQuery(m_main.Connection()).exec(QStringLiteral(R"(DROP TABLE "qData")")));
    QString error;
    EXPECT_EQ(
        hall::OpenMonthlyRows(m_env, m_main, Request(hall::MonthlyBy::Counter, "1", "2024"), error),
        MonthlyResult::QueryFailed);
    EXPECT_TRUE(error.contains(QStringLiteral("qData"))) << error.toStdString();
    QFile log(m_log.LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ViewRptCounter: "));
}

TEST_F(DataEnvironment, TheOpenFileIsHeldAgainstATool)
{
    QString error;
    ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), {}, error)) << error.toStdString();
    const QString file = m_dir.File(QStringLiteral("Corbase.mdb"));
    ASSERT_TRUE(m_env.Statistic.Open(m_dir.Path()));
    hall::DbFileLock tool;
    QString failure;
    // The database tool's compaction or restore, and the configuration program's backup.
    EXPECT_FALSE(tool.Lock(file, hall::DbFileLock::Mode::Exclusive, failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("in use by another program")))
        << failure.toStdString();
    // Other holders share it.
    hall::DbFileLock other;
    EXPECT_TRUE(other.Lock(file, hall::DbFileLock::Mode::Shared, failure));
    other.Unlock();
    m_env.Statistic.Close();
    EXPECT_TRUE(tool.Lock(file, hall::DbFileLock::Mode::Exclusive, failure));

    // While the tool holds it, the connection does not open (logged), and opens after.
    EXPECT_FALSE(m_env.Statistic.Open(m_dir.Path()));
    EXPECT_FALSE(m_env.Statistic.IsOpen());
    tool.Unlock();
    EXPECT_TRUE(m_env.Statistic.ReopenCorbase());
    EXPECT_FALSE(tool.Lock(file, hall::DbFileLock::Mode::Exclusive, failure));
}

TEST_F(DataEnvironment, TheFileIsOpenedReadOnly)
{
    QString error;
    ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), {}, error)) << error.toStdString();
    const QByteArray before = m_dir.Read(QStringLiteral("Corbase.mdb"));
    ASSERT_TRUE(m_env.Statistic.Open(m_dir.Path()));
    QSqlQuery query(m_env.Statistic.Connection());
    EXPECT_FALSE(query.exec(QStringLiteral(R"(DELETE FROM "Queue")")));
    m_env.Statistic.Close();
    EXPECT_FALSE(m_env.Statistic.IsOpen());
    EXPECT_EQ(m_dir.Read(QStringLiteral("Corbase.mdb")), before);
}

TEST_F(DataEnvironment, FileIsFoundWhateverTheCaseOfItsName)
{
    QString error;
    ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), hall::test::YearTickets(), error));
    ASSERT_TRUE(QFile::rename(m_dir.File(QStringLiteral("Corbase.mdb")),
                              m_dir.File(QStringLiteral("CORBASE.MDB"))));
    EXPECT_TRUE(m_env.Statistic.Open(m_dir.Path()));
}
