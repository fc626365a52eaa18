// The detail's tickets read on the connection's native handle give the rows the driver's
// read gives, value for value and type for type, on both engines: over awkward values
// (nulls, numbers at their limits, on SQLite a text, a real and a blob where a number
// belongs), tickets on the period's edges, times before 2000 and on a leap day, and on
// PostgreSQL a server whose time zone is not the program's. A time the detail cannot
// order is left to the plain form by both reads, and a failed statement is a failure.
#include "tests/engine/db/dbfixture.h"

#include "engine/reports/reportdetail.h"
#include "engine/reports/reportqueries.h"
#include "tests/engine/reports/reportdata.h"

#include <QSqlError>
#include <QSqlQuery>

#include <string>
#include <vector>

using hall::DetailRead;
using hall::PeriodForm;
using hall::PeriodReport;
using hall::ReportRows;
using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::On;
using hall::test::TicketRow;

namespace {

// March 2024's edges and a few odd tickets; services and counters 1 to 3 known, 9 not.
std::vector<TicketRow> AwkwardTickets()
{
    const QDateTime none;
    return {
        {"qData", 1, 1, 1, 1, On(3, 1, 0, 0), On(3, 1, 0, 1), On(3, 1, 0, 2), 1},
        {"qData", 2, 2, 2, 2, On(3, 1, 0, 0, 0, 1), none, On(3, 1, 0, 3), {}},
        {"rData", 3, 3, 3, 3, On(3, 31, 23, 59, 59, 999), On(4, 1, 0, 0), On(4, 1, 0, 1), 3},
        {"qData", 4, 4, 1, 2, On(4, 1, 0, 0), On(4, 1, 0, 1), On(4, 1, 0, 2), 2},
        {"qData", 5, 5, 2, 1, On(3, 10, 12, 0),
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)),
         QDateTime(QDate(2000, 2, 29), QTime(12, 0, 0, 1)), 2},
        {"rData", 6, 6, 3, 2, On(3, 10, 12, 0), On(3, 10, 12, 5), On(3, 10, 12, 6), 4},
        {"qData", 7, 7, 9, 1, On(3, 11, 9, 0), On(3, 11, 9, 1), On(3, 11, 9, 2), 1},
        {"rData", 8, 8, 1, 9, On(3, 11, 9, 0), On(3, 11, 9, 1), On(3, 11, 9, 2), 1},
        {"qData", 9, 9, 1, 3, On(3, 15, 8, 0), On(3, 15, 8, 1), none, 1},
        {"qData", 10, 10, 2, 3, On(3, 20, 7, 0), On(3, 20, 7, 1), On(3, 20, 7, 2), 1},
    };
}

// One detail read: through the native handle or the driver's query, counting the
// statements the driver ran (the names are two, the driver's tickets a third).
struct Reading
{
    DetailRead result = DetailRead::Failed;
    ReportRows rows;
    int statements = 0;
    QString error;
};

} // namespace

class ReportNative : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(hall::test::InsertHall(m_db.Connection(), error)) << error.toStdString();
        ASSERT_TRUE(hall::test::InsertTickets(m_db.Connection(), AwkwardTickets(), error))
            << error.toStdString();
        Exec(QStringLiteral(
            R"(UPDATE "qData" SET "TicketNo" = NULL, "Action" = NULL, "Flags" = NULL WHERE "ID" = 2)"));
        Exec(QStringLiteral(
            R"(UPDATE "rData" SET "TicketNo" = -2147483648, "Flags" = 2147483647 WHERE "ID" = 6)"));
        if (m_db.Dialect() == hall::SqlDialect::Sqlite) {
            // SQLite keeps what it is given where a number belongs.
            Exec(QStringLiteral(R"(UPDATE "qData" SET "Flags" = 'Quầy Ω', "Action" = 2.5,
                                          "TicketNo" = x'00ff' WHERE "ID" = 5)"));
            Exec(QStringLiteral(R"(UPDATE "rData" SET "Action" = 1099511627776 WHERE "ID" = 3)"));
            Exec(QStringLiteral(R"(UPDATE "qData" SET "vote" = '1' WHERE "ID" = 10)"));
        }
    }

    Reading Read(bool native, bool byService, const QDateTime &after, const QDateTime &before)
    {
        Reading reading;
        QSqlDatabase db = m_db.Connection();
        EXPECT_TRUE(db.transaction());
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            const hall::StatementRunner run = [&](const QString &sql,
                                                  const QVariantList &values) -> QSqlQuery * {
                ++reading.statements;
                bool ran = query.prepare(sql);
                for (const QVariant &value : values)
                    query.addBindValue(value);
                ran = ran && query.exec();
                return ran ? &query : nullptr;
            };
            reading.result =
                hall::ReadDetail(run, m_db.Dialect(), byService, after, before, reading.rows,
                                 native ? db : QSqlDatabase(), &reading.error);
        }
        db.rollback();
        return reading;
    }
};

TEST_P(ReportNative, NativeAndDriverReadsGiveTheSameRows)
{
    struct Period
    {
        const char *name;
        QDateTime after;
        QDateTime before;
        std::size_t rows; // by service
    };
    const Period periods[] = {
        {"March", On(3, 1, 0, 0), On(4, 1, 0, 0), 5},
        {"one millisecond on each edge", On(3, 1, 0, 0, 0, 1), On(3, 31, 23, 59, 59, 999), 3},
        {"a wider span", On(2, 1, 0, 0), On(5, 1, 0, 0), 7},
        {"nothing in it", On(3, 2, 0, 0), On(3, 3, 0, 0), 0},
    };
    // The server's own time zone is not the program's: the bounds still mean the
    // program's local times, in both reads alike.
    const std::vector<const char *> zones =
        m_db.Dialect() == hall::SqlDialect::Postgresql
            ? std::vector<const char *>{nullptr, "Asia/Ho_Chi_Minh", "America/Caracas"}
            : std::vector<const char *>{nullptr};
    for (const char *zone : zones) {
        if (zone)
            Exec(QStringLiteral("SET TIME ZONE '%1'").arg(QLatin1String(zone)));
        for (const Period &p : periods) {
            for (bool byService : {true, false}) {
                SCOPED_TRACE(std::string(p.name) + (byService ? ", by service" : ", by counter") +
                             ", zone " + (zone ? zone : "the server's"));
                const Reading native = Read(true, byService, p.after, p.before);
                const Reading driver = Read(false, byService, p.after, p.before);
                ASSERT_EQ(native.result, DetailRead::Done) << native.error.toStdString();
                ASSERT_EQ(driver.result, DetailRead::Done);
                EXPECT_EQ(native.statements, 2) << "the tickets did not come natively";
                EXPECT_EQ(driver.statements, 3);
                EXPECT_EQ(native.rows.columns, driver.rows.columns);
                EXPECT_EQ(hall::test::RowLines(native.rows), hall::test::RowLines(driver.rows));
                if (!zone) {
                    EXPECT_EQ(native.rows.rows.size(), p.rows);
                }
            }
        }
    }
}

// A time the detail cannot order as the database does stops both reads alike, and the
// report then comes from the plain form, with its rows.
TEST_P(ReportNative, TimesTheDetailCannotOrderLeaveTheReportToThePlainForm)
{
    const bool sqlite = m_db.Dialect() == hall::SqlDialect::Sqlite;
    const std::vector<const char *> changes =
        sqlite
            ? std::vector<
                  const char
                      *>{R"(UPDATE "qData" SET "DateTimeServ" = '2024-03-10 12:01' WHERE "ID" = 5)",
                         R"(UPDATE "qData" SET "DateTimeFinish" = 20240310 WHERE "ID" = 5)",
                         R"(UPDATE "qData" SET "DateTimeServ" = '2024-03-10T12:01:00.000Z' WHERE "ID" = 5)"}
            : std::vector<const char *>{
                  R"(UPDATE "qData" SET "DateTimeServ" = 'infinity' WHERE "ID" = 5)",
                  R"(UPDATE "qData" SET "DateTimeFinish" = '0044-03-15 12:00 BC' WHERE "ID" = 5)",
                  R"(UPDATE "qData" SET "DateTimeServ" = '12024-03-10 12:00' WHERE "ID" = 5)"};
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        Exec(QString::fromUtf8(change));
        EXPECT_EQ(Read(true, true, On(3, 1, 0, 0), On(4, 1, 0, 0)).result, DetailRead::Unreadable);
        EXPECT_EQ(Read(false, true, On(3, 1, 0, 0), On(4, 1, 0, 0)).result, DetailRead::Unreadable);
        ReportRows fast;
        ReportRows plain;
        QString error;
        EXPECT_TRUE(hall::QueryPeriodReport(m_db.Connection(), m_db.Dialect(),
                                            PeriodReport::DetailService, On(3, 1, 0, 0),
                                            On(4, 1, 0, 0), fast, error, PeriodForm::Fast))
            << error.toStdString();
        EXPECT_TRUE(hall::QueryPeriodReport(m_db.Connection(), m_db.Dialect(),
                                            PeriodReport::DetailService, On(3, 1, 0, 0),
                                            On(4, 1, 0, 0), plain, error, PeriodForm::Plain));
        EXPECT_EQ(hall::test::RowLines(fast), hall::test::RowLines(plain));
        EXPECT_EQ(fast.rows.size(), 5u);
        const TicketRow ticket = AwkwardTickets().at(4);
        Exec(QStringLiteral(
                 R"(UPDATE "qData" SET "DateTimeServ" = ?, "DateTimeFinish" = ? WHERE "ID" = 5)"),
             {ticket.served, ticket.finished});
    }
}

// A statement that fails on the native handle is a failure with the library's text, up
// to the report's caller.
TEST_P(ReportNative, AFailedNativeStatementReachesTheCaller)
{
    Exec(QStringLiteral(R"(DROP VIEW "alldata")"));
    const Reading native = Read(true, true, On(3, 1, 0, 0), On(4, 1, 0, 0));
    EXPECT_EQ(native.result, DetailRead::Failed);
    EXPECT_EQ(native.statements, 2);
    EXPECT_TRUE(native.error.contains(QStringLiteral("alldata"))) << native.error.toStdString();
    EXPECT_TRUE(native.rows.empty());

    ReportRows rows;
    QString error;
    EXPECT_FALSE(hall::QueryPeriodReport(m_db.Connection(), m_db.Dialect(),
                                         PeriodReport::DetailCounter, On(3, 1, 0, 0),
                                         On(4, 1, 0, 0), rows, error));
    EXPECT_TRUE(error.contains(QStringLiteral("alldata"))) << error.toStdString();
    EXPECT_TRUE(rows.empty());
    rows.clear();
    error.clear();
    EXPECT_FALSE(hall::ReadPeriodReport(m_db, PeriodReport::DetailService, On(3, 1, 0, 0),
                                        On(4, 1, 0, 0), rows, error));
    EXPECT_TRUE(error.contains(QStringLiteral("alldata"))) << error.toStdString();
    EXPECT_TRUE(LogText().contains("ShowDetailReport")) << LogText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportNative,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
