// Cost of the voice link: the dispatch that runs after every polled unit (nothing to do
// almost always), one call sent to a voice client, the composition of a call, and the CPU
// an idle announcer uses (target: well under 1% of a core).
#include "announcer/announcer.h"
#include "announcer/callcomposer.h"
#include "announcer/recordingplayer.h"
#include "bench/cputime.h"
#include "engine/queue/halltables.h"
#include "engine/shared/clock.h"
#include "engine/voice/voicedispatch.h"
#include "engine/voice/voiceserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using hall::bench::ProcessCpuSeconds;

// A nested event loop that a single-shot timer quits after `length`, so the timers and sockets of
// this thread's objects are served meanwhile.
void RunEventLoopFor(std::chrono::milliseconds length)
{
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_DispatchEmptyRing(benchmark::State &state)
{
    auto tables = std::make_unique<hall::HallTables>();
    hall::VoiceServer server(hall::PeerAllowList{}, 0);
    // The ring is left empty, so each iteration measures a dispatch that finds nothing to
    // announce.
    hall::VoiceDispatcher dispatch(*tables, hall::VoiceTransport::Network, server);
    for (auto _ : state)
        dispatch.DispatchAnnouncements();
}
BENCHMARK(BM_DispatchEmptyRing);

void BM_DispatchOneCallToAVoiceClient(benchmark::State &state)
{
    auto tables = std::make_unique<hall::HallTables>();
    tables->QObjects[0].d_Number = 3;
    tables->QObjectCount = 1;
    hall::VoiceServer server(hall::PeerAllowList{}, 0);
    // The client below connects to ServerPort, so the server must be listening first; otherwise
    // the benchmark is skipped.
    if (!server.NetInit()) {
        state.SkipWithError("no voice server");
        return;
    }
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), server.ServerPort());
    client.write("A00local||");
    // Waits until the server reports a change of clients or 5 seconds pass, whichever comes first;
    // the lookup below tells which happened.
    QEventLoop registered;
    QObject::connect(&server, &hall::VoiceServer::ClientsChanged, &registered, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::seconds(5), &registered, &QEventLoop::quit);
    registered.exec();
    // -1 means no client named local is known, as after a wait that ended by timeout.
    if (server.FindVoiceClient("local") == -1) {
        state.SkipWithError("the client did not register");
        return;
    }
    hall::VoiceDispatcher dispatch(*tables, hall::VoiceTransport::Network, server);
    for (auto _ : state) {
        // Each iteration queues one new item before dispatching, so every dispatch has a call to
        // send.
        hall::RingEnqueue(hall::MakeAnnounceItem(27, 0, false), tables->AnnounceRing);
        dispatch.DispatchAnnouncements();
        // The client takes what came, so the socket buffers never fill.
        QCoreApplication::processEvents();
        client.readAll();
    }
}
BENCHMARK(BM_DispatchOneCallToAVoiceClient)->Unit(benchmark::kMicrosecond);

void BM_ComposeCall(benchmark::State &state)
{
    hall::VoiceSettings settings;
    settings.First = "Vietnamese";
    settings.Second = "English";
    settings.Third = "Chinese";
    settings.LeadingZero = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(hall::ComposeCall(settings, "0039", "0003"));
}
BENCHMARK(BM_ComposeCall)->Unit(benchmark::kMicrosecond);

void BM_IdleAnnouncerCpu(benchmark::State &state)
{
    hall::VoiceSettings settings;
    settings.OrvType = hall::VoiceTransport::WindowMessage;
    settings.ExSoundTime = 1;
    hall::RecordingPlayer player;
    hall::Announcer announcer(
        settings, player, hall::DefaultClock(),
        QStringLiteral("ZEL_SONVIK-bench-%1").arg(QCoreApplication::applicationPid()));
    announcer.Start();
    constexpr std::chrono::seconds kIdle{3};
    for (auto _ : state) {
        // Process CPU seconds over the 3 idle seconds as a percentage: 0.015 s of CPU gives 0.5.
        const double before = ProcessCpuSeconds();
        RunEventLoopFor(kIdle);
        state.counters["cpu_percent"] =
            100.0 * (ProcessCpuSeconds() - before) / static_cast<double>(kIdle.count());
    }
}
// Only one iteration, since each one spends 3 s idle and would overwrite cpu_percent anyway.
BENCHMARK(BM_IdleAnnouncerCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
