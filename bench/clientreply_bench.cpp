// A client's requests whose reply is two messages ("H": "h" and "g"; "R": "rS" and "rC";
// "E": "e" and "f") over TCP on 127.0.0.1, one request at a time as a status client asks:
// how long after the first message of the reply its second one arrives (p50, p99 and the
// longest, in ms; 0 when both come in one read), and the whole reply's time from the
// request (reply_p50_ms, reply_p99_ms). The client server writes each message on its own, so with
// TCP's small-packet delay on, the second one waits for the client's delayed acknowledgement.
//
// BM_APeerThatNeverReads: a peer sends 1,000,000 "R||" and reads nothing; the growth of the
// process's resident memory (growth_mb: the highest sample over the start) and the longest
// turn of the event loop (longest_turn_ms: the longest gap between two ticks of a 1 ms
// timer, less the 1 ms; longest_turn_cpu_ms: the most CPU time of the hall's thread between
// two ticks, which other load on the machine does not inflate) while the server takes the
// requests, until the peer has sent all or was cut off and the server has been quiet for a
// second.
//
// BM_AKiosksBurstOfAsks: a kiosk sends 1,000 "U" in one write, each journalled as the
// program journals an offer; the longest turn of the event loop (longest_turn_ms,
// longest_turn_cpu_ms, as above) until every "u" came back, the time that took (seconds),
// and whether the answers came in the order asked (in_order: 1).
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/journal/pendingwork.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/linkmessages.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/wait.h"
#include "engine/vni/univni.h"
#include "mainapp/clientserver.h"

#include "bench/turnwatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kRequests = 200;
constexpr int16_t kServices = 4;
constexpr int16_t kCounters = 16;

// Four services with a few tickets each, sixteen software counters, the client server and
// one client (the requests are answered on a connection that has not registered).
struct StatusHall
{
    StatusHall() : db(dir.path(), hall::DefaultClock())
    {
        hall::SqlLogin login;
        opened = db.OpenDatabase(login, nullptr);
        hall::HallTables &t = *tables;
        t.ServiceCount = kServices;
        for (int16_t s = 0; s < kServices; ++s) {
            t.QServices[s].q_Id = s + 1;
            t.QServices[s].q_Number = s + 1;
            for (int16_t n = 1; n <= 5; ++n) {
                hall::TicketItem item;
                item.TicketNo = static_cast<int16_t>(100 * (s + 1) + n);
                hall::RingEnqueue(item, t.QServices[s].NormalQ);
            }
        }
        for (int16_t i = 0; i < kCounters; ++i) {
            hall::QObject &object = t.QObjects[i];
            object.d_id = i + 1;
            object.d_Number = static_cast<int16_t>(101 + i);
            object.d_Address = static_cast<uint8_t>(100 + i);
            object.d_Type = hall::DeviceType::NetCounter;
            object.SvcCount = 1;
            object.SvcList[0] = static_cast<int16_t>(i % kServices);
        }
        t.QObjectCount = kCounters;
        opened = opened && server.NetInit();
        client.connectToHost(QStringLiteral("127.0.0.1"), server.ServerPort());
        QObject::connect(&client, &QTcpSocket::readyRead, [this] {
            const qint64 now = clock.nsecsElapsed();
            for (qsizetype n = hall::SplitLinkMessages(pending, client.readAll()).size(); n > 0;
                 --n)
                arrivals.push_back(now);
        });
        opened = opened && hall::WaitUntil(
                               [this] { return client.state() == QAbstractSocket::ConnectedState; },
                               QDeadlineTimer(10s), &client, &QTcpSocket::connected);
        clock.start();
    }

    QTemporaryDir dir;
    hall::Database db;
    hall::BusPort port;
    hall::Bus bus{port};
    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::SystemOptions options;
    hall::UniVniTable uni;
    hall::QueueEngine engine{*tables, run, options, bus, db, db.clock(), nullptr, {}};
    hall::ClientServer server{engine, uni, hall::PeerAllowList{}, 0};
    QTcpSocket client;
    QByteArray pending;
    QElapsedTimer clock;
    std::vector<qint64> arrivals; // ns, one per message
    bool opened = false;
};

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

void BM_SecondMessageOfAReply(benchmark::State &state)
{
    StatusHall hall;
    if (!hall.opened) {
        state.SkipWithError("the database or the client server did not open");
        return;
    }
    const char *requests[] = {"H||", "R||", "E||"};
    for (auto _ : state) {
        std::vector<double> delays; // ms
        std::vector<double> replies;
        for (int i = 0; i < kRequests; ++i) {
            hall.arrivals.clear();
            const qint64 sent = hall.clock.nsecsElapsed();
            hall.client.write(requests[i % 3]);
            hall.client.flush();
            if (!hall::WaitUntil([&hall] { return hall.arrivals.size() >= 2; }, QDeadlineTimer(5s),
                                 &hall.client, &QTcpSocket::readyRead)) {
                state.SkipWithError("a reply did not come");
                return;
            }
            delays.push_back(static_cast<double>(hall.arrivals[1] - hall.arrivals[0]) / 1e6);
            replies.push_back(static_cast<double>(hall.arrivals[1] - sent) / 1e6);
        }
        state.counters["p50_ms"] = Percentile(delays, 0.50);
        state.counters["p99_ms"] = Percentile(delays, 0.99);
        state.counters["max_ms"] = *std::max_element(delays.begin(), delays.end());
        state.counters["reply_p50_ms"] = Percentile(replies, 0.50);
        state.counters["reply_p99_ms"] = Percentile(replies, 0.99);
        state.counters["over_10ms"] = static_cast<double>(
            std::count_if(delays.begin(), delays.end(), [](double d) { return d > 10.0; }));
    }
}
BENCHMARK(BM_SecondMessageOfAReply)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kFloodRequests = 1'000'000;

// Resident memory of this process in bytes.
double ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE))
                             : 0;
}

// A peer on a thread of its own with a plain blocking socket (the hall's loop must not
// serve it): sends every request, reads nothing, and stops early when the server has
// closed the connection.
class SilentPeer
{
public:
    explicit SilentPeer(uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        // A small receive window, so the replies pile up at the server and not here.
        const int window = 4096;
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    }
    ~SilentPeer()
    {
        // A send the server no longer reads would hold the join forever.
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    bool Connected() const { return m_connected; }
    void Start()
    {
        m_thread = std::thread([this] {
            QByteArray chunk;
            for (int i = 0; i < 1000; ++i)
                chunk += "R||";
            for (int sent = 0; sent < kFloodRequests; sent += 1000) {
                const char *at = chunk.constData();
                qsizetype left = chunk.size();
                while (left > 0) {
                    const ssize_t n = ::send(m_fd, at, static_cast<size_t>(left), MSG_NOSIGNAL);
                    if (n <= 0) {
                        m_done = true;
                        return;
                    }
                    at += n;
                    left -= n;
                }
                m_sent = sent + 1000;
            }
            m_done = true;
        });
    }
    bool Done() const { return m_done; }
    int Sent() const { return m_sent; }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
};

void BM_APeerThatNeverReads(benchmark::State &state)
{
    StatusHall hall;
    if (!hall.opened) {
        state.SkipWithError("the database or the client server did not open");
        return;
    }
    for (auto _ : state) {
        const double before = ResidentBytes();
        double highest = before;
        qint64 lastArrival = 0;
        hall::bench::TurnWatch turns([&] { highest = std::max(highest, ResidentBytes()); });
        QElapsedTimer &clock = turns.clock;
        SilentPeer peer(hall.server.ServerPort());
        if (!peer.Connected()) {
            state.SkipWithError("the peer did not connect");
            return;
        }
        const qint64 started = clock.nsecsElapsed();
        peer.Start();
        // Done when the peer has stopped and nothing changed for a second.
        double lastSeen = highest;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (highest != lastSeen || !peer.Done()) {
                lastSeen = highest;
                lastArrival = clock.nsecsElapsed();
            }
        });
        watch.start(100);
        bool quiet = false;
        hall::WaitUntil(
            [&] {
                quiet = peer.Done() && lastArrival != 0 &&
                        clock.nsecsElapsed() - lastArrival > 1'000'000'000;
                return quiet;
            },
            QDeadlineTimer(600s), &watch, &QTimer::timeout);
        turns.Report(state);
        state.counters["growth_mb"] = (highest - before) / (1024.0 * 1024.0);
        state.counters["requests_sent"] = peer.Sent();
        // The server closed the peer's connection (it sat in slot 1).
        state.counters["closed"] = hall.server.CtrlLoaded(1) ? 0 : 1;
        state.counters["seconds"] = static_cast<double>(clock.nsecsElapsed() - started) / 1e9;
        if (!quiet)
            state.SkipWithError("the server did not become quiet");
    }
}
BENCHMARK(BM_APeerThatNeverReads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kBurst = 1000;
constexpr int16_t kKioskNumber = 35; // "23" in the registration's hex

void BM_AKiosksBurstOfAsks(benchmark::State &state)
{
    StatusHall hall;
    hall::QObject &kiosk = hall.tables->QObjects[kCounters];
    kiosk.d_id = kCounters + 1;
    kiosk.d_Number = kKioskNumber;
    kiosk.d_Address = 200;
    kiosk.d_Type = hall::DeviceType::NetPrinter;
    kiosk.SvcCount = 1;
    kiosk.SvcList[0] = 0;
    hall.tables->QObjectCount = kCounters + 1;
    if (!hall.opened ||
        !hall.db.Pending().UseJournal(
            QDir(hall.dir.path()).filePath(QLatin1String(hall::kPendingJournalName)))) {
        state.SkipWithError("the database, its journal or the client server did not open");
        return;
    }
    hall.client.write("A23kiosk||");
    if (!hall::WaitUntil([&hall] { return !hall.arrivals.empty(); }, QDeadlineTimer(5s),
                         &hall.client, &QTcpSocket::readyRead)) {
        state.SkipWithError("the kiosk was not registered");
        return;
    }
    QByteArray burst;
    for (int i = 0; i < kBurst; ++i)
        burst += "U01||";
    for (auto _ : state) {
        // The kiosks' work runs from the top-level loop, never inside a wait: this loop is the
        // program's own.
        QEventLoop loop;
        QList<QByteArray> answers;
        QObject::disconnect(&hall.client, &QTcpSocket::readyRead, nullptr, nullptr);
        QObject::connect(&hall.client, &QTcpSocket::readyRead, [&] {
            for (const QByteArray &m : hall::SplitLinkMessages(hall.pending, hall.client.readAll()))
                if (m.startsWith('u'))
                    answers.append(m);
            if (answers.size() >= kBurst)
                loop.quit();
        });
        hall::bench::TurnWatch turns;
        hall.client.write(burst);
        QTimer::singleShot(600s, &loop, &QEventLoop::quit);
        loop.exec();
        const bool all = answers.size() >= kBurst;
        turns.Report(state);
        // A kiosk asking again passes over its own earlier offer: each number above the last.
        bool inOrder = true;
        for (qsizetype i = 1; i < answers.size(); ++i)
            inOrder = inOrder && answers[i].mid(1, 4).toInt(nullptr, 16) >
                                     answers[i - 1].mid(1, 4).toInt(nullptr, 16);
        state.counters["seconds"] = static_cast<double>(turns.clock.nsecsElapsed()) / 1e9;
        state.counters["in_order"] = inOrder ? 1 : 0;
        if (!all)
            state.SkipWithError("not every ask was answered");
    }
}
BENCHMARK(BM_AKiosksBurstOfAsks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
