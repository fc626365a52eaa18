// Database throughput with durable commits: one ticket's life (AddTicket,
// TicketSetAnnounced, TicketSetFinish) per iteration, and the archive of a day of 100,000
// tickets. SQLite in a temporary folder; PostgreSQL on the test server named by
// HALL_TEST_PG_HOST/PORT/USER (scripts/pg-test-server.sh; note its fsync is off).
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "engine/shared/clock.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

enum Engine : int64_t { kSqlite = 0, kPostgresql = 1 };

constexpr int kArchiveRows = 100'000;

// The database of one benchmark run, dropped afterwards.
class BenchDb
{
public:
    explicit BenchDb(Engine engine) : m_db(m_dir.path(), hall::DefaultClock())
    {
        hall::SqlLogin login;
        if (engine == kPostgresql) {
            if (qEnvironmentVariableIsEmpty("HALL_TEST_PG_HOST")) {
                m_error = "HALL_TEST_PG_HOST not set (scripts/pg-test-server.sh start)";
                return;
            }
            m_pgName = QStringLiteral("hall_bench_%1").arg(QCoreApplication::applicationPid());
            Admin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(m_pgName));
            Admin(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_pgName));
            login.SqlDriver = "postgresql";
            login.SqlServer = qgetenv("HALL_TEST_PG_HOST") + ',' + qgetenv("HALL_TEST_PG_PORT");
            login.SqlUser = qgetenv("HALL_TEST_PG_USER");
            login.SqlDatabase = m_pgName.toUtf8();
        }
        if (!m_db.OpenDatabase(login, nullptr))
            m_error = "the database did not open";
    }
    ~BenchDb()
    {
        m_db.CloseDatabase();
        if (!m_pgName.isEmpty())
            Admin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_pgName));
    }

    hall::Database &db() { return m_db; }
    const char *error() const { return m_error; }

private:
    static void Admin(const QString &sql)
    {
        const QString name = QStringLiteral("hall-bench-admin");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            admin.setHostName(qEnvironmentVariable("HALL_TEST_PG_HOST"));
            admin.setPort(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT"));
            admin.setUserName(qEnvironmentVariable("HALL_TEST_PG_USER"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (admin.open())
                QSqlQuery(admin).exec(sql);
        }
        QSqlDatabase::removeDatabase(name);
    }

    QTemporaryDir m_dir;
    hall::Database m_db;
    QString m_pgName;
    const char *m_error = nullptr;
};

void BM_TicketLife(benchmark::State &state)
{
    BenchDb bench(static_cast<Engine>(state.range(0)));
    if (bench.error()) {
        state.SkipWithError(bench.error());
        return;
    }
    int16_t ticketNo = 0;
    for (auto _ : state) {
        ticketNo = static_cast<int16_t>(ticketNo % 9999 + 1);
        const int32_t id = hall::AddTicket(bench.db(), ticketNo, 1, 0, 0, ";01", 0, false);
        hall::TicketSetAnnounced(bench.db(), id, 3, 0, 1, 0);
        hall::TicketSetFinish(bench.db(), id, 0);
        benchmark::DoNotOptimize(id);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("tickets (3 commits each)");
}
BENCHMARK(BM_TicketLife)->Arg(kSqlite)->Arg(kPostgresql)->ArgNames({"postgresql"})->UseRealTime();

// Fills rData with a day of tickets in one transaction (not timed).
bool FillDay(hall::Database &db)
{
    hall::DbWork work(db, "FillDay");
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < kArchiveRows && work.Ok(); ++i)
        work.Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DisplayId",
                                     "DateTime", "Flags", "ticketChain")
                                     VALUES (?, ?, 0, ?, 0, ';01'))"),
                  {i % 9999 + 1, i % 20 + 1, now});
    return work.Commit();
}

void BM_ArchiveTickets(benchmark::State &state)
{
    BenchDb bench(static_cast<Engine>(state.range(0)));
    if (bench.error()) {
        state.SkipWithError(bench.error());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool filled = FillDay(bench.db());
        state.ResumeTiming();
        if (!filled || !hall::ArchiveTickets(bench.db())) {
            state.SkipWithError("archive failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kArchiveRows);
}
BENCHMARK(BM_ArchiveTickets)
    ->Arg(kSqlite)
    ->Arg(kPostgresql)
    ->ArgNames({"postgresql"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
