// Database throughput with durable commits: one ticket's life (AddTicket,
// TicketSetAnnounced, TicketSetFinish) per iteration, and the archive of a day of 100,000
// tickets, on each engine.
//
// SQLite works in a temporary folder (under HALL_BENCH_DIR when set); the label names the
// file system, since a commit's cost is its fsync and on tmpfs that costs nothing.
// PostgreSQL runs on the server named by HALL_TEST_PG_HOST/PORT/USER, which must keep its
// commits on disk: the test server runs with fsync off and is refused. Start a durable
// one with `eval "$(scripts/pg-test-server.sh start --durable)"`.
#include "bench/benchdb.h"
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/db/ticketprocs.h"
#include "engine/db/tickettables.h"
#include "engine/shared/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/statfs.h>

#include <string>

namespace {

enum class Engine { Sqlite, Postgresql };

constexpr int kArchiveRows = 100'000;

// The name of the file system holding `path`, as far as this table knows it.
std::string FileSystemOf(const QString &path)
{
    struct statfs info = {};
    if (statfs(QFile::encodeName(path).constData(), &info) != 0)
        return "unknown file system";
    struct Known
    {
        unsigned long magic;
        const char *name;
    };
    static constexpr Known known[] = {
        {0xEF53, "ext4"},          {0x01021994, "tmpfs (no fsync: not durable)"},
        {0x794C7630, "overlayfs"}, {0x9123683E, "btrfs"},
        {0x58465342, "xfs"},       {0x6969, "nfs"},
        {0xF2F52010, "f2fs"},      {0x2FC12FC1, "zfs"},
    };
    for (const Known &k : known) {
        if (static_cast<unsigned long>(info.f_type) == k.magic)
            return k.name;
    }
    return "file system 0x" + QByteArray::number(qulonglong(info.f_type), 16).toStdString();
}

// The database of one benchmark run, dropped afterwards. error() says why it cannot run.
class BenchDb
{
public:
    explicit BenchDb(Engine engine)
        : m_dir(FolderTemplate()), m_db(m_dir.path(), hall::DefaultClock())
    {
        hall::SqlLogin login;
        if (engine == Engine::Postgresql) {
            if (!bench::HasPgServer()) {
                m_error = "HALL_TEST_PG_HOST not set (scripts/pg-test-server.sh start --durable)";
                return;
            }
            m_pgName = QStringLiteral("hall_bench_%1").arg(QCoreApplication::applicationPid());
            bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(m_pgName));
            if (!bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_pgName))) {
                m_error = "the benchmark database could not be created";
                return;
            }
            login = bench::PgLogin(m_pgName);
        } else if (!m_dir.isValid()) {
            m_error = "no temporary folder";
            return;
        }
        if (!m_db.OpenDatabase(login, nullptr)) {
            m_error = "the database did not open";
            return;
        }
        if (engine == Engine::Postgresql) {
            // A commit is durable only when the server flushes it to disk before answering.
            for (const char *setting : {"fsync", "synchronous_commit"}) {
                QSqlQuery query(m_db.Connection());
                if (!query.exec(QStringLiteral("SHOW %1").arg(QLatin1String(setting))) ||
                    !query.next() || query.value(0).toString() != QLatin1String("on")) {
                    m_error = "the server's commits are not durable (fsync or "
                              "synchronous_commit off, as on the test server): start one with "
                              "scripts/pg-test-server.sh start --durable";
                    return;
                }
            }
            m_label = "postgresql, fsync on";
        } else {
            m_label = "sqlite on " + FileSystemOf(m_dir.path());
        }
    }
    ~BenchDb()
    {
        m_db.CloseDatabase();
        if (!m_pgName.isEmpty())
            bench::PgAdmin(
                QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_pgName));
    }

    hall::Database &db() { return m_db; }
    const char *error() const { return m_error; }
    const std::string &label() const { return m_label; }

private:
    static QString FolderTemplate()
    {
        const QString base = qEnvironmentVariableIsEmpty("HALL_BENCH_DIR")
                                 ? QDir::tempPath()
                                 : qEnvironmentVariable("HALL_BENCH_DIR");
        return base + QStringLiteral("/hall-bench-XXXXXX");
    }

    QTemporaryDir m_dir;
    hall::Database m_db;
    QString m_pgName;
    const char *m_error = nullptr;
    std::string m_label;
};

void BM_TicketLife(benchmark::State &state, Engine engine)
{
    BenchDb bench(engine);
    if (bench.error()) {
        state.SkipWithError(bench.error());
        return;
    }
    int16_t ticketNo = 0;
    for (auto _ : state) {
        ticketNo = static_cast<int16_t>(ticketNo % 9999 + 1);
        const int32_t id = hall::AddTicket(bench.db(), ticketNo, 1, 0, 0, ";01", 0, false);
        if (id <= 0 || !hall::TicketSetAnnounced(bench.db(), id, 3, 0, 1, 0) ||
            !hall::TicketSetFinish(bench.db(), id, 0)) {
            state.SkipWithError("a ticket event failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(bench.label() + ", tickets (3 commits each)");
}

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

void BM_ArchiveTickets(benchmark::State &state, Engine engine)
{
    BenchDb bench(engine);
    if (bench.error()) {
        state.SkipWithError(bench.error());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool filled = FillDay(bench.db());
        state.ResumeTiming();
        if (!filled) {
            state.SkipWithError("the day's tickets could not be written");
            return;
        }
        if (!hall::ArchiveTickets(bench.db())) {
            state.SkipWithError("archive failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kArchiveRows);
    state.SetLabel(bench.label());
}

} // namespace

BENCHMARK_CAPTURE(BM_TicketLife, sqlite, Engine::Sqlite)->UseRealTime();
BENCHMARK_CAPTURE(BM_TicketLife, postgresql, Engine::Postgresql)->UseRealTime();
BENCHMARK_CAPTURE(BM_ArchiveTickets, sqlite, Engine::Sqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ArchiveTickets, postgresql, Engine::Postgresql)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
