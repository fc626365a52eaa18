// A start of the main program against a database far away: the tests' proxy (silentproxy.h)
// holds every answer of the PostgreSQL server for 150 ms (--delay), and the start's database
// steps run as the start routine runs them (MainProgram: the open, the journal's work, the
// archive's deletion, the renew check, earlier days, LoadHall, each counter's current
// ticket as the units' initialisation restores it). Two starts on the seeded hall:
//   empty   the journal is empty (a start after a clean stop);
//   replay  the journal holds 2,000 records of 500 tickets (a row, a call, a finish and the
//           counter's LastInfo each), of which the database stored the first 1,978 before
//           the program was killed (the journal as the writer left it, not yet emptied).
// Prints each step's time and round trips through the proxy, and the start's whole; then the
// hall runs a minute against it, a ticket every 250 ms (a row, a call, a finish and a LastInfo),
// and the journal's largest size meanwhile is printed beside the work that waited.
//   eval "$(scripts/pg-test-server.sh start)"; bench_far_start [--delay MS]
//   scripts/pg-test-server.sh stop
// Goals at 150 ms a round trip: the replay's journal step under 3 s; the empty start under 5 s;
// the journal's size bounded by what waits (a few hundred records, not the minute's).
#include "bench/benchdb.h"
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/db/dbwork.h"
#include "engine/journal/pendingwork.h"
#include "engine/journal/ticketstore.h"
#include "engine/qman/engine.h"
#include "engine/qman/qmaninit.h"
#include "engine/qman/renew.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/inifile.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "tests/engine/db/seededhall.h"
#include "tests/support/silentproxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr char kPassword[] = "bench";
constexpr int kTickets = 500;
constexpr int kRecords = kTickets * 4;
constexpr int kStored = 1978;

struct Step
{
    const char *name;
    qint64 ms = 0;
    int trips = 0;
};

// The journal of `kTickets` tickets of the seeded hall's counters 1 and 2, one work.
std::vector<hall::TicketEvent> JournalEvents()
{
    using Kind = hall::TicketEvent::Kind;
    std::vector<hall::TicketEvent> events;
    const QDateTime start = hall::DefaultClock().Now().addSecs(-600);
    const int64_t key = 0x5eed0001;
    int32_t seq = 0;
    for (int i = 0; i < kTickets; ++i) {
        hall::TicketEvent e;
        e.when = start.addMSecs(i * 100);
        e.ticket = -(i + 1);
        e.workKey = key;
        e.kind = Kind::AddTicket;
        e.ticketNo = int16_t(i + 1);
        e.serviceId = 1;
        e.text = ";01";
        e.workSeq = ++seq;
        events.push_back(e);
        hall::TicketEvent call = e;
        call.kind = Kind::Announced;
        call.text.clear();
        call.counterId = i % 2 + 1;
        call.workSeq = ++seq;
        events.push_back(call);
        hall::TicketEvent finish = call;
        finish.kind = Kind::Finish;
        finish.workSeq = ++seq;
        events.push_back(finish);
        hall::TicketEvent last = call;
        last.kind = Kind::CounterTicket;
        last.display = call.counterId;
        last.workSeq = ++seq;
        events.push_back(last);
    }
    return events;
}

// The start's database steps on `login`, the proxy counting; the steps' figures.
std::vector<Step> RunStart(const QString &folder, hall::SqlLogin login,
                           const hall::test::SilentProxy *proxy)
{
    std::vector<Step> steps;
    QElapsedTimer took;
    int trips = proxy ? proxy->RoundTrips() : 0;
    const auto done = [&](const char *name) {
        const int now = proxy ? proxy->RoundTrips() : 0;
        steps.push_back({name, took.restart(), now - trips});
        trips = now;
    };
    took.start();
    hall::Database db(folder, hall::DefaultClock());
    hall::IniFile corsys(QDir(folder).filePath(QStringLiteral("Corsys.ini")));
    if (!db.OpenDatabase(login, nullptr)) {
        std::fprintf(stderr, "the database did not open\n");
        return {};
    }
    done("open");
    db.Pending().UseJournal(QDir(folder).filePath(QLatin1String(hall::kPendingJournalName)),
                            db.PendingSpillFiles(), hall::PendingWork::Writer::Later);
    done("journal");
    hall::BusPort port; // never opened
    hall::Bus bus{port};
    hall::SystemOptions options;
    auto tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::QueueEngine e{*tables, run, options, bus, db, hall::DefaultClock(), nullptr, {}};
    hall::AutoDeleteArchive(e);
    hall::CheckRenew(e, corsys, true, {});
    hall::ArchiveEarlierDays(e);
    done("renew");
    int16_t next = 0;
    QByteArray why;
    if (hall::LoadHall(e, next, why) != hall::HallLoad::Loaded)
        std::fprintf(stderr, "the hall was not loaded: %s\n", why.constData());
    done("hall");
    // As the units' initialisation does (InitQObjects).
    std::map<int32_t, QByteArray> lastInfos;
    const bool lastInfosRead = hall::ReadLastInfos(e, lastInfos);
    for (int16_t q = 0; q < tables->QObjectCount; ++q) {
        const hall::DeviceType type = tables->QObjects[q].d_Type;
        if (type == hall::DeviceType::BusCounter || type == hall::DeviceType::NetCounter)
            tables->QObjects[q].CurTicket = hall::RestoreCounterTicket(
                e, tables->QObjects[q].d_id, lastInfosRead ? &lastInfos : nullptr);
    }
    done("counters");
    db.Pending().StopWriter();
    db.CloseDatabase();
    return steps;
}

void Print(const char *name, const std::vector<Step> &steps)
{
    qint64 ms = 0;
    int trips = 0;
    std::printf("%-8s", name);
    for (const Step &s : steps) {
        std::printf("  %s %lld ms/%d", s.name, static_cast<long long>(s.ms), s.trips);
        ms += s.ms;
        trips += s.trips;
    }
    std::printf("  | start %lld ms, %d round trips\n", static_cast<long long>(ms), trips);
}

// The hall running against the far database: a ticket (its row, call, finish and LastInfo) every
// `everyMs` for `seconds`, stored by the writer; the journal's largest size meanwhile, in
// records and bytes, and the events still waiting then.
void RunPace(const QString &folder, hall::SqlLogin login, int everyMs, int seconds)
{
    QTemporaryDir own(folder + QStringLiteral("/pace-XXXXXX"));
    hall::Database db(own.path(), hall::DefaultClock());
    if (!db.OpenDatabase(login, nullptr)) {
        std::fprintf(stderr, "the database did not open\n");
        return;
    }
    const QString path = QDir(own.path()).filePath(QLatin1String(hall::kPendingJournalName));
    hall::PendingWork &pending = db.Pending();
    pending.UseJournal(path);
    std::vector<hall::TicketEvent> events = JournalEvents();
    size_t next = 0;
    qsizetype mostRecords = 0;
    qint64 mostBytes = 0;
    int mostWaiting = 0;
    QElapsedTimer took;
    took.start();
    QEventLoop loop;
    QTimer ticket;
    QObject::connect(&ticket, &QTimer::timeout, [&] {
        std::vector<std::pair<int32_t, int32_t>> written;
        pending.Begin();
        for (int k = 0; k < 4 && next < events.size(); ++k) {
            hall::TicketEvent e = events[next++];
            e.workKey = 0; // given by the pending work, as the engine's events are
            e.workSeq = 0;
            e.ticket = e.ticket < 0 ? -(int32_t(next + 3) / 4) - 1000 : e.ticket;
            e.when = QDateTime::currentDateTime();
            pending.Add(e);
        }
        pending.End(written);
        mostRecords =
            std::max<qsizetype>(mostRecords, qsizetype(hall::WorkJournal(path).Load().size()));
        mostBytes = std::max<qint64>(mostBytes, QFileInfo(path).size());
        mostWaiting = std::max(mostWaiting, pending.Count());
        if (took.elapsed() >= seconds * 1000LL || next >= events.size())
            loop.quit();
    });
    ticket.start(everyMs);
    loop.exec();
    std::printf(
        "pace     a ticket every %d ms for %lld s: %zu events kept; the journal at most %lld "
        "records (%lld bytes), at most %d events waiting\n",
        everyMs, static_cast<long long>(took.elapsed() / 1000), next,
        static_cast<long long>(mostRecords), static_cast<long long>(mostBytes), mostWaiting);
    pending.StopWriter();
    db.CloseDatabase();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int delay = 150;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--delay") && i + 1 < arguments.size()) {
            delay = arguments.at(++i).toInt();
        } else {
            std::fprintf(stderr, "usage: bench_far_start [--delay MS]\n");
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
        QStringLiteral("hall_far_start_%1").arg(QCoreApplication::applicationPid());
    bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
    if (!bench::PgAdmin(QStringLiteral(R"(CREATE ROLE "%1" LOGIN SUPERUSER PASSWORD '%2')")
                            .arg(role, QLatin1String(kPassword))) ||
        !bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(role))) {
        std::fprintf(stderr, "the benchmark's role or database could not be made\n");
        return 1;
    }
    const int serverPort = qEnvironmentVariableIntValue("HALL_TEST_PG_PORT");
    const std::string socketPath = QDir(qEnvironmentVariable("HALL_TEST_PG_HOST"))
                                       .filePath(QStringLiteral(".s.PGSQL.%1").arg(serverPort))
                                       .toStdString();
    QTemporaryDir dir;
    hall::LogWriter log(dir.path(), hall::DefaultClock());
    hall::SetLogWriter(&log);
    hall::test::SilentProxy proxy(0, socketPath);
    hall::SqlLogin login = bench::PgLogin(role);
    login.SqlServer = "127.0.0.1," + QByteArray::number(proxy.Port());
    login.SqlMode = 1;
    login.SqlUser = role.toUtf8();
    login.SqlPassword = kPassword;

    // The hall, and a first start near (the schema, the day's renew).
    {
        hall::Database db(dir.path(), hall::DefaultClock());
        bool filled = db.OpenDatabase(login, nullptr);
        if (filled) {
            hall::DbWork work(db, "FillHall");
            hall::test::SeedHall([&work](const QString &sql, const QVariantList &values) {
                work.Exec(sql, values);
            });
            filled = work.Commit();
        }
        db.CloseDatabase();
        if (!filled || RunStart(dir.path(), login, nullptr).empty()) {
            std::fprintf(stderr, "the hall could not be made\n");
            return 1;
        }
    }
    proxy.SetDelay(std::chrono::milliseconds(delay));
    Print("empty", RunStart(dir.path(), login, &proxy));

    // The journal the killed program left: every record, the first kStored of them stored.
    {
        proxy.SetDelay(std::chrono::milliseconds(0));
        const std::vector<hall::TicketEvent> events = JournalEvents();
        hall::Database db(dir.path(), hall::DefaultClock());
        std::unordered_map<int32_t, int32_t> ids;
        hall::StoreOutcome outcome;
        const std::vector<hall::TicketEvent> stored(events.begin(), events.begin() + kStored);
        hall::WorkJournal journal(
            QDir(dir.path()).filePath(QLatin1String(hall::kPendingJournalName)));
        QByteArray error;
        if (!db.OpenDatabase(login, nullptr) ||
            !hall::StoreTicketEvents(db, stored, 0, {}, ids, outcome) ||
            !journal.Append(events, error)) {
            std::fprintf(stderr, "the journal could not be made: %s\n", error.constData());
            return 1;
        }
        db.CloseDatabase();
    }
    proxy.SetDelay(std::chrono::milliseconds(delay));
    Print("replay", RunStart(dir.path(), login, &proxy));
    RunPace(dir.path(), login, 250, 60);
    std::printf("(%d ms a round trip; replay: %d records, %d of them stored)\n", delay, kRecords,
                kStored);
    hall::SetLogWriter(nullptr);
    bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(role));
    bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
    return 0;
}
