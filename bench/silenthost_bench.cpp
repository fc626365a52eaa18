// The hall while its database stops taking writes: the main loop runs 30 keypads on the
// emulated bus, their replies paced at 9600 baud, and a ticket is recorded every 100 ms (the
// journal's append and sync on the hall's thread, the writer's thread storing); four kiosks
// on the client server ask for their layout ("T") every 2 s each, one every 500 ms. Each episode
// runs a fresh hall on a fresh database: 5 s before, 15 s during, then after until the work
// that waited is stored (10 s at least). Episodes (--episodes, default a,b,c,d):
//   a  the PostgreSQL peer silent on the open connection, no reset (a proxy in front of the
//      server, tests/support/silentproxy.h, in its silent mode);
//   b  the server's processes stopped (SIGSTOP of the postmaster and its children), the hall
//      on the local socket; a shell started first continues them should this program end
//      without doing so;
//   c  another session holding LOCK TABLE "rData" IN SHARE MODE in an open transaction;
//   d  SQLite, another connection holding the write lock (BEGIN IMMEDIATE);
//   cut  the proxy resets the open connection, then is silent;
//   vanish  (also --vanish) every packet on the loopback device dropped (tc qdisc blackhole),
//      no reset: as root in a network namespace of its own, where the loopback device is the
//      benchmark's alone: unshare -n sh -c 'ip link set lo up; bench_silent_host --vanish'
//      (the proxy reaches the server through its socket folder, outside the namespace).
// Prints per phase the frames a second, the longest gap between two frames on the bus and
// the longest a kiosk waited for its layout;
// the tickets recorded and the rows stored (each ticket once?); how long after the database
// took writes again the work that waited was stored; the time each ticket's record took on
// the hall's thread. --journal-dir DIR puts the journal in DIR (default: the hall's temporary
// data folder), whose write+fdatasync time is measured first: run it once on tmpfs
// (/dev/shm) and once on the disk (/var/tmp). Exit code 1 when a ticket was lost or stored
// twice. Episode b stops the server it is given: give it one of its own,
//   eval "$(scripts/pg-test-server.sh start)"; bench_silent_host [--episodes a,b,c,d]
//   [--journal-dir DIR] [--vanish]; scripts/pg-test-server.sh stop
#include "bench/benchdb.h"
#include "bench/benchsupport.h"
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/db/halllookups.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/qman/ticketrecords.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/linkmessages.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/univni.h"
#include "mainapp/clientserver.h"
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
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using hall::test::BusEmulator;
using hall::test::SilentProxy;
using namespace std::chrono_literals;

namespace {

constexpr int kUnits = 30;
constexpr char kPassword[] = "bench";
constexpr auto kTicketEvery = 100ms;
constexpr auto kSettle = 2s;
constexpr auto kBefore = 5s;
constexpr auto kDuring = 15s;
constexpr auto kAfter = 10s;        // at least, and until the work that waited is stored
constexpr auto kAfterLongest = 40s; // then it counts as not stored
constexpr auto kDrain = 10s;        // for the last tickets' rows before the count
constexpr int kKiosks = 4;
constexpr auto kLayoutAskEvery = 500ms; // of one of the kiosks in turn
constexpr int16_t kFirstKioskNumber = 0x23;

// Runs the event loop until `done` holds or `span` passed; the milliseconds it ran.
qint64 RunFor(std::chrono::milliseconds span, const std::function<bool()> &done = {})
{
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop events;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (elapsed.elapsed() >= span.count() || (done && done()))
            events.quit();
    });
    check.start(5);
    if (!done || !done())
        events.exec();
    return elapsed.elapsed();
}

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

// A connection of the benchmark's own to the test server's database `name`, on its socket.
void SetUpPgConnection(QSqlDatabase &db, const QString &name)
{
    db.setHostName(Env("HALL_TEST_PG_HOST"));
    db.setPort(Env("HALL_TEST_PG_PORT").toInt());
    db.setUserName(Env("HALL_TEST_PG_USER"));
    db.setDatabaseName(name);
}

// The hall's engine and bus over `login`, its journal in `journalFolder` (empty: its data
// folder).
struct Hall
{
    Hall(const hall::SqlLogin &login, const QString &journalFolder)
        : db(dir.path(), hall::DefaultClock())
    {
        hall::SetLogWriter(&log);
        hall::SqlLogin open = login;
        QString folder = dir.path();
        if (!journalFolder.isEmpty()) {
            journalDir = std::make_unique<QTemporaryDir>(
                QDir(journalFolder).filePath(QStringLiteral("hall-journal-XXXXXX")));
            folder = journalDir->path();
        }
        journal = QDir(folder).filePath(QLatin1String(hall::kPendingJournalName));
        opened = (!journalDir || journalDir->isValid()) && db.OpenDatabase(open, nullptr) &&
                 db.Pending().UseJournal(journal);
        db.SetConnectionBackHook([this] { hall::FlushTicketRecords(engine); });
        hall::bench::AddKeypadHall(*tables, run, emulator, kUnits);
        for (int16_t k = 0; k < kKiosks; ++k) {
            hall::QObject &kiosk = tables->QObjects[kUnits + k];
            kiosk.d_id = kUnits + k + 1;
            kiosk.d_Number = int16_t(kFirstKioskNumber + k);
            kiosk.d_Type = hall::DeviceType::NetPrinter;
            kiosk.SvcCount = 1;
            kiosk.SvcList[0] = 0;
        }
        tables->QObjectCount = kUnits + kKiosks;
        emulator.SetPacing(9600);
        // The start reads the kiosks' layouts with the tables.
        opened = opened && hall::LoadHallLookups(db, engine.lookups) &&
                 port.OpenPort({emulator.DevicePath(), "9600"}) && clients.NetInit();
    }
    ~Hall()
    {
        db.SetConnectionBackHook({});
        db.CloseDatabase();
        hall::SetLogWriter(nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<QTemporaryDir> journalDir; // in --journal-dir
    QString journal;
    hall::LogWriter log{dir.path(), hall::DefaultClock()};
    hall::Database db;
    BusEmulator emulator;
    hall::BusPort port;
    hall::Bus bus{port};
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::SystemOptions options;
    hall::QueueEngine engine{*tables, run, options, bus, db, db.clock(), nullptr, {}};
    hall::UniVniTable uni;
    hall::ClientServer clients{engine, uni, hall::PeerAllowList{}, 0};
    bool opened = false;
};

// Kiosks on the hall's client server, asking in turn for their layout ("T") and timing the
// answer ("t"); a kiosk asks again only once answered.
class Kiosks
{
public:
    explicit Kiosks(uint16_t port)
    {
        for (int k = 0; k < kKiosks; ++k) {
            auto &peer = m_peers.emplace_back(std::make_unique<Peer>());
            QObject::connect(&peer->socket, &QTcpSocket::readyRead, [this, p = peer.get()] {
                for (const QByteArray &message :
                     hall::SplitLinkMessages(p->pending, p->socket.readAll())) {
                    if (message.startsWith('t') && p->asked.isValid()) {
                        m_longest = std::max(m_longest, p->asked.elapsed());
                        p->asked.invalidate();
                    }
                }
            });
            peer->socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            peer->socket.write("A" + QByteArray::number(kFirstKioskNumber + k, 16) + "Kiosk||");
        }
        QObject::connect(&m_ask, &QTimer::timeout, [this] {
            Peer &p = *m_peers[m_next++ % m_peers.size()];
            if (p.asked.isValid())
                return;
            p.asked.start();
            p.socket.write("T||");
        });
        m_ask.start(kLayoutAskEvery);
    }
    // The longest wait for an answer since the last call, those still waiting included.
    qint64 TakeLongest()
    {
        qint64 longest = std::exchange(m_longest, 0);
        for (const auto &p : m_peers)
            if (p->asked.isValid())
                longest = std::max(longest, p->asked.elapsed());
        return longest;
    }

private:
    struct Peer
    {
        QTcpSocket socket;
        QByteArray pending;
        QElapsedTimer asked; // invalid: not waiting
    };
    std::vector<std::unique_ptr<Peer>> m_peers;
    QTimer m_ask;
    size_t m_next = 0;
    qint64 m_longest = 0;
};

// How the database stops taking writes for an episode, and takes them again.
class Outage
{
public:
    virtual ~Outage() = default;
    // False when the outage could not be made (said on stderr).
    virtual bool Begin() = 0;
    // Returns once the database takes writes again.
    virtual void End() = 0;
};

class ProxyOutage final : public Outage
{
public:
    ProxyOutage(SilentProxy &proxy, SilentProxy::Mode mode) : m_proxy(proxy), m_mode(mode) {}
    bool Begin() override
    {
        m_proxy.SetMode(m_mode);
        return true;
    }
    void End() override { m_proxy.SetMode(SilentProxy::Mode::Forward); }

private:
    SilentProxy &m_proxy;
    SilentProxy::Mode m_mode;
};

// Every packet on the loopback device dropped (needs root in a network namespace).
class VanishOutage final : public Outage
{
public:
    bool Begin() override
    {
        m_on = Tc(QStringLiteral("add"));
        if (!m_on)
            std::fprintf(stderr, "tc blackhole did not take: run as root under unshare -n\n");
        return m_on;
    }
    void End() override
    {
        if (std::exchange(m_on, false))
            Tc(QStringLiteral("del"));
    }
    ~VanishOutage() override { End(); }

private:
    static bool Tc(const QString &verb)
    {
        QStringList arguments{QStringLiteral("qdisc"), verb, QStringLiteral("dev"),
                              QStringLiteral("lo"), QStringLiteral("root")};
        if (verb == QLatin1String("add"))
            arguments << QStringLiteral("blackhole");
        return QProcess::execute(QStringLiteral("tc"), arguments) == 0;
    }
    bool m_on = false;
};

// The test server's postmaster (from its data folder's postmaster.pid) and its children
// stopped. Before anything is stopped a shell is started that continues them all once its
// input ends: at End, or when this process ends in any way (a crash, a signal), so a stopped
// server is never left behind. The shell ignores the terminal's signals.
class StoppedServer final : public Outage
{
public:
    StoppedServer()
    {
        QFile pidFile(
            QDir(Env("HALL_TEST_PG_DIR")).filePath(QStringLiteral("data/postmaster.pid")));
        if (!pidFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no postmaster.pid under HALL_TEST_PG_DIR\n");
            return;
        }
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        QFile comm(QStringLiteral("/proc/%1/comm").arg(postmaster));
        if (postmaster <= 1 || !comm.open(QIODevice::ReadOnly) ||
            !comm.readAll().startsWith("postgres")) {
            std::fprintf(stderr, "postmaster.pid names no running server\n");
            return;
        }
        const QByteArray pm = QByteArray::number(postmaster);
        m_guard.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QString::fromLatin1("trap '' INT TERM HUP QUIT; read _; kill -CONT " + pm +
                                           " $(pgrep -P " + pm + ") 2>/dev/null")});
        if (m_guard.waitForStarted())
            m_postmaster = postmaster;
        else
            std::fprintf(stderr, "the shell that would continue the server did not start\n");
    }
    bool Begin() override
    {
        if (m_postmaster == 0)
            return false;
        // The postmaster first, so it forks no child the list would miss.
        Stop(m_postmaster);
        for (pid_t child : Children(m_postmaster))
            Stop(child);
        return true;
    }
    // The shell is let go here and waited for at the destructor, so the hall's thread does
    // not wait for its pgrep.
    void End() override
    {
        for (pid_t pid : std::exchange(m_stopped, {}))
            ::kill(pid, SIGCONT);
        if (m_guard.state() != QProcess::NotRunning)
            m_guard.closeWriteChannel();
    }
    ~StoppedServer() override
    {
        End();
        m_guard.waitForFinished(5000);
    }

private:
    void Stop(pid_t pid)
    {
        if (::kill(pid, SIGSTOP) == 0)
            m_stopped.push_back(pid);
    }
    static std::vector<pid_t> Children(pid_t parent)
    {
        std::vector<pid_t> children;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool number = false;
            const int pid = entry.toInt(&number);
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!number || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (comm) state ppid ...": the name may hold spaces, the last ')' ends it.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toInt() == parent)
                children.push_back(pid_t(pid));
        }
        return children;
    }

    pid_t m_postmaster = 0; // 0: no server, or no shell to continue it
    std::vector<pid_t> m_stopped;
    QProcess m_guard;
};

// Another session that takes a lock on the hall's database on a thread of its own (the
// request may wait for the writer's short transaction) and holds it in an open
// transaction until End.
class LockHolder final : public Outage
{
public:
    LockHolder(std::function<void(QSqlDatabase &)> setUp, QString driver, QStringList take)
        : m_setUp(std::move(setUp)), m_driver(std::move(driver)), m_take(std::move(take))
    {
    }
    bool Begin() override
    {
        m_thread = std::thread([this] { Hold(); });
        RunFor(5s, [this] { return m_state.load() != State::Taking; });
        if (m_state.load() != State::Held) {
            std::fprintf(stderr, "the other session did not get its lock: %s\n",
                         m_error.constData());
            return false;
        }
        return true;
    }
    void End() override
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
        RunFor(10s, [this] { return m_state.load() == State::Done; });
        m_thread.join();
    }
    ~LockHolder() override { End(); }

private:
    enum class State { Taking, Held, Done };
    void Hold()
    {
        const QString name = QStringLiteral("hall-bench-lock");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, name);
            m_setUp(db);
            bool held = db.open();
            QSqlQuery query(db);
            for (const QString &sql : m_take)
                held = held && query.exec(sql);
            if (!held)
                m_error =
                    (db.lastError().text() + QLatin1Char(' ') + query.lastError().text()).toUtf8();
            m_state = held ? State::Held : State::Done;
            if (held) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_released.wait(lock, [this] { return m_release; });
                query.exec(QStringLiteral("COMMIT"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        m_state = State::Done;
    }

    std::function<void(QSqlDatabase &)> m_setUp;
    QString m_driver;
    QStringList m_take;
    std::thread m_thread;
    std::atomic<State> m_state{State::Taking};
    QByteArray m_error;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

struct Phase
{
    double seconds = 0;
    double framesPerSecond = 0;
    qint64 longestGap = 0;    // ms
    qint64 longestLayout = 0; // ms a kiosk waited for its "t"
};

struct Figures
{
    QByteArray key;
    Phase before, during, after;
    int recorded = 0;
    int rows = -1;     // rData rows after the episode
    int distinct = -1; // ticket numbers among them
    int waitingAtEnd = 0;
    int waitedAtRelease = 0; // events
    qint64 storedAfter = -1; // ms after the database took writes again; -1: not stored
    double recordMeanUs = 0;
    qint64 recordLongestUs = 0;
    bool ran = false;
    bool Lost() const { return rows < 0 || distinct < recorded; }
    bool Twice() const { return rows > distinct; }
};

// rData's rows and distinct ticket numbers on `db`; -1 when they could not be read.
void CountRows(QSqlDatabase db, Figures &figures)
{
    QSqlQuery query(db);
    if (db.open() &&
        query.exec(QStringLiteral(R"(SELECT COUNT(*), COUNT(DISTINCT "TicketNo") FROM "rData")")) &&
        query.next()) {
        figures.rows = query.value(0).toInt();
        figures.distinct = query.value(1).toInt();
    }
}

struct EpisodeKind
{
    const char *key;
    const char *what;
};

constexpr EpisodeKind kEpisodes[] = {
    {"a", "(a) peer silent on the open connection, no reset"},
    {"b", "(b) server's processes stopped (local socket)"},
    {"c", "(c) another session holds SHARE lock on rData"},
    {"d", "(d) SQLite: another connection holds the write lock"},
    {"cut", "(cut) proxy resets the connection, then silent"},
    {"vanish", "(vanish) loopback drops every packet"},
};

// Runs one episode on a fresh hall; `makeOutage` is called once the hall is up.
Figures RunEpisode(const EpisodeKind &kind, const hall::SqlLogin &login, const QString &journalDir,
                   const std::function<std::unique_ptr<Outage>(Hall &)> &makeOutage,
                   const std::function<void(Figures &, Hall &)> &count)
{
    Figures figures;
    figures.key = kind.key;
    std::printf("\n== %s\n", kind.what);
    auto hallPtr = std::make_unique<Hall>(login, journalDir);
    Hall &hall = *hallPtr;
    if (!hall.opened) {
        std::fprintf(stderr, "the database, the journal or the port did not open\n");
        return figures;
    }
    std::printf("journal %s\n", qPrintable(hall.journal));
    hall::MainLoop loop(hall.engine, {nullptr, &hall.clients, &hall.port, {}, {}});
    loop.Start();
    hall::bench::BusGaps gaps(hall.emulator);
    Kiosks kiosks(hall.clients.ServerPort());
    // Each ticket's record on the hall's thread: the journal's append and sync.
    int16_t issued = 0;
    qint64 recordNs = 0;
    qint64 recordLongestNs = 0;
    QTimer tickets;
    QObject::connect(&tickets, &QTimer::timeout, [&] {
        ++issued;
        QElapsedTimer took;
        took.start();
        hall::RecordAddTicket(hall.engine, issued, 1, 0, 0, ";01", 0, false, -1);
        const qint64 ns = took.nsecsElapsed();
        recordNs += ns;
        recordLongestNs = std::max(recordLongestNs, ns);
    });
    // Runs the hall for `span` or until `done`, `first` (the outage's begin or end, which
    // may run the event loop itself) included: the frames a second and the longest gap.
    const auto phase = [&](const char *what, std::chrono::milliseconds span,
                           const std::function<bool()> &done = {},
                           const std::function<bool()> &first = {}) {
        const qsizetype framesBefore = hall.emulator.Frames().size();
        gaps.Start();
        kiosks.TakeLongest();
        Phase figure;
        QElapsedTimer elapsed;
        elapsed.start();
        if (first && !first())
            return figure;
        RunFor(std::chrono::milliseconds(std::max<qint64>(0, span.count() - elapsed.elapsed())),
               done);
        figure.longestGap = gaps.Longest();
        figure.longestLayout = kiosks.TakeLongest();
        figure.seconds = double(elapsed.elapsed()) / 1000;
        figure.framesPerSecond =
            double(hall.emulator.Frames().size() - framesBefore) / std::max(figure.seconds, 0.001);
        std::printf("  %-8s %5.1f s %6.1f frames/s  longest bus gap %5lld ms  longest layout "
                    "answer %5lld ms\n",
                    what, figure.seconds, figure.framesPerSecond,
                    static_cast<long long>(figure.longestGap),
                    static_cast<long long>(figure.longestLayout));
        return figure;
    };
    std::unique_ptr<Outage> outage = makeOutage(hall);
    phase("settling", kSettle);
    tickets.start(kTicketEvery);
    figures.before = phase("before", kBefore);
    bool began = false;
    figures.during =
        phase("during", kDuring, {}, [&] { return began = outage && outage->Begin(); });
    if (began) {
        // The work waiting at the end is the outage's; it is stored once the first waiting
        // event comes after its last (the work's numbers only grow).
        int32_t lastWaiting = 0;
        QElapsedTimer back;
        const auto end = [&] {
            const std::vector<hall::TicketEvent> &waiting = hall.db.Pending().Events();
            figures.waitedAtRelease = int(waiting.size());
            lastWaiting = waiting.empty() ? 0 : waiting.back().workSeq;
            // From the release on (a lock holder's End waits for its COMMIT).
            back.start();
            outage->End();
            return true;
        };
        const auto storedOrLate = [&] {
            const std::vector<hall::TicketEvent> &now = hall.db.Pending().Events();
            if (figures.storedAfter < 0 && (now.empty() || now.front().workSeq > lastWaiting))
                figures.storedAfter = back.elapsed();
            return figures.storedAfter >= 0 &&
                   back.elapsed() >= std::chrono::milliseconds(kAfter).count();
        };
        figures.after = phase("after", kAfterLongest, storedOrLate, end);
    }
    outage.reset();
    tickets.stop();
    RunFor(kDrain, [&] { return !hall.db.Pending().Waiting(); });
    loop.Stop();
    figures.recorded = issued;
    figures.waitingAtEnd = hall.db.Pending().Count();
    figures.recordMeanUs = issued > 0 ? double(recordNs) / issued / 1000 : 0;
    figures.recordLongestUs = recordLongestNs / 1000;
    count(figures, hall);
    figures.ran = began;
    std::printf("  tickets recorded %d, rows stored %d (distinct %d), still waiting %d\n",
                figures.recorded, figures.rows, figures.distinct, figures.waitingAtEnd);
    if (figures.storedAfter >= 0)
        std::printf("  the %d events that waited were stored %lld ms after the database took "
                    "writes again\n",
                    figures.waitedAtRelease, static_cast<long long>(figures.storedAfter));
    else if (began)
        std::printf("  the %d events that waited were not stored within %lld s\n",
                    figures.waitedAtRelease, static_cast<long long>(kAfterLongest.count()));
    std::printf("  a ticket's record on the hall's thread: mean %.0f us, longest %lld us\n",
                figures.recordMeanUs, static_cast<long long>(figures.recordLongestUs));
    QFile logFile(hall.log.LogFilePath());
    if (logFile.open(QIODevice::ReadOnly))
        for (const QByteArray &line : logFile.readAll().split('\n'))
            if ((line.contains("Database") || line.contains("journal")) &&
                !line.contains("schema brought"))
                std::printf("  log: %s\n", line.trimmed().constData());
    return figures;
}

// write+fdatasync of a small record in `folder`, 50 times: the mean and longest in ms.
void MeasureSync(const QString &folder, double &mean, double &longest)
{
    mean = longest = -1;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(
        QStringLiteral("hall-bench-sync-%1").arg(QCoreApplication::applicationPid())));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    constexpr int kTries = 50;
    const char record[64] = {};
    qint64 total = 0;
    qint64 most = 0;
    for (int i = 0; i < kTries; ++i) {
        QElapsedTimer took;
        took.start();
        if (::write(fd, record, sizeof record) != qint64(sizeof record) || ::fdatasync(fd) != 0)
            break;
        const qint64 ns = took.nsecsElapsed();
        total += ns;
        most = std::max(most, ns);
        if (i == kTries - 1) {
            mean = double(total) / kTries / 1e6;
            longest = double(most) / 1e6;
        }
    }
    ::close(fd);
    ::unlink(path.constData());
}

QByteArray FileSystemOf(const QString &folder)
{
    struct statfs info = {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return "?";
    return info.f_type == TMPFS_MAGIC ? "tmpfs" : "disk";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QStringList chosen = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                          QStringLiteral("d")};
    QString journalDir;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--episodes") && i + 1 < arguments.size())
            chosen = arguments.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arguments.at(i) == QLatin1String("--journal-dir") && i + 1 < arguments.size())
            journalDir = arguments.at(++i);
        else if (arguments.at(i) != QLatin1String("--vanish")) {
            std::fprintf(stderr, "usage: bench_silent_host [--episodes a,b,c,d,cut,vanish] "
                                 "[--journal-dir DIR] [--vanish]\n");
            return 2;
        }
    }
    if (arguments.contains(QStringLiteral("--vanish")) &&
        !chosen.contains(QStringLiteral("vanish")))
        chosen << QStringLiteral("vanish");
    const bool needsPg = std::any_of(chosen.cbegin(), chosen.cend(),
                                     [](const QString &key) { return key != QLatin1String("d"); });
    if (needsPg && !bench::HasPgServer()) {
        std::fprintf(
            stderr,
            "needs a test server of its own: eval \"$(scripts/pg-test-server.sh start)\"\n");
        return 1;
    }
    if (!journalDir.isEmpty() && !QDir(journalDir).exists()) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(journalDir));
        return 1;
    }
    const QString syncFolder = journalDir.isEmpty() ? QDir::tempPath() : journalDir;
    double syncMean = 0;
    double syncLongest = 0;
    MeasureSync(syncFolder, syncMean, syncLongest);
    std::printf("journal folder %s (%s): write+fdatasync of 64 bytes mean %.2f ms, longest "
                "%.2f ms (50 tries)\n",
                qPrintable(syncFolder), FileSystemOf(syncFolder).constData(), syncMean,
                syncLongest);
    std::fflush(stdout);

    const QString role =
        QStringLiteral("hall_silent_bench_%1").arg(QCoreApplication::applicationPid());
    const int serverPort = Env("HALL_TEST_PG_PORT").toInt();
    std::unique_ptr<SilentProxy> proxy;
    if (needsPg) {
        bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
        if (!bench::PgAdmin(QStringLiteral(R"(CREATE ROLE "%1" LOGIN SUPERUSER PASSWORD '%2')")
                                .arg(role, QLatin1String(kPassword)))) {
            std::fprintf(stderr, "the benchmark's role could not be made\n");
            return 1;
        }
        proxy = std::make_unique<SilentProxy>(
            uint16_t(serverPort), QDir(Env("HALL_TEST_PG_HOST"))
                                      .filePath(QStringLiteral(".s.PGSQL.%1").arg(serverPort))
                                      .toStdString());
    }

    std::vector<Figures> results;
    for (const QString &key : chosen) {
        const auto *kind =
            std::find_if(std::begin(kEpisodes), std::end(kEpisodes),
                         [&](const EpisodeKind &k) { return key == QLatin1String(k.key); });
        if (kind == std::end(kEpisodes)) {
            std::fprintf(stderr, "no episode %s\n", qPrintable(key));
            return 2;
        }
        const QString name = role + QLatin1Char('_') + key;
        const bool sqlite = key == QLatin1String("d");
        const bool viaProxy = !sqlite && key != QLatin1String("b") && key != QLatin1String("c");
        hall::SqlLogin login;
        if (!sqlite) {
            bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
            if (!bench::PgAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(name))) {
                std::fprintf(stderr, "the episode's database could not be made\n");
                return 1;
            }
            login = bench::PgLogin(name);
            if (viaProxy) {
                login.SqlServer = "127.0.0.1," + QByteArray::number(proxy->Port());
                login.SqlMode = 1;
                login.SqlUser = role.toUtf8();
                login.SqlPassword = kPassword;
            }
        }
        const auto pgSetUp = [name](QSqlDatabase &db) { SetUpPgConnection(db, name); };
        const auto makeOutage = [&](Hall &hall) -> std::unique_ptr<Outage> {
            if (key == QLatin1String("a"))
                return std::make_unique<ProxyOutage>(*proxy, SilentProxy::Mode::Silent);
            if (key == QLatin1String("cut"))
                return std::make_unique<ProxyOutage>(*proxy, SilentProxy::Mode::Cut);
            if (key == QLatin1String("vanish"))
                return std::make_unique<VanishOutage>();
            if (key == QLatin1String("b"))
                return std::make_unique<StoppedServer>();
            if (key == QLatin1String("c"))
                return std::make_unique<LockHolder>(
                    pgSetUp, QStringLiteral("QPSQL"),
                    QStringList{QStringLiteral("BEGIN"),
                                QStringLiteral(R"(LOCK TABLE "rData" IN SHARE MODE)")});
            const QString file = hall.db.SqliteFilePath(login.SqlDatabase);
            return std::make_unique<LockHolder>(
                [file](QSqlDatabase &db) {
                    db.setDatabaseName(file);
                    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
                },
                QStringLiteral("QSQLITE"), QStringList{QStringLiteral("BEGIN IMMEDIATE")});
        };
        const auto count = [&](Figures &figures, Hall &hall) {
            const QString connection = QStringLiteral("hall-bench-count");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(
                    sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connection);
                if (sqlite)
                    db.setDatabaseName(hall.db.SqliteFilePath(login.SqlDatabase));
                else
                    SetUpPgConnection(db, name);
                CountRows(db, figures);
            }
            QSqlDatabase::removeDatabase(connection);
        };
        results.push_back(RunEpisode(*kind, login, journalDir, makeOutage, count));
        std::fflush(stdout);
        if (!sqlite)
            bench::PgAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }
    if (needsPg) {
        proxy.reset();
        bench::PgAdmin(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
    }

    // The goals: no gap over 100 ms, off tmpfs plus the disk's sync (the longest the probe
    // or a ticket's record, the journal's append and sync, took in the episode); every
    // ticket stored once; the waiting work stored within 1 s of the database taking writes.
    const bool tmpfs = FileSystemOf(syncFolder) == "tmpfs";
    std::printf("\njournal on %s (%s), write+fdatasync mean %.2f ms longest %.2f ms\n",
                qPrintable(syncFolder), tmpfs ? "tmpfs" : "disk", syncMean, syncLongest);
    std::printf("%-7s %20s %17s %15s %9s %13s %5s %18s %s\n", "episode", "longest gap b/d/a ms",
                "frames/s b/d/a", "recorded/stored", "stored in", "record us", "limit",
                "\"t\" b/d/a ms", "goals: gap, once, 1 s");
    bool allOnce = true;
    for (const Figures &f : results) {
        const qint64 gap = std::max({f.before.longestGap, f.during.longestGap, f.after.longestGap});
        const double limit =
            100 + (tmpfs ? 0 : std::max(syncLongest, double(f.recordLongestUs) / 1000));
        const bool once = !f.Lost() && !f.Twice();
        allOnce = allOnce && once && f.ran;
        std::printf("%-7s %8lld/%5lld/%5lld %5.1f/%5.1f/%5.1f %7d/%-7d %6lld ms %6.0f/%-6lld %5.0f "
                    "%6lld/%5lld/%5lld %s, %s, %s\n",
                    f.key.constData(), static_cast<long long>(f.before.longestGap),
                    static_cast<long long>(f.during.longestGap),
                    static_cast<long long>(f.after.longestGap), f.before.framesPerSecond,
                    f.during.framesPerSecond, f.after.framesPerSecond, f.recorded, f.rows,
                    static_cast<long long>(f.storedAfter), f.recordMeanUs,
                    static_cast<long long>(f.recordLongestUs), limit,
                    static_cast<long long>(f.before.longestLayout),
                    static_cast<long long>(f.during.longestLayout),
                    static_cast<long long>(f.after.longestLayout),
                    f.ran && double(gap) <= limit ? "yes" : "NO", once ? "yes" : "NO",
                    f.ran && f.storedAfter >= 0 && f.storedAfter <= 1000 ? "yes" : "NO");
    }
    return allOnce ? 0 : 1;
}
