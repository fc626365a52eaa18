// Where a thread's log lines go instead of the log (logwriter.h): a worker that reports to
// another thread collects its own lines and hands them over with its reports, in order with
// them, so none waits in an event loop that may never run again (the program's end).
#pragma once

#include "engine/shared/logwriter.h"

#include <QByteArray>

#include <functional>

namespace hall {

using LogSink = std::function<void(const QByteArray &message, LogStyle style, int fileNo)>;
// Every AddLog of the calling thread goes to `sink` from now on (nullptr: to the log
// again). Set and cleared on that thread; the sink must outlive its setting.
void SetThreadLogSink(LogSink *sink);

} // namespace hall
