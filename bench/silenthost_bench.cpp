// The hall while its PostgreSQL host stops answering: the main loop runs 30 keypads on the
// emulated bus, their replies paced at 9600 baud, and a ticket is recorded every 100 ms,
// over a connection through a local proxy (tests/support/silentproxy.h) in front of the
// test server. For 15 s the proxy resets the hall's connection and then accepts every new
// one and never answers (a host gone silent); then it forwards again. Prints, for the
// time before, during and after the outage, the frames a second and the longest gap
// between two frames on the bus (target: at most 100 ms; with the connection opened again
// on the hall's thread at every write it was 5 s and more), how long after the host
// answered again the waiting work was written, and the tickets recorded and stored.
// With --vanish (as root in a network namespace of its own, where the loopback device is
// the benchmark's alone: unshare -n sh -c 'ip link set lo up; bench_silent_host --vanish')
// it then drops every packet on the loopback device for 15 s (tc qdisc blackhole): the
// host vanishes in the middle of the hall's work, with no reset; the TCP time-outs of the
// connection bound the one wait that catches it. The proxy reaches the server through its
// socket folder, outside the namespace.
// Needs the test server: eval "$(scripts/pg-test-server.sh start)"; run by hand:
// bench_silent_host [--vanish].
#include "bench/benchdb.h"
#include "bench/benchsupport.h"
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/db/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "mainapp/mainloop.h"
#include "tests/support/busemulator.h"
#include "tests/support/silentproxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using hall::test::BusEmulator;
using hall::test::SilentProxy;
using namespace std::chrono_literals;

namespace {

constexpr int kUnits = 30;
constexpr char kPassword[] = "bench";

struct Hall
{
    explicit Hall(const hall::SqlLogin &login) : db(dir.path(), hall::DefaultClock())
    {
        hall::SetLogWriter(&log);
        hall::SqlLogin open = login;
        opened = db.OpenDatabase(open, nullptr) &&
                 db.Pending().UseJournal(
                     QDir(dir.path()).filePath(QLatin1String(hall::kPendingJournalName)));
        db.SetConnectionBackHook([this] { hall::FlushTicketRecords(engine); });
        hall::bench::AddKeypadHall(*tables, run, emulator, kUnits);
        emulator.SetPacing(9600);
        opened = opened && port.OpenPort({emulator.DevicePath(), "9600"});
    }
    ~Hall()
    {
        db.SetConnectionBackHook({});
        hall::SetLogWriter(nullptr);
    }

    QTemporaryDir dir;
    hall::LogWriter log{dir.path(), hall::DefaultClock()};
    hall::Database db;
    BusEmulator emulator;
    hall::BusPort port;
    hall::Bus bus{port};
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::SystemOptions options;
    hall::QueueEngine engine{*tables, run, options, bus, db, db.clock(), nullptr, {}};
    bool opened = false;
};

// The rows of rData in `name`, read on a connection of the server's own socket.
int StoredTickets(const QString &name)
{
    const QString connection = QStringLiteral("hall-bench-count");
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(qEnvironmentVariable("HALL_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("HALL_TEST_PG_PORT"));
        db.setUserName(qEnvironmentVariable("HALL_TEST_PG_USER"));
        db.setDatabaseName(name);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral(R"(SELECT COUNT(*) FROM "rData")")) &&
            query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(connection);
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::HasPgServer()) {
        std::fprintf(stderr,
                     "needs the test server: eval \"$(scripts/pg-test-server.sh start)\"\n");
        return 1;
    }
    const QString name =
        QStringLiteral("hall_silent_bench_%1").arg(QCoreApplication::applicationPid());
    bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
    bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(name));
    if (!bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(name)) ||
        !bench::PgAdmin(QStringLiteral(R"(CREATE ROLE "%1" LOGIN SUPERUSER PASSWORD '%2')")
                            .arg(name, QLatin1String(kPassword)))) {
        std::fprintf(stderr, "the benchmark's database or role could not be made\n");
        return 1;
    }
    const int serverPort = qEnvironmentVariableIntValue("HALL_TEST_PG_PORT");
    const QString serverSocket = QDir(qEnvironmentVariable("HALL_TEST_PG_HOST"))
                                     .filePath(QStringLiteral(".s.PGSQL.%1").arg(serverPort));
    SilentProxy proxy(uint16_t(serverPort), serverSocket.toStdString());
    const bool vanish = QCoreApplication::arguments().contains(QStringLiteral("--vanish"));
    hall::SqlLogin login = bench::PgLogin(name);
    login.SqlServer = "127.0.0.1," + QByteArray::number(proxy.Port());
    login.SqlMode = 1;
    login.SqlUser = name.toUtf8();
    login.SqlPassword = kPassword;
    int result = 1;
    {
        auto hallPtr = std::make_unique<Hall>(login);
        Hall &hall = *hallPtr;
        if (!hall.opened) {
            std::fprintf(stderr, "the database or the port did not open\n");
        } else {
            hall::MainLoop loop(hall.engine, {nullptr, nullptr, &hall.port, {}, {}});
            loop.Start();
            // The gap between two frames the units heard, on this thread's monotonic clock.
            QElapsedTimer clock;
            clock.start();
            qint64 lastFrame = -1;
            qint64 longestGap = 0;
            QObject::connect(&hall.emulator, &BusEmulator::FrameHandled, [&] {
                const qint64 now = clock.elapsed();
                if (lastFrame >= 0)
                    longestGap = std::max(longestGap, now - lastFrame);
                lastFrame = now;
            });
            int16_t issued = 0;
            QTimer tickets;
            QObject::connect(&tickets, &QTimer::timeout, [&] {
                ++issued;
                hall::RecordAddTicket(hall.engine, issued, 1, 0, 0, ";01", 0, false, -1);
            });
            // Runs the hall for `span` (or until `done`); the longest gap and the frames.
            const auto phase = [&](const char *what, std::chrono::milliseconds span,
                                   const std::function<bool()> &done = {}) {
                const qsizetype framesBefore = hall.emulator.Frames().size();
                longestGap = 0;
                lastFrame = clock.elapsed();
                QElapsedTimer elapsed;
                elapsed.start();
                QEventLoop events;
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, [&] {
                    if (elapsed.elapsed() >= span.count() || (done && done()))
                        events.quit();
                });
                check.start(5);
                events.exec();
                longestGap = std::max(longestGap, clock.elapsed() - lastFrame);
                const double seconds = double(elapsed.elapsed()) / 1000;
                std::printf("%-28s %6.1f s, %6.1f frames a second, longest bus gap %lld ms\n", what,
                            seconds, double(hall.emulator.Frames().size() - framesBefore) / seconds,
                            static_cast<long long>(longestGap));
                return elapsed.elapsed();
            };
            phase("settling", 2s);
            tickets.start(100);
            phase("server answering", 5s);
            proxy.SetMode(SilentProxy::Mode::Cut);
            phase("host silent", 15s);
            const int waiting = hall.db.Pending().Count();
            proxy.SetMode(SilentProxy::Mode::Forward);
            const qint64 back = phase("host answering again", 20s, [&] {
                return !hall.db.WaitingForServer() && !hall.db.Pending().Waiting();
            });
            std::printf("waiting work (%d records) written %lld ms after the host answered\n",
                        waiting, static_cast<long long>(back));
            phase("after the outage", 5s);
            if (vanish) {
                const auto netem = [](const QStringList &arguments) {
                    return QProcess::execute(QStringLiteral("tc"), arguments) == 0;
                };
                if (!netem({QStringLiteral("qdisc"), QStringLiteral("add"), QStringLiteral("dev"),
                            QStringLiteral("lo"), QStringLiteral("root"),
                            QStringLiteral("blackhole")})) {
                    std::fprintf(stderr,
                                 "tc blackhole did not take: run as root under unshare -n\n");
                } else {
                    phase("host vanished (no reset)", 15s);
                    netem({QStringLiteral("qdisc"), QStringLiteral("del"), QStringLiteral("dev"),
                           QStringLiteral("lo"), QStringLiteral("root")});
                    const qint64 again = phase("host back", 20s, [&] {
                        return !hall.db.WaitingForServer() && !hall.db.Pending().Waiting();
                    });
                    std::printf("waiting work written %lld ms after the host came back\n",
                                static_cast<long long>(again));
                    phase("after the second outage", 5s);
                }
            }
            tickets.stop();
            loop.Stop();
            const int stored = StoredTickets(name);
            std::printf("tickets recorded: %d; stored: %d; waiting: %d\n", issued, stored,
                        hall.db.Pending().Count());
            result = stored == issued ? 0 : 1;
            QFile logFile(hall.log.LogFilePath());
            if (logFile.open(QIODevice::ReadOnly))
                for (const QByteArray &line : logFile.readAll().split('\n'))
                    if (line.contains("Database"))
                        std::printf("log: %s\n", line.trimmed().constData());
        }
        hall.db.CloseDatabase();
    }
    bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(name));
    return result;
}
