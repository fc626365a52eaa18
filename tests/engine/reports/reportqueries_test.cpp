// The statistics queries on both engines: the period's bounds, finished tickets only, the
// ratings, the counts of the totals and charts against the detail, the monthly counts.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/reports/reportqueries.h"
#include "tests/engine/reports/reportdata.h"
#include "tests/support/printers.h"

#include <QSqlError>
#include <QSqlQuery>

#include <string>
#include <vector>

using hall::MonthlyBy;
using hall::PeriodReport;
using hall::ReportRows;
using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::FixtureDay;

namespace {

// One value as the tests compare it on both engines: times and days in ISO form, null as
// "null", names as their stored characters.
QString Cell(const ReportRows &rows, int row, const QString &column)
{
    const int c = rows.Column(column);
    // A column the report lacks gives a marker text instead of an index, so the mismatch shows up
    // in the compared line and no row is read at a negative position.
    if (c < 0)
        return QStringLiteral("<no column>");
    const QVariant value = rows.rows[row].value(c);
    // Null is checked before any conversion, because a null time would otherwise come out as an
    // empty string and could not be told apart from an empty value.
    if (value.isNull())
        return QStringLiteral("null");
    // Every column named from "DateTime" (DateTime, DateTimeServ, DateTimeFinish) is printed to
    // the second, so milliseconds drop out and the driver may return either a QDateTime or text
    // that converts to one.
    if (column.startsWith(QLatin1String("DateTime")))
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // mDay prints as an ISO day, for example "2024-03-05", as the totals cases expect.
    if (column == QLatin1String("mDay"))
        return value.toDate().toString(Qt::ISODate);
    // Numbers print in decimal, and names print as their characters; the byte-level checks use
    // ValueBytes instead.
    return value.toString();
}

// Every row as its `columns` joined by "|".
std::vector<std::string> Lines(const ReportRows &rows, const QStringList &columns)
{
    std::vector<std::string> lines;
    // The row index is kept as an int because Cell takes one; each row becomes a line such as
    // "1|3|2024-03-05 09:00:00|2024-03-05 09:10:00|Rat tot".
    for (int r = 0; r < int(rows.rows.size()); ++r) {
        QStringList cells;
        for (const QString &column : columns)
            cells << Cell(rows, r, column);
        lines.push_back(cells.join(QLatin1Char('|')).toStdString());
    }
    return lines;
}

// The column lists are ASCII literals; for example, "ServiceId|Quantity" gives {"ServiceId",
// "Quantity"}.
QStringList Split(const char *columns)
{
    return QString::fromLatin1(columns).split(QLatin1Char('|'));
}

} // namespace

class ReportQueries : public DbFixture
{
protected:
    // Every test starts with the hall inserted. Each test then inserts its own tickets, so the day
    // and year fixtures never meet.
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(hall::test::InsertHall(m_db.Connection(), error)) << error.toStdString();
    }

    void Insert(const std::vector<hall::test::TicketRow> &tickets)
    {
        QString error;
        // An ASSERT inside a helper only leaves the helper; the test goes on, but the fatal
        // failure is recorded.
        ASSERT_TRUE(hall::test::InsertTickets(m_db.Connection(), tickets, error))
            << error.toStdString();
    }

    // The last day counts whole: the upper bound is the start of the next day. With first = last =
    // 2024-03-05, the span is 03-05 00:00 to 03-06 00:00.
    ReportRows Period(PeriodReport report, const QDate &first, const QDate &last)
    {
        ReportRows rows;
        QString error;
        // This is EXPECT rather than ASSERT so the helper can still return rows; on failure the
        // test compares whatever was filled.
        EXPECT_TRUE(hall::ReadPeriodReport(m_db, report, first.startOfDay(),
                                           last.addDays(1).startOfDay(), rows, error))
            << error.toStdString();
        return rows;
    }
};

TEST_P(ReportQueries, DetailOfOneDayHoldsTheFinishedTicketsStrictlyInsideIt)
{
    Insert(hall::test::DayTickets());
    const QDate d = FixtureDay();
    const ReportRows rows = Period(PeriodReport::DetailService, d, d);
    // The column order is part of the result, so a reordered SELECT fails here even when the
    // values are right.
    EXPECT_EQ(rows.columns,
              Split("d_Number|d_name|q_Name|DateTime|DateTimeServ|DateTimeFinish|TicketNo|Vote|"
                    "Action|Flags|q_Description|DisplayId|ServiceId"));
    // Grouped by service, then by time: not the ticket at 00:00:00, the unfinished one,
    // nor those of the days around.
    EXPECT_EQ(Lines(rows, Split("ServiceId|TicketNo|DateTime|DateTimeFinish|Vote")),
              std::vector<std::string>({
                  "1|3|2024-03-05 09:00:00|2024-03-05 09:10:00|Rat tot",
                  "1|5|2024-03-05 11:00:00|2024-03-05 11:03:00|Tot",
                  "2|4|2024-03-05 10:00:00|2024-03-05 10:07:00|Binh thuong",
                  "2|6|2024-03-05 12:00:00|2024-03-05 13:15:00|Kem",
              }));
    // The size is asserted before rows[0] to rows[2] are indexed, so a short result fails instead
    // of reading past its end.
    ASSERT_EQ(rows.rows.size(), 4u);
    // ValueBytes compares the stored bytes, so a name re-encoded on the way out fails here even if
    // its text looks the same.
    EXPECT_EQ(hall::ValueBytes(rows.rows[0].value(rows.Column(QStringLiteral("q_Name")))),
              hall::test::kDeposit);
    EXPECT_EQ(hall::ValueBytes(rows.rows[2].value(rows.Column(QStringLiteral("q_Description")))),
              QByteArray("VIP"));
    EXPECT_EQ(hall::ValueBytes(rows.rows[1].value(rows.Column(QStringLiteral("d_name")))),
              QByteArray("Qua\xE0y 2"));
}

TEST_P(ReportQueries, CounterDetailHasNoTicketNumber)
{
    Insert(hall::test::DayTickets());
    const QDate d = FixtureDay();
    const ReportRows rows = Period(PeriodReport::DetailCounter, d, d);
    // By counter, TicketNo is gone and the rows group by d_Number, then by time.
    EXPECT_EQ(rows.columns,
              Split("d_Number|d_name|q_Name|DateTime|DateTimeServ|DateTimeFinish|Vote|Action|"
                    "Flags|q_Description|DisplayId|ServiceId"));
    EXPECT_EQ(Lines(rows, Split("d_Number|DateTime|Vote")), std::vector<std::string>({
                                                                "1|2024-03-05 09:00:00|Rat tot",
                                                                "1|2024-03-05 12:00:00|Kem",
                                                                "2|2024-03-05 10:00:00|Binh thuong",
                                                                "2|2024-03-05 11:00:00|Tot",
                                                            }));
}

TEST_P(ReportQueries, TotalsAndChartsCountTheRowsOfTheDetail)
{
    Insert(hall::test::DayTickets());
    const QDate d = FixtureDay();
    struct Case
    {
        const char *name;
        PeriodReport report;
        int days; // the period is d to d + days
        const char *columns;
        std::vector<std::string> expected;
    };
    // For every two-day case, the counts add up to the same six tickets: 2+2+2, 2+2+1+1, 2+4, 3+3
    // and six hours of one each. The totals and charts therefore agree with one another.
    const Case cases[] = {
        {"totals per service",
         PeriodReport::TotalService,
         1,
         "mDay|ServiceId|Quantity",
         {"2024-03-05|1|2", "2024-03-05|2|2", "2024-03-06|2|2"}},
        {"totals per counter",
         PeriodReport::TotalCounter,
         1,
         "mDay|d_Number|Quantity",
         {"2024-03-05|1|2", "2024-03-05|2|2", "2024-03-06|1|1", "2024-03-06|2|1"}},
        {"chart per service", PeriodReport::ChartService, 1, "ServiceId|Quantity", {"1|2", "2|4"}},
        {"chart per counter", PeriodReport::ChartCounter, 1, "d_Number|Quantity", {"1|3", "2|3"}},
        {"chart per hour",
         PeriodReport::ChartTime,
         1,
         "mHour|Quantity",
         {"0|1", "8|1", "9|1", "10|1", "11|1", "12|1"}},
        {"chart per hour, one day",
         PeriodReport::ChartTime,
         0,
         "mHour|Quantity",
         {"9|1", "10|1", "11|1", "12|1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With days = 1, the period covers 03-05 and 03-06 whole. Hours 0 and 8 appear only when
        // the second day is included, as the one-day case shows.
        const ReportRows rows = Period(c.report, d, d.addDays(c.days));
        EXPECT_EQ(Lines(rows, Split(c.columns)), c.expected);
    }
    // Names come with the counts.
    const ReportRows service = Period(PeriodReport::TotalService, d, d);
    // The emptiness check guards rows[0]; the first row's name must be the stored bytes of
    // kDeposit.
    ASSERT_FALSE(service.empty());
    EXPECT_EQ(hall::ValueBytes(service.rows[0].value(service.Column(QStringLiteral("q_Name")))),
              hall::test::kDeposit);
}

TEST_P(ReportQueries, LastDayBeforeTheFirstGivesNoRows)
{
    Insert(hall::test::DayTickets());
    const QDate d = FixtureDay();
    for (PeriodReport report :
         {PeriodReport::DetailService, PeriodReport::DetailCounter, PeriodReport::TotalService,
          PeriodReport::TotalCounter, PeriodReport::ChartService, PeriodReport::ChartCounter,
          PeriodReport::ChartTime}) {
        SCOPED_TRACE(int(report));
        // With first = d + 1 and last = d, both bounds become the start of d + 1, so the span is
        // empty rather than reversed.
        EXPECT_TRUE(Period(report, d.addDays(1), d).empty());
    }
}

TEST_P(ReportQueries, RejectedQueryFailsWithTheDriversText)
{
    // Dropping the view makes the report's statement fail on the server, which yields a driver
    // error text to check.
    Exec(QStringLiteral(R"(DROP VIEW "alldata")"));
    ReportRows rows;
    QString error;
    const QDate d = FixtureDay();
    EXPECT_FALSE(hall::ReadPeriodReport(m_db, PeriodReport::DetailService, d.startOfDay(),
                                        d.addDays(1).startOfDay(), rows, error));
    EXPECT_FALSE(error.isEmpty());
    // Only the first 20 bytes of the error's UTF-8 are matched after the "ShowDetailReport: "
    // prefix in the log.
    EXPECT_TRUE(LogText().contains("ShowDetailReport: " + error.toUtf8().left(20)))
        << LogText().toStdString();
}

TEST_P(ReportQueries, MonthlyCountsServedTicketsPerServiceOrCounterAndMonth)
{
    Insert(hall::test::YearTickets());
    struct Case
    {
        const char *name;
        MonthlyBy by;
        int year;
        int month;
        std::vector<std::string> expected;
    };
    // Month 0 asks for the whole year. Each expected line is id|month|count; for example, "3|12|1"
    // is service 3 with one ticket in December.
    const Case cases[] = {
        {"services, whole year",
         MonthlyBy::Service,
         2024,
         0,
         {"1|1|2", "1|2|1", "2|1|1", "3|12|1"}},
        {"services, January", MonthlyBy::Service, 2024, 1, {"1|1|2", "2|1|1"}},
        {"counters, whole year",
         MonthlyBy::Counter,
         2024,
         0,
         {"1|1|2", "2|1|1", "2|12|1", "7|2|1"}},
        {"counters, December", MonthlyBy::Counter, 2024, 12, {"2|12|1"}},
        {"services, the year before", MonthlyBy::Service, 2023, 0, {"1|12|1"}},
        {"a year without tickets", MonthlyBy::Service, 2022, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReportRows rows;
        QString error;
        // ASSERT inside the loop ends the test at the first failing case, so later cases are not
        // compared against a broken result.
        ASSERT_TRUE(hall::ReadMonthlyCounts(m_db.Connection(), m_db.Dialect(), c.by, c.year,
                                            c.month, rows, error))
            << error.toStdString();
        const bool service = c.by == MonthlyBy::Service;
        // The two groupings give different columns: by service the name and description, by
        // counter the DisplayId.
        EXPECT_EQ(rows.columns, service ? Split("q_Name|mDate|Quantity|ServiceId|q_Description")
                                        : Split("d_Number|mDate|Quantity|DisplayId"));
        EXPECT_EQ(
            Lines(rows, Split(service ? "ServiceId|mDate|Quantity" : "d_Number|mDate|Quantity")),
            c.expected);
    }
    // Two services of one name stay apart.
    ReportRows rows;
    QString error;
    ASSERT_TRUE(hall::ReadMonthlyCounts(m_db.Connection(), m_db.Dialect(), MonthlyBy::Service, 2024,
                                        1, rows, error));
    // In January, the two rows are services 1 and 2. Both have the name kDeposit in column 0, so
    // they are counted apart by id and not merged by name.
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(hall::ValueBytes(rows.rows[0].value(0)), hall::test::kDeposit);
    EXPECT_EQ(hall::ValueBytes(rows.rows[1].value(0)), hall::test::kDeposit);
}

// A SQLite file without the served-rows indexes (a configuration database file from before
// them, read through a read-only connection) is grouped instead, with the same rows.
TEST_P(ReportQueries, MonthlyCountsAreTheSameWithoutTheServedIndexes)
{
    // GTEST_SKIP returns from the test, so PostgreSQL never reaches the DROP INDEX statements.
    if (m_db.Dialect() != hall::SqlDialect::Sqlite)
        GTEST_SKIP() << "the indexes are SQLite's";
    Insert(hall::test::YearTickets());
    const auto read = [this](MonthlyBy by, int month) {
        ReportRows rows;
        QString error;
        EXPECT_TRUE(hall::ReadMonthlyCounts(m_db.Connection(), m_db.Dialect(), by, 2024, month,
                                            rows, error))
            << error.toStdString();
        // Every column is compared, not a chosen few, so any change the missing indexes cause
        // shows up.
        return Lines(rows, rows.columns);
    };
    const std::pair<MonthlyBy, int> requests[] = {{MonthlyBy::Service, 0},
                                                  {MonthlyBy::Service, 1},
                                                  {MonthlyBy::Counter, 0},
                                                  {MonthlyBy::Counter, 2}};
    std::vector<std::vector<std::string>> indexed;
    for (const auto &[by, month] : requests)
        indexed.push_back(read(by, month));
    // The results with indexes are read first, then the four indexes are dropped. Each DROP must
    // succeed, so every one of them exists.
    for (const char *index : {"rData_ServedService", "rData_ServedCounter", "qData_ServedService",
                              "qData_ServedCounter"}) {
        QSqlQuery query(m_db.Connection());
        ASSERT_TRUE(query.exec(QStringLiteral(R"(DROP INDEX "%1")").arg(QLatin1String(index))));
    }
    for (size_t i = 0; i < std::size(requests); ++i) {
        SCOPED_TRACE(i);
        // A non-empty check first, so two empty results cannot pass the comparison.
        EXPECT_FALSE(indexed[i].empty());
        EXPECT_EQ(read(requests[i].first, requests[i].second), indexed[i]);
    }
}

TEST_P(ReportQueries, MonthlyRefusesAYearOrMonthOutOfRange)
{
    // Month 0 is valid (the whole year), so -1 and 13 sit just outside the month range; years 0
    // and 10000 are refused too.
    for (const auto &[year, month] : {std::pair{2024, 13}, {2024, -1}, {0, 1}, {10000, 0}}) {
        // The trace is only a label; for example, 2024 and -1 give 202399.
        SCOPED_TRACE(year * 100 + month);
        ReportRows rows;
        QString error;
        EXPECT_FALSE(hall::ReadMonthlyCounts(m_db.Connection(), m_db.Dialect(), MonthlyBy::Service,
                                             year, month, rows, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_P(ReportQueries, ViewsOfferTheColumnsTheReportsRead)
{
    // Each SELECT must run on both engines; on failure the driver's text is printed.
    for (const char *sql :
         {R"(SELECT "DateTime", "DateTimeServ", "DateTimeFinish", "TicketNo", "vote", "Action",
                    "Flags", "DisplayId", "ServiceId" FROM "alldata")",
          R"(SELECT "DateTime", "DateTimeServ", "ServiceId", "DisplayId" FROM "Wdata")"}) {
        QSqlQuery query(m_db.Connection());
        EXPECT_TRUE(query.exec(QString::fromLatin1(sql))) << query.lastError().text().toStdString();
    }
}

// Each test runs once per engine, and EngineName names each instance.
INSTANTIATE_TEST_SUITE_P(Engines, ReportQueries,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
