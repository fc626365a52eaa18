// Cost of one log line on the polling path, in a data folder brought from another install:
// its log folder spelt "log" among many other entries, so finding it means a listing.
#include "engine/shared/clock.h"
#include "engine/shared/logwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kOtherEntries = 500; // ticket forms, logos and the like beside the logs

void BM_LogLineInAMixedCaseFolder(benchmark::State &state)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("log")));
    for (int i = 0; i < kOtherEntries; ++i) {
        QFile file(dir.filePath(QStringLiteral("Ticket%1.bin").arg(i)));
        file.open(QIODevice::WriteOnly);
    }
    const hall::LogWriter log(dir.path(), hall::DefaultClock());
    for (auto _ : state)
        log.AddLog("Bus frame dropped, checksum mismatch, 13 bytes: 02 31 30 30 35 51");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineInAMixedCaseFolder)->Unit(benchmark::kMicrosecond);

} // namespace
