// A client's requests whose reply is two messages ("H": "h" and "g"; "R": "rS" and "rC";
// "E": "e" and "f") over TCP on 127.0.0.1, one request at a time as a status client asks:
// how long after the first message of the reply its second one arrives (p50, p99 and the
// longest, in ms; 0 when both come in one read), and the whole reply's time from the
// request (reply_p50_ms, reply_p99_ms). The client server writes each message on its own, so with
// TCP's small-packet delay on, the second one waits for the client's delayed acknowledgement.
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/db/database.h"
#include "engine/qman/engine.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/clock.h"
#include "engine/shared/linkmessages.h"
#include "engine/shared/systemoptions.h"
#include "engine/shared/wait.h"
#include "engine/vni/univni.h"
#include "mainapp/clientserver.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

} // namespace
