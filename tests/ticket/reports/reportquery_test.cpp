// The report worker as its owner sees it: rows come back on the owner's thread, a second
// query is refused while one runs, and an owner that goes away never waits for its query.
#include "ticket/reports/reportquery.h"

#include "tests/support/testdir.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

class ReportQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString file = m_dir.File(QStringLiteral("hall.sqlite"));
        {
            QSqlDatabase conn =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            conn.setDatabaseName(file);
            ASSERT_TRUE(conn.open());
            QSqlQuery query(conn);
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (n INTEGER)")));
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO t VALUES (7), (8)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        m_source.dialect = hall::SqlDialect::Sqlite;
        m_source.driver = QStringLiteral("QSQLITE");
        m_source.database = file;
    }

    // Work that holds the worker until `gate` opens, then counts the table's rows.
    static hall::ReportQuery::Work GatedCount(std::shared_future<void> gate,
                                              std::shared_ptr<int> counted)
    {
        return [gate, counted](const QSqlDatabase &conn, hall::SqlDialect, hall::ReportRows &,
                               QString &error) {
            gate.wait();
            QSqlQuery query(conn);
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM t")) || !query.next()) {
                error = QStringLiteral("count failed");
                return false;
            }
            *counted = query.value(0).toInt();
            return true;
        };
    }

    hall::test::TestDir m_dir;
    hall::ReportSource m_source;
};

TEST_F(ReportQueryTest, RowsComeBackOnTheOwnersThreadAndASecondQueryWaitsItsTurn)
{
    hall::ReportQuery query;
    QSignalSpy finished(&query, &hall::ReportQuery::Finished);
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    auto counted = std::make_shared<int>(0);
    ASSERT_TRUE(query.Start(m_source, GatedCount(gate, counted)));
    EXPECT_TRUE(query.IsRunning());
    EXPECT_FALSE(query.Start(m_source, GatedCount(gate, counted)));
    open.set_value();
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(*counted, 2);
    EXPECT_FALSE(query.IsRunning());
}

// A window closed during a long query must not hold the hall's thread until the query
// ends: the worker here cannot end before the owner is gone, so a destructor that waited
// for it would never return.
TEST_F(ReportQueryTest, AnOwnerGoneDuringAQueryDoesNotWaitForIt)
{
    std::promise<void> open;
    auto counted = std::make_shared<int>(0);
    {
        hall::ReportQuery query;
        ASSERT_TRUE(query.Start(m_source, GatedCount(open.get_future().share(), counted)));
    }
    open.set_value();
    // The orphaned worker still runs to its end, on its own; the next query starts as usual.
    EXPECT_TRUE(QTest::qWaitFor([&] { return *counted == 2; }, 10'000));
    hall::ReportQuery next;
    QSignalSpy finished(&next, &hall::ReportQuery::Finished);
    std::promise<void> openNext;
    openNext.set_value();
    ASSERT_TRUE(next.Start(m_source, GatedCount(openNext.get_future().share(), counted)));
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

} // namespace
