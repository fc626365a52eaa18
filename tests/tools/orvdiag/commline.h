// The diagnostics program's bus control on the unit emulator's line, for its tests.
#pragma once

#include "tests/support/busemulator.h"
#include "tools/orvdiag/qcomm.h"

#include <chrono>

namespace hall::test {

// The reply wait of the tests where the wait is not the subject.
inline constexpr std::chrono::milliseconds kQuickReplyWait{150};

inline QCommSettings QuickCommSettings(int16_t errorRetry = 1)
{
    QCommSettings settings;
    settings.ReplyWait = kQuickReplyWait;
    settings.ErrorRetry = errorRetry;
    return settings;
}

// Opens `comm` on the far end of the emulator's line.
inline bool OpenOnEmulator(QComm &comm, const BusEmulator &emulator)
{
    comm.SetDevicePath(emulator.DevicePath());
    comm.SetBaudRate("9600");
    return comm.VCommOpen();
}

} // namespace hall::test
