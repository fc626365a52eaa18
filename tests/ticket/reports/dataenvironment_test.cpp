// The data environment over a configuration database file of the test's own: a missing
// file stays missing, the monthly rows land in their own row set, nothing is written.
#include "ticket/reports/dataenvironment.h"

#include "engine/db/dbwork.h"
#include "engine/shared/logwriter.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/ticket/support/reportfixture.h"
#include "ticket/reports/reportrequest.h"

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

    TestDir m_dir;
    hall::test::FakeClock m_clock;
    hall::LogWriter m_log{m_dir.File(QStringLiteral("logs")), m_clock};
    DataEnvironment1 m_env;
};

} // namespace

TEST_F(DataEnvironment, MissingFileStaysMissingAndTheRequestSaysTheDatabaseIsClosed)
{
    EXPECT_FALSE(m_env.Statistic.Open(m_dir.Path()));
    EXPECT_FALSE(m_env.Statistic.IsOpen());
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("Corbase.mdb"))));
    QString error;
    EXPECT_EQ(
        hall::OpenMonthlyRows(m_env, Request(hall::MonthlyBy::Service, "Tất cả", "2024"), error),
        MonthlyResult::DatabaseClosed);
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("Corbase.mdb"))));
}

TEST_F(DataEnvironment, MonthlyRowsLandInTheirOwnRowSet)
{
    QString error;
    ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), hall::test::YearTickets(), error))
        << error.toStdString();
    ASSERT_TRUE(m_env.Statistic.Open(m_dir.Path()));

    EXPECT_EQ(
        hall::OpenMonthlyRows(m_env, Request(hall::MonthlyBy::Service, "Tất cả", "2024"), error),
        MonthlyResult::Rows);
    EXPECT_EQ(m_env.rsService.rows.size(), 4u);
    EXPECT_TRUE(m_env.rsCounter.empty());

    EXPECT_EQ(hall::OpenMonthlyRows(m_env, Request(hall::MonthlyBy::Counter, "12", "2024"), error),
              MonthlyResult::Rows);
    ASSERT_EQ(m_env.rsCounter.rows.size(), 1u);
    EXPECT_EQ(m_env.rsService.rows.size(), 4u);

    // A refill empties the set first.
    EXPECT_EQ(
        hall::OpenMonthlyRows(m_env, Request(hall::MonthlyBy::Service, "Tất cả", "2022"), error),
        MonthlyResult::NoRows);
    EXPECT_TRUE(m_env.rsService.empty());
}

TEST_F(DataEnvironment, RefusedQueryIsAFailureWithTheDriversText)
{
    QString error;
    ASSERT_TRUE(hall::test::MakeCorbaseFile(m_dir.Path(), {}, error)) << error.toStdString();
    {
        // A file from elsewhere without the archive the counts read.
        QSqlDatabase file =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("drop-wdata"));
        file.setDatabaseName(m_dir.File(QStringLiteral("Corbase.mdb")));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(QSqlQuery(file).exec(QStringLiteral(R"(DROP TABLE "qData")")));
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("drop-wdata"));
    ASSERT_TRUE(m_env.Statistic.Open(m_dir.Path()));
    EXPECT_EQ(hall::OpenMonthlyRows(m_env, Request(hall::MonthlyBy::Counter, "1", "2024"), error),
              MonthlyResult::QueryFailed);
    EXPECT_TRUE(error.contains(QStringLiteral("qData"))) << error.toStdString();
    QFile log(m_log.LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ViewRptCounter: "));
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
