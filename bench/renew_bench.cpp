// The bus across the daily renew: the main loop runs 30 keypads on the emulated bus, their
// replies paced at 9600 baud, with 2,000 rows of the day before in rData, and the renew falls
// due (the main loop's own check, brought on by its ticks). Prints the longest gap between
// two frames on the bus over the renew and the 6 s after it, while the database is
//   0  healthy;
//   1  held by another session for the whole window (PostgreSQL: LOCK TABLE "rData" IN SHARE
//      MODE, which the archive waits for; SQLite: the write lock, BEGIN IMMEDIATE);
//   2  stopped (PostgreSQL only: every server process of the hall's connections SIGSTOPped,
//      so no statement is answered; continued after the window).
// The units' set-up that follows the renew runs without its pauses, so the gap is the
// renew's own hold plus the set-up frames. Counters: longest_gap_ms, renewed (1 when the
// renew ran in the window), stored (1 when its archive was stored by the end).
// Argument 0: 0 SQLite, 1 PostgreSQL (HALL_TEST_PG_HOST; skipped without it); argument 1 the
// fault above; argument 2 how many ticket events the set-aside file holds at the start, a
// file of an earlier version never moved by a renew (new tickets of the 100 days before,
// each called), whose move the renew starts: counter set_aside_moved (1 when the file holds
// none of them by the end). Run by hand: bench_renew.
#include "bench/benchdb.h"
#include "bench/benchsupport.h"
#include "bench/pacedhall.h"
#include "engine/db/dbwork.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/refusedwork.h"
#include "engine/journal/workjournal.h"
#include "engine/qman/renew.h"
#include "engine/shared/inifile.h"
#include "mainapp/initqobjects.h"
#include "mainapp/mainloop.h"
#include "tests/engine/db/lockholder.h"

#include <QDir>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kUnits = 30;
constexpr int kRows = 2'000;

enum Fault { Healthy = 0, Locked = 1, Stopped = 2 };

// The day before's tickets, issued from 08:00 on, one a second.
bool AddYesterdaysRows(hall::Database &db)
{
    hall::DbWork work(db, "RenewBenchFill");
    const QDateTime first(QDate::currentDate().addDays(-1), QTime(8, 0));
    for (int i = 0; i < kRows; ++i)
        work.Exec(QStringLiteral(R"(INSERT INTO "rData" ("TicketNo", "ServiceId", "DisplayId",
                                        "DateTime", "Flags") VALUES (%1, 1, 0, '%2', 0))")
                      .arg(i % 999 + 1)
                      .arg(first.addSecs(i).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))));
    return work.Commit();
}

// `count` set-aside events of the 100 days before today, as a file of an earlier version that
// no renew moved holds them: new tickets refused, each with its call.
bool WriteSetAsideFile(const QString &path, int count)
{
    std::vector<hall::TicketEvent> events;
    events.reserve(size_t(count));
    const QDateTime first(QDate::currentDate().addDays(-100), QTime(8, 0));
    const int perDay = std::max(1, count / 100);
    for (int i = 0; i < count; ++i) {
        hall::TicketEvent e;
        const int ticket = i / 2;
        e.kind =
            i % 2 == 0 ? hall::TicketEvent::Kind::AddTicket : hall::TicketEvent::Kind::Announced;
        e.when = first.addDays(i / perDay).addSecs(i % perDay);
        e.ticket = -1 - ticket;
        e.ticketNo = int16_t(ticket % 999 + 1);
        e.serviceId = 1;
        e.counterId = i % 2 == 0 ? 0 : 5;
        e.text = ";01";
        e.workKey = 1 + ticket / 1000;
        e.workSeq = i % 2000 + 1;
        events.push_back(std::move(e));
    }
    QByteArray error;
    return hall::WorkJournal(path).Rewrite(events, error);
}

// The server processes of every other session on the hall's database.
std::vector<int> ServerProcesses(const hall::Database &db)
{
    std::vector<int> pids;
    {
        QSqlDatabase conn = hall::AddConnection(db.Settings(), QStringLiteral("renew-bench-pids"));
        QSqlQuery query(conn);
        if (conn.open() &&
            query.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = "
                                      "current_database() AND pid <> pg_backend_pid()")))
            while (query.next())
                pids.push_back(query.value(0).toInt());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("renew-bench-pids"));
    return pids;
}

void Signal(const std::vector<int> &pids, int signal)
{
    for (int pid : pids)
        ::kill(pid, signal);
}

void RunFor(std::chrono::milliseconds time)
{
    QEventLoop events;
    QTimer::singleShot(time, &events, &QEventLoop::quit);
    events.exec();
}

void BM_RenewLongestBusGap(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
    const auto fault = static_cast<Fault>(state.range(1));
    const int setAside = int(state.range(2));
    if (pg && !bench::HasPgServer()) {
        state.SkipWithError("no PostgreSQL server (HALL_TEST_PG_HOST)");
        return;
    }
    const QString pgName = QStringLiteral("hall_bench_renew");
    hall::SqlLogin login;
    if (pg) {
        bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(pgName));
        bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(pgName));
        login = bench::PgLogin(pgName);
    }
    for (auto _ : state) {
        hall::bench::PacedKeypadHall hall(kUnits, login);
        const QString journal = QDir(hall.dir.path()).filePath(QStringLiteral("j"));
        const QString refused = journal + QLatin1String(hall::kRefusedSuffix);
        if (setAside > 0 && !WriteSetAsideFile(refused, setAside)) {
            state.SkipWithError("the set-aside file was not written");
            return;
        }
        if (!hall.opened || !AddYesterdaysRows(hall.db) || !hall.db.Pending().UseJournal(journal)) {
            state.SkipWithError("the database or the port did not open");
            return;
        }
        hall.options.ResetNew = true;
        hall.options.ResetAt = "000000";
        hall::IniFile corsys(QDir(hall.dir.path()).filePath(QStringLiteral("Corsys.ini")));
        const QString dataPath = hall.dir.path();
        hall::MainLoop loop(
            hall.engine,
            {&corsys,
             nullptr,
             &hall.port,
             [&] { hall::InitQObjects(hall.engine, dataPath, hall::InitPauses::NoPauses()); },
             {}});
        loop.Start();
        RunFor(2s); // the walk settles
        std::unique_ptr<hall::test::LockHolder> lock;
        std::vector<int> stopped;
        if (fault == Locked) {
            lock = std::make_unique<hall::test::LockHolder>(hall.db.Settings(), 30s);
            if (!lock->Taken()) {
                state.SkipWithError("the lock was not taken");
                return;
            }
        } else if (fault == Stopped) {
            stopped = ServerProcesses(hall.db);
            Signal(stopped, SIGSTOP);
        }
        hall::bench::BusGaps gaps(hall.emulator);
        gaps.Start();
        for (int i = 0; i < hall::kRenewTickPeriod; ++i)
            loop.Timer1Tick();
        RunFor(6s);
        const qint64 longest = gaps.Longest();
        const bool renewed = hall.run.RenewedOn.isValid();
        const bool moved = setAside > 0 && hall.db.Pending().SetAsideEvents().empty() &&
                           hall::WorkJournal(refused).Load().empty();
        if (lock)
            lock->Release();
        Signal(stopped, SIGCONT);
        RunFor(3s);
        QSqlQuery left(hall.db.Connection());
        const bool stored = left.exec(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")) &&
                            left.next() && left.value(0).toInt() == 0;
        loop.Stop();
        hall.db.CloseDatabase();
        state.counters["longest_gap_ms"] = static_cast<double>(longest);
        state.counters["renewed"] = renewed ? 1 : 0;
        state.counters["stored"] = stored ? 1 : 0;
        if (setAside > 0)
            state.counters["set_aside_moved"] = moved ? 1 : 0;
    }
    if (pg)
        bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(pgName));
}
// SQLite has no server to stop: that case is not run.
BENCHMARK(BM_RenewLongestBusGap)
    ->ArgsProduct({{0}, {Healthy, Locked}, {0}})
    ->ArgsProduct({{1}, {Healthy, Locked, Stopped}, {0}})
    ->Args({0, Healthy, 250'000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
