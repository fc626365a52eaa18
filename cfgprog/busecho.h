// The echo of the bus's receive side in the configuration program: every chunk the port
// delivers, as readable text, goes to one log box for the whole run, whatever window is
// open. No widget here; the windows give the box.
#pragma once

#include <QString>

#include <functional>

namespace hall {

class Bus;

// The log box the echo writes to: the text of one received chunk.
using TrafficSink = std::function<void(const QString &text)>;

// A log box that already holds more than this is emptied before the next text.
inline constexpr int kTrafficLogLimit = 6000;

// From now on every chunk `bus` receives reaches `sink` (an empty sink: nowhere), each byte
// as ReadableBytes shows it. The sink runs inside the bus's receive handler: it only
// writes the box, and whatever it holds must outlive the echo (or be cleared with an
// empty sink first).
void EchoBusTraffic(Bus &bus, TrafficSink sink);

// The log box's text after `text` arrived: emptied first when it held more than
// kTrafficLogLimit characters.
QString AppendTrafficLog(const QString &box, const QString &text);

} // namespace hall
