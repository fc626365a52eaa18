// The echo of the bus's receive side.
#include "cfgprog/busecho.h"

#include "engine/bus/bus.h"
#include "engine/bus/rawtraffic.h"

namespace hall {

void EchoBusTraffic(Bus &bus, TrafficSink sink)
{
    // An empty sink clears the bus's view instead of being wrapped, because calling it would
    // throw.
    if (!sink) {
        bus.SetRawTrafficView({});
        return;
    }
    bus.SetRawTrafficView(
        [sink = std::move(sink)](const QByteArray &bytes) { sink(ReadableBytes(bytes)); });
}

QString AppendTrafficLog(const QString &box, const QString &text)
{
    // A box at exactly 6000 characters is kept and grows; at 6001 only `text` remains.
    return (box.size() > kTrafficLogLimit ? QString() : box) + text;
}

} // namespace hall
