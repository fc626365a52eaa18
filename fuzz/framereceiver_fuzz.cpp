// Any byte stream through the bus receive state machine and the checksum test: no crash,
// a bounded buffer, and every frame handed out a whole good frame. The same bytes go
// through the diagnostics program's bus control, its receiver and its byte log.
#include "engine/bus/busframe.h"
#include "engine/bus/framereceiver.h"
#include "engine/shared/clock.h"
#include "tools/orvdiag/qcomm.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    hall::chkCS(input);

    hall::FrameReceiver receiver;
    receiver.SetReporter([](qsizetype, const char *, const QByteArray &head) {
        if (head.size() > 64)
            std::abort();
    });
    // The first byte picks the chunk size, as a port hands over bytes in any pieces.
    const qsizetype chunk = size > 0 ? 1 + data[0] % 32 : 1;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        for (const QByteArray &frame : receiver.Feed(input.mid(at, chunk))) {
            if (frame.size() < 6 || frame.front() != hall::kStx || frame.back() != hall::kEtx ||
                !hall::chkCS(frame.chopped(1)) || frame.size() > hall::kMaxFrameBytes)
                std::abort();
        }
        if (receiver.ReceiveBuffer().size() > hall::kMaxFrameBytes)
            std::abort();
    }

    hall::QCommSettings settings;
    settings.LogData = true;
    hall::QComm comm(hall::DefaultClock(), settings);
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        comm.OnBytesReceived(input.mid(at, chunk));
        if (comm.Log().Text().size() > hall::kByteLogLimit ||
            comm.Receiver().ReceiveBuffer().size() > hall::kMaxFrameBytes)
            std::abort();
    }
    return 0;
}
