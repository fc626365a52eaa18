// The fast forms of the period reports give the plain form's rows, value for value and type
// for type, in its order, on both engines: over tickets that sit on the edges the fast
// forms cut the period at (midnight, the last millisecond of a day and of an hour, the
// period's own bounds), that tie on their time of issue, and whose service or counter is
// unknown; and they really are the forms read, not a silent fall-back.
#include "tests/engine/db/dbfixture.h"

#include "engine/db/dbwork.h"
#include "engine/reports/reportcounts.h"
#include "engine/reports/reportdetail.h"
#include "engine/reports/reportqueries.h"
#include "tests/engine/reports/reportdata.h"

#include <QSqlError>
#include <QSqlQuery>

#include <string>
#include <vector>

using hall::PeriodForm;
using hall::PeriodReport;
using hall::ReportRows;
using hall::test::DbFixture;
using hall::test::Engine;
using hall::test::On;
using hall::test::TicketRow;

namespace {

// Finished tickets around the end of February and March 2024 in both tables; a few not
// finished or not served; ties on the time of issue (told apart by ID, across the tables
// too); services 1 to 3 and counters 1 to 3 known, service 9 and counter 9 not.
std::vector<TicketRow> EdgeTickets()
{
    const QDateTime none;
    std::vector<TicketRow> rows = {
        {"qData", 10, 1, 1, 1, On(2, 28, 23, 59, 59, 999), On(2, 29, 0, 0, 1), On(2, 29, 0, 1), 1},
        {"qData", 11, 2, 2, 2, On(2, 29, 0, 0), On(2, 29, 0, 0, 5), On(2, 29, 0, 2), 2},
        {"rData", 12, 3, 3, 3, On(2, 29, 23, 59, 59, 999), none, On(3, 1, 0, 5), 3},
        {"qData", 13, 4, 1, 2, On(3, 1, 0, 0), On(3, 1, 0, 1), On(3, 1, 0, 3), 4},
        {"qData", 14, 5, 1, 2, On(3, 1, 9, 59, 59, 999), On(3, 1, 10, 0), On(3, 1, 10, 5), {}},
        {"qData", 15, 6, 2, 1, On(3, 1, 10, 0), On(3, 1, 10, 1), none, 1},
        // Three at one instant, IDs out of their insertion order, one of them in rData.
        {"qData", 18, 7, 2, 1, On(3, 1, 10, 30), On(3, 1, 10, 31), On(3, 1, 10, 40), 2},
        {"rData", 16, 8, 2, 3, On(3, 1, 10, 30), On(3, 1, 10, 32), On(3, 1, 10, 41), 3},
        {"qData", 17, 9, 2, 1, On(3, 1, 10, 30), On(3, 1, 10, 33), On(3, 1, 10, 42), 1},
        // Unknown service, unknown counter: in no report.
        {"qData", 19, 10, 9, 1, On(3, 1, 11, 0), On(3, 1, 11, 1), On(3, 1, 11, 2), 1},
        {"rData", 20, 11, 1, 9, On(3, 1, 11, 0), On(3, 1, 11, 1), On(3, 1, 11, 2), 1},
        {"qData", 21, 12, 3, 2, On(3, 15, 23, 0), On(3, 15, 23, 10), On(3, 15, 23, 59), 2},
        {"qData", 22, 13, 3, 1, On(3, 31, 23, 59, 59, 999), On(4, 1, 0, 0), On(4, 1, 0, 9), 3},
        {"qData", 23, 14, 1, 3, On(4, 1, 0, 0), On(4, 1, 0, 1), On(4, 1, 0, 2), 1},
    };
    // A busier day, so that every hour and every unit meets several tickets.
    for (int i = 0; i < 60; ++i)
        rows.push_back({i % 2 ? "qData" : "rData", 100 + i, 100 + i, i % 3 + 1, (i * 7) % 3 + 1,
                        On(3, 20, (i * 5) % 24, (i * 13) % 60, i % 60, (i * 37) % 1000),
                        i % 11 ? On(3, 20, 23, 59, 59) : QDateTime(),
                        i % 5 ? On(3, 21, 0, 0) : QDateTime(),
                        i % 4 ? QVariant(i % 4) : QVariant()});
    return rows;
}

std::vector<std::string> Lines(const ReportRows &rows)
{
    return hall::test::RowLines(rows);
}

const PeriodReport kReports[] = {PeriodReport::DetailService, PeriodReport::DetailCounter,
                                 PeriodReport::TotalService,  PeriodReport::TotalCounter,
                                 PeriodReport::ChartService,  PeriodReport::ChartCounter,
                                 PeriodReport::ChartTime};

} // namespace

class ReportForms : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(hall::test::InsertHall(m_db.Connection(), error)) << error.toStdString();
        ASSERT_TRUE(hall::test::InsertTickets(m_db.Connection(), EdgeTickets(), error))
            << error.toStdString();
    }

    ReportRows Read(PeriodReport report, const QDateTime &after, const QDateTime &before,
                    PeriodForm form)
    {
        ReportRows rows;
        QString error;
        EXPECT_TRUE(hall::QueryPeriodReport(m_db.Connection(), m_db.Dialect(), report, after,
                                            before, rows, error, form))
            << error.toStdString();
        return rows;
    }
};

TEST_P(ReportForms, FastFormsGiveThePlainFormsRows)
{
    struct Period
    {
        const char *name;
        QDateTime after;
        QDateTime before;
    };
    const Period periods[] = {
        {"March", On(3, 1, 0, 0), On(4, 1, 0, 0)},
        {"February's last days to April", On(2, 28, 0, 0), On(4, 2, 0, 0)},
        {"one day", On(3, 20, 0, 0), On(3, 21, 0, 0)},
        {"bounds inside days and hours", On(2, 28, 23, 59, 59, 999), On(3, 20, 11, 30, 30)},
        {"a lower bound on a ticket's instant", On(3, 1, 10, 30), On(3, 1, 10, 30, 0, 1)},
        {"the whole year", QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
         QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
        {"last day before the first", On(3, 2, 0, 0), On(3, 1, 0, 0)},
    };
    for (const Period &p : periods) {
        for (PeriodReport report : kReports) {
            SCOPED_TRACE(std::string(p.name) + ", report " + std::to_string(int(report)));
            const ReportRows plain = Read(report, p.after, p.before, PeriodForm::Plain);
            const ReportRows fast = Read(report, p.after, p.before, PeriodForm::Fast);
            EXPECT_EQ(fast.columns, plain.columns);
            EXPECT_EQ(Lines(fast), Lines(plain));
        }
    }
    // The periods are not all empty: the comparison saw rows.
    EXPECT_EQ(Read(PeriodReport::DetailService, On(3, 1, 0, 0), On(4, 1, 0, 0), PeriodForm::Fast)
                  .rows.size(),
              54u);
}

// The fast forms are what is read: the detail reader finishes by itself, and on SQLite the
// range counts find their indexes (without them, or with a time the detail reader cannot
// order, the plain form is read and the comparison above would prove nothing).
TEST_P(ReportForms, FastFormsAreTheOnesRead)
{
    if (m_db.Dialect() == hall::SqlDialect::Sqlite) {
        EXPECT_TRUE(hall::HasRangeCountIndexes(m_db.Connection()));
    }
    QSqlQuery query(m_db.Connection());
    query.setForwardOnly(true);
    const hall::StatementRunner run = [&](const QString &sql, const QVariantList &values) {
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant &value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        return &query;
    };
    for (bool byService : {true, false}) {
        ReportRows rows;
        EXPECT_EQ(
            hall::ReadDetail(run, m_db.Dialect(), byService, On(3, 1, 0, 0), On(4, 1, 0, 0), rows),
            hall::DetailRead::Done);
        EXPECT_EQ(rows.rows.size(), 54u);
    }
}

// A time that is not the program's ISO text (on SQLite the stored text is whatever was
// written) cannot be ordered by the detail reader as SQLite orders text: the plain form
// is read, with the same rows as ever.
TEST_P(ReportForms, DetailWithATimeInAnotherFormIsReadPlain)
{
    if (m_db.Dialect() != hall::SqlDialect::Sqlite)
        GTEST_SKIP() << "PostgreSQL holds timestamps";
    Exec(QStringLiteral(
        R"(UPDATE "qData" SET "DateTimeServ" = '2024-03-01 10:01' WHERE "ID" = 15)"));
    const ReportRows plain =
        Read(PeriodReport::DetailService, On(3, 1, 0, 0), On(4, 1, 0, 0), PeriodForm::Plain);
    const ReportRows fast =
        Read(PeriodReport::DetailService, On(3, 1, 0, 0), On(4, 1, 0, 0), PeriodForm::Fast);
    EXPECT_EQ(Lines(fast), Lines(plain));
    EXPECT_EQ(fast.rows.size(), 54u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportForms,
                         ::testing::Values(Engine::Sqlite, Engine::Postgresql),
                         hall::test::EngineName);
