// The statistics reports on a large archive: 5,000,000 qData rows (2020-2024, about 2,700
// tickets a day over 30 services and 40 counters, one in twenty unfinished, ratings mixed),
// made inside the database. Each report is timed from the request to the rows in the
// report's model (ReportRows), painting left out: detail, totals and charts over March
// 2023, the detail per service, totals and charts over the whole of 2023 beside them
// (with the megabytes the rows take), and the monthly counts of
// 2023 per service and per counter (on SQLite through the read-only connection to the
// configuration database file, as the statistics window runs them). The detail's tickets
// come through the engine's own library on the connection's native handle (reportnative.h);
// MB_held is what the rows' store holds (on PostgreSQL libpq holds one row at a time).
//
// SQLite in a temporary folder; PostgreSQL on the test server named by
// HALL_TEST_PG_HOST/PORT/USER (scripts/pg-test-server.sh). Only reads are timed, so the
// test server's fsync=off does not change the figures. Run by hand: bench_report.
//
// HALL_BENCH_REPORT_KEEP=<folder> keeps the tickets between runs: the SQLite file lives in
// that folder and the PostgreSQL database is named "hall_bench_report_kept"; both are made
// only when they do not hold the tickets yet, and brought to the current schema on
// opening, so figures before and after a schema script come from the same tickets.
#include "bench/benchdb.h"
#include "engine/db/corbasefile.h"
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/reports/reportqueries.h"
#include "engine/shared/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Engine : int64_t { kSqlite = 0, kPostgresql = 1 };

constexpr int kTickets = 5'000'000;
constexpr int kTicketsPerDay = 2'738; // 5,000,000 over the 1,826 days from 2020 to 2024
constexpr int kServices = 30;
constexpr int kCounters = 40;
// Making the tickets is one statement of a minute or more on PostgreSQL (several on a loaded
// machine): longer than the hall's long work may take.
constexpr hall::StatementLimits kFillStatements{std::chrono::seconds(5), std::chrono::minutes(30),
                                                std::chrono::minutes(30) + std::chrono::seconds(5)};

// Every ticket in day order; opening hours 07:30 to 17:30 (27,000 s after midnight, 36,000 s
// long); ticket x is unfinished and unserved when (x / 7) % 20 = 0 (runs of seven, so that no
// counter is left with only unfinished ones) and unrated when x % 7 = 0.
QString FillSql(Engine engine)
{
    const QString columns = QStringLiteral(
        R"("ID", "TicketNo", "ServiceId", "DisplayId", "DateTime", "DateTimeServ",
           "DateTimeFinish", "vote", "Action", "Flags")");
    const QString common = QStringLiteral(
        R"(x + 1, x % %1 + 1, x % %2 + 1, (x * 7) % %3 + 1, %4, %5, %6,
           CASE WHEN x % 7 = 0 THEN NULL ELSE x % 4 + 1 END, 0, 0)");
    const QString last = QString::number(kTickets - 1);
    if (engine == kSqlite) {
        // Times as the program stores them: ISO text of the local time.
        const auto iso = [](const char *seconds) {
            return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', %1, 'unixepoch') || '.000'")
                .arg(QLatin1String(seconds));
        };
        return QStringLiteral(
                   R"(INSERT INTO "qData" (%1)
                      WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < %2)
                      SELECT %3 FROM (SELECT x,
                          1577836800 + (x / %4) * 86400 + 27000 + (x % %4) * 36000 / %4 AS t,
                          (x * 7) % 900 AS s, (x * 13) % 600 + 30 AS f FROM n))")
            .arg(columns, last,
                 common.arg(kTicketsPerDay)
                     .arg(kServices)
                     .arg(kCounters)
                     .arg(iso("t"),
                          QStringLiteral("CASE WHEN (x / 7) % 20 = 0 THEN NULL ELSE %1 END")
                              .arg(iso("t + s")),
                          QStringLiteral("CASE WHEN (x / 7) % 20 = 0 THEN NULL ELSE %1 END")
                              .arg(iso("t + s + f"))))
            .arg(kTicketsPerDay);
    }
    return QStringLiteral(
               R"(INSERT INTO "qData" (%1)
                  SELECT %3 FROM (SELECT x,
                      TIMESTAMP '2020-01-01 07:30:00'
                          + make_interval(days => x / %4, secs => (x % %4) * 36000 / %4) AS t,
                      (x * 7) % 900 AS s, (x * 13) % 600 + 30 AS f
                      FROM generate_series(0, %2) AS x) AS g)")
        .arg(columns, last,
             common.arg(kTicketsPerDay)
                 .arg(kServices)
                 .arg(kCounters)
                 .arg(QStringLiteral("t"),
                      QStringLiteral("CASE WHEN (x / 7) % 20 = 0 THEN NULL ELSE t + "
                                     "make_interval(secs => s) END"),
                      QStringLiteral("CASE WHEN (x / 7) % 20 = 0 THEN NULL ELSE t + "
                                     "make_interval(secs => s + f) END")))
        .arg(kTicketsPerDay);
}

// The database of one engine, made once and dropped at the end.
class ReportDb
{
public:
    explicit ReportDb(Engine engine)
        : m_engine(engine), m_keep(qEnvironmentVariable("HALL_BENCH_REPORT_KEEP")),
          m_db(m_keep.isEmpty() ? m_dir.path() : m_keep, hall::DefaultClock())
    {
        hall::SqlLogin login;
        login.SqlDatabase = "bench";
        if (engine == kPostgresql) {
            if (!bench::HasPgServer()) {
                m_error = "HALL_TEST_PG_HOST not set (scripts/pg-test-server.sh start)";
                return;
            }
            m_pgName =
                m_keep.isEmpty()
                    ? QStringLiteral("hall_bench_report_%1").arg(QCoreApplication::applicationPid())
                    : QStringLiteral("hall_bench_report_kept");
            if (m_keep.isEmpty())
                bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(m_pgName));
            // A kept database that is already there fails to be made again: that is fine.
            if (!bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_pgName)) &&
                m_keep.isEmpty()) {
                m_error = "the benchmark database could not be created";
                return;
            }
            login = bench::PgLogin(m_pgName);
        }
        m_db.SetStatementLimits(hall::kShortStatements, kFillStatements);
        if (!m_db.OpenDatabase(login, nullptr)) {
            m_error = "the database did not open";
            return;
        }
        QElapsedTimer timer;
        timer.start();
        if (HoldsTheTickets()) {
            std::fprintf(stderr, "%s: the kept tickets are used\n",
                         engine == kSqlite ? "sqlite" : "postgresql");
        } else if (Fill()) {
            std::fprintf(stderr, "%s: %d tickets made in %.1f s\n",
                         engine == kSqlite ? "sqlite" : "postgresql", kTickets,
                         double(timer.elapsed()) / 1000);
        } else {
            m_error = "the tickets could not be made";
            return;
        }
        // The statistics (the kept tickets' too, after a new schema script).
        QSqlQuery(m_db.Connection()).exec(QStringLiteral("ANALYZE"));
        if (engine == kSqlite) {
            // Everything into the file itself, as a copied configuration file would be.
            QSqlQuery checkpoint(m_db.Connection());
            checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            // The configuration database file is the same SQLite file, read through the
            // statistics window's read-only connection.
            const QString folder = m_keep.isEmpty() ? m_dir.path() : m_keep;
            QFile::link(m_db.SqliteFilePath("bench"),
                        QDir(folder).filePath(hall::kCorbaseFileName));
            if (!m_corbase.Open(folder))
                m_error = "Corbase.mdb did not open";
        }
    }
    ~ReportDb()
    {
        m_corbase.Close();
        m_db.CloseDatabase();
        if (!m_pgName.isEmpty() && m_keep.isEmpty())
            bench::PgAdmin(
                QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_pgName));
    }

    hall::Database &db() { return m_db; }
    // The connection the monthly counts run on, and its engine.
    QSqlDatabase MonthlyConnection() const
    {
        return m_engine == kSqlite ? m_corbase.Connection() : m_db.Connection();
    }
    const char *error() const { return m_error; }

private:
    bool HoldsTheTickets()
    {
        QSqlQuery count(m_db.Connection());
        return count.exec(QStringLiteral(R"(SELECT COUNT(*) FROM "qData")")) && count.next() &&
               count.value(0).toLongLong() == kTickets;
    }

    bool Fill()
    {
        hall::DbWork work(m_db, "ReportBenchFill", hall::WorkLength::Long);
        bench::InsertServicesAndCounters(work, kServices, kCounters);
        work.Exec(FillSql(m_engine));
        return work.Commit();
    }

    Engine m_engine;
    QString m_keep; // the folder of kept tickets, or empty
    QTemporaryDir m_dir;
    hall::Database m_db;
    hall::CorbaseConnection m_corbase;
    QString m_pgName;
    const char *m_error = nullptr;
};

std::map<Engine, std::unique_ptr<ReportDb>> &Databases()
{
    static std::map<Engine, std::unique_ptr<ReportDb>> databases;
    return databases;
}

ReportDb &DatabaseOf(Engine engine)
{
    auto &slot = Databases()[engine];
    if (!slot) {
        // Dropped while the application still stands (its destructor runs post routines).
        static const bool kDropAtExit = (qAddPostRoutine([] { Databases().clear(); }), true);
        Q_UNUSED(kDropAtExit);
        slot = std::make_unique<ReportDb>(engine);
    }
    return *slot;
}

// The tickets a report's rows stand for: their "Quantity" summed, or one per detail row.
int64_t Tickets(const hall::ReportRows &rows)
{
    const int quantity = rows.Column(QStringLiteral("Quantity"));
    if (quantity < 0)
        return int64_t(rows.rows.size());
    int64_t sum = 0;
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        sum += rows.rows.Value(r, quantity).toLongLong();
    return sum;
}

void Finish(benchmark::State &state, const hall::ReportRows &rows)
{
    state.counters["rows"] = double(rows.rows.size());
    state.counters["tickets"] = double(Tickets(rows));
    state.counters["MB_held"] = double(rows.rows.MemoryBytes()) / 1e6;
}

void PeriodReport(benchmark::State &state, Engine engine, hall::PeriodReport report, QDate first,
                  QDate last)
{
    ReportDb &bench = DatabaseOf(engine);
    if (bench.error()) {
        state.SkipWithError(bench.error());
        return;
    }
    hall::ReportRows rows;
    for (auto _ : state) {
        QString error;
        if (!hall::ReadPeriodReport(bench.db(), report, first.startOfDay(),
                                    last.addDays(1).startOfDay(), rows, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        std::size_t held = rows.rows.size();
        benchmark::DoNotOptimize(held);
    }
    Finish(state, rows);
}

void MonthlyReport(benchmark::State &state, Engine engine, hall::MonthlyBy by)
{
    ReportDb &bench = DatabaseOf(engine);
    if (bench.error()) {
        state.SkipWithError(bench.error());
        return;
    }
    hall::ReportRows rows;
    const hall::SqlDialect dialect =
        engine == kSqlite ? hall::SqlDialect::Sqlite : hall::SqlDialect::Postgresql;
    for (auto _ : state) {
        QString error;
        if (!hall::ReadMonthlyCounts(bench.MonthlyConnection(), dialect, by, 2023, 0, rows,
                                     error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        std::size_t held = rows.rows.size();
        benchmark::DoNotOptimize(held);
    }
    Finish(state, rows);
}

bool Register()
{
    const QDate monthFirst(2023, 3, 1);
    const QDate monthLast(2023, 3, 31);
    const QDate yearFirst(2023, 1, 1);
    const QDate yearLast(2023, 12, 31);
    struct Period
    {
        const char *name;
        hall::PeriodReport report;
        bool wholeYearToo;
    };
    const Period periods[] = {
        {"detail_service", hall::PeriodReport::DetailService, true},
        {"detail_counter", hall::PeriodReport::DetailCounter, false},
        {"total_service", hall::PeriodReport::TotalService, true},
        {"total_counter", hall::PeriodReport::TotalCounter, true},
        {"chart_service", hall::PeriodReport::ChartService, true},
        {"chart_counter", hall::PeriodReport::ChartCounter, true},
        {"chart_time", hall::PeriodReport::ChartTime, true},
    };
    for (Engine engine : {kSqlite, kPostgresql}) {
        const std::string prefix = engine == kSqlite ? "sqlite/" : "postgresql/";
        // The machine may be shared: the fastest of five runs is the figure to compare.
        const auto tune = [](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(5)
                ->ComputeStatistics("min",
                                    [](const std::vector<double> &v) {
                                        return *std::min_element(v.begin(), v.end());
                                    })
                ->ReportAggregatesOnly(true)
                ->UseRealTime();
        };
        for (const Period &p : periods) {
            tune(benchmark::RegisterBenchmark((prefix + p.name + "/month").c_str(), PeriodReport,
                                              engine, p.report, monthFirst, monthLast));
            if (p.wholeYearToo)
                tune(benchmark::RegisterBenchmark((prefix + p.name + "/year").c_str(), PeriodReport,
                                                  engine, p.report, yearFirst, yearLast));
        }
        tune(benchmark::RegisterBenchmark((prefix + "monthly_service/year").c_str(), MonthlyReport,
                                          engine, hall::MonthlyBy::Service));
        tune(benchmark::RegisterBenchmark((prefix + "monthly_counter/year").c_str(), MonthlyReport,
                                          engine, hall::MonthlyBy::Counter));
    }
    return true;
}

[[maybe_unused]] const bool kRegistered = Register();

} // namespace
