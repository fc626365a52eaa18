// The ticket writer's pace against a database far away: the tests' proxy (silentproxy.h)
// holds every answer of the PostgreSQL server for 0, 20, 50 and 150 ms (the link's delay),
// and the hall records a backlog of ticket events at once (each ticket a new row, its call, its
// finish and its counter's LastInfo: 4 events, as a call makes), journalled in one batch and
// handed to the writer's thread, as the main program does with the work of an outage. Prints for
// each delay the time until the backlog is stored, the events stored a second, the rows counted
// afterwards and the longest pause of the hall's event loop meanwhile; SQLite at 0 ms beside them.
// A backlog not stored within the time limit prints what was stored by then.
//   eval "$(scripts/pg-test-server.sh start)"; bench_writer_pace [--events N] [--limit S]
//   [--delays 0,20,50,150]; scripts/pg-test-server.sh stop
// Goals: at 150 ms per answer at least 100 events a second and a 1,000-event backlog within
// 15 s; at 0 ms at least 2,000 events a second on both engines.
#include "bench/benchdb.h"
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/journal/pendingwork.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "tests/support/silentproxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr char kPassword[] = "bench";
constexpr int kCounters = 20;

struct Figures
{
    QByteArray engine;
    int delay = 0;
    int events = 0;
    qint64 storedMs = -1; // -1: not within the limit
    int storedEvents = 0; // stored by the end
    int rows = -1;
    qint64 longestPauseMs = 0;
    qint64 recordedMs = 0; // the backlog's recording on the hall's thread (journal included)
};

// rData's rows on `db`; -1 when they could not be read.
int CountRows(hall::Database &db)
{
    hall::DbWork work(db, "CountRows");
    const bool read =
        work.Exec(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")) && work.Query().next();
    const int rows = read ? work.Query().value(0).toInt() : -1;
    return work.Commit() ? rows : -1;
}

// Records `events` ticket events (a ticket's row, its call, its finish, its counter's
// LastInfo) on `db` through its journal and writer and waits until they are stored or
// `limit` passed.
Figures RunCase(hall::SqlLogin login, int events, std::chrono::seconds limit)
{
    Figures figures;
    QTemporaryDir dir;
    hall::LogWriter log(dir.path(), hall::DefaultClock());
    hall::SetLogWriter(&log);
    hall::Database db(dir.path(), hall::DefaultClock());
    figures.events = events;
    if (!db.OpenDatabase(login, nullptr)) {
        std::fprintf(stderr, "the database did not open\n");
        hall::SetLogWriter(nullptr);
        return figures;
    }
    {
        hall::DbWork work(db, "FillHall");
        bench::InsertServicesAndCounters(work, 5, kCounters);
        if (!work.Commit())
            std::fprintf(stderr, "the hall could not be written\n");
    }
    hall::PendingWork &pending = db.Pending();
    pending.UseJournal(QDir(dir.path()).filePath(QLatin1String(hall::kPendingJournalName)));

    // The hall's event loop: the longest pause between two turns of a 5 ms timer.
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTurn.restart()); });
    QElapsedTimer took;
    took.start();
    const QDateTime start = QDateTime::currentDateTime();
    std::vector<std::pair<int32_t, int32_t>> written;
    // The backlog as one batch: journalled once, handed to the writer at once.
    pending.Begin();
    for (int i = 0; i < events / 4; ++i) {
        using Kind = hall::TicketEvent::Kind;
        const QDateTime when = start.addMSecs(i);
        const int32_t placeholder = pending.NewPlaceholder();
        const int counter = i % kCounters + 1;
        pending.Begin();
        hall::TicketEvent add;
        add.kind = Kind::AddTicket;
        add.when = when;
        add.ticket = placeholder;
        add.ticketNo = int16_t(i % 9999 + 1);
        add.serviceId = i % 5 + 1;
        add.text = ";0" + QByteArray::number(i % 5 + 1);
        pending.Add(add);
        hall::TicketEvent call;
        call.kind = Kind::Announced;
        call.when = when;
        call.ticket = placeholder;
        call.counterId = counter;
        call.value = 1;
        pending.Add(call);
        hall::TicketEvent finish;
        finish.kind = Kind::Finish;
        finish.when = when;
        finish.ticket = placeholder;
        finish.value = 1;
        pending.Add(finish);
        hall::TicketEvent last;
        last.kind = Kind::CounterTicket;
        last.when = when;
        last.ticket = placeholder;
        last.display = counter;
        pending.Add(last);
        pending.End(written);
    }
    pending.End(written);
    figures.recordedMs = took.elapsed();
    sinceTurn.start();
    turns.start(5);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!pending.Waiting() || took.elapsed() >= std::chrono::milliseconds(limit).count())
            loop.quit();
    });
    check.start(2);
    loop.exec();
    turns.stop();
    if (!pending.Waiting())
        figures.storedMs = took.elapsed();
    figures.storedEvents = events - pending.Count();
    figures.longestPauseMs = longest;
    pending.StopWriter();
    figures.rows = CountRows(db);
    db.CloseDatabase();
    hall::SetLogWriter(nullptr);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int events = 1000;
    int limitSeconds = 60;
    QList<int> delays{0, 20, 50, 150};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--events") && i + 1 < arguments.size()) {
            events = std::max(4, arguments.at(++i).toInt());
        } else if (arguments.at(i) == QLatin1String("--limit") && i + 1 < arguments.size()) {
            limitSeconds = std::max(1, arguments.at(++i).toInt());
        } else if (arguments.at(i) == QLatin1String("--delays") && i + 1 < arguments.size()) {
            delays.clear();
            for (const QString &d : arguments.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts))
                delays << d.toInt();
        } else {
            std::fprintf(stderr,
                         "usage: bench_writer_pace [--events N] [--limit S] [--delays 0,20]\n");
            return 2;
        }
    }
    if (!bench::HasPgServer()) {
        std::fprintf(
            stderr,
            "needs a test server of its own: eval \"$(scripts/pg-test-server.sh start)\"\n");
        return 1;
    }
    const QString role =
        QStringLiteral("hall_pace_bench_%1").arg(QCoreApplication::applicationPid());
    bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
    if (!bench::PgAdmin(QStringLiteral(R"(CREATE ROLE "%1" LOGIN SUPERUSER PASSWORD '%2')")
                            .arg(role, QLatin1String(kPassword)))) {
        std::fprintf(stderr, "the benchmark's role could not be made\n");
        return 1;
    }
    const int serverPort = qEnvironmentVariableIntValue("HALL_TEST_PG_PORT");
    const std::string socketPath = QDir(qEnvironmentVariable("HALL_TEST_PG_HOST"))
                                       .filePath(QStringLiteral(".s.PGSQL.%1").arg(serverPort))
                                       .toStdString();
    const auto limit = std::chrono::seconds(limitSeconds);
    std::vector<Figures> results;
    {
        hall::SqlLogin sqlite; // the embedded database in the case's folder
        Figures f = RunCase(sqlite, events, limit);
        f.engine = "sqlite";
        results.push_back(f);
    }
    for (const int delay : std::as_const(delays)) {
        const QString name = role + QStringLiteral("_%1").arg(delay);
        bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
        if (!bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(name))) {
            std::fprintf(stderr, "the case's database could not be made\n");
            return 1;
        }
        hall::test::SilentProxy proxy(0, socketPath);
        proxy.SetDelay(std::chrono::milliseconds(delay));
        hall::SqlLogin login = bench::PgLogin(name);
        login.SqlServer = "127.0.0.1," + QByteArray::number(proxy.Port());
        login.SqlMode = 1;
        login.SqlUser = role.toUtf8();
        login.SqlPassword = kPassword;
        Figures f = RunCase(login, events, limit);
        f.engine = "postgresql";
        f.delay = delay;
        results.push_back(f);
        bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }
    bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));

    std::printf("%-11s %8s %7s %11s %12s %9s %7s %14s\n", "engine", "delay ms", "events",
                "recorded ms", "stored in ms", "events/s", "rows", "longest pause");
    for (const Figures &f : results) {
        const QByteArray storedIn = f.storedMs >= 0
                                        ? QByteArray::number(f.storedMs)
                                        : "> " + QByteArray::number(qlonglong(limitSeconds) * 1000);
        const double rate = f.storedMs > 0 ? 1000.0 * f.events / double(f.storedMs)
                                           : f.storedEvents / double(limitSeconds);
        std::printf("%-11s %8d %7d %11lld %12s %9.0f %7d %11lld ms%s\n", f.engine.constData(),
                    f.delay, f.events, static_cast<long long>(f.recordedMs), storedIn.constData(),
                    rate, f.rows, static_cast<long long>(f.longestPauseMs),
                    f.storedMs >= 0
                        ? ""
                        : qPrintable(QStringLiteral("  (%1 stored by then)").arg(f.storedEvents)));
    }
    return 0;
}
