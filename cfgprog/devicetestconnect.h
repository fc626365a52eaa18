// "Test Connect" of the configuration program's queue configuration window: one "P" to a
// device of the devices grid, directly or through the hub it sits behind. No window here;
// the window shows the result.
#pragma once

#include <QVariant>

#include <chrono>

namespace hall {

struct QueueEngine;

enum class TestConnectResult {
    Answered,     // the unit answered "P"
    NoAnswer,     // no good reply (shown as "False")
    NotRefreshed, // the number names no loaded object, or its hub is not loaded
};

inline constexpr std::chrono::milliseconds kTestConnectTimeout{800};
inline constexpr std::chrono::milliseconds kTestConnectHubTimeout{1200};

// Tests the device of a grid row with its "Number" and "Address" cells (null when empty).
// Without a number the row's address is asked at once and nothing more is done. Otherwise
// the loaded object of that number is looked up in the engine's tables (loaded at start
// and by the refresh buttons, so a device added since then is not found): reached
// directly it is asked at the row's address; behind a hub the hub is sent "N" with the
// object's address character (address + 48) and "P". One attempt each.
TestConnectResult TestConnect(QueueEngine &e, const QVariant &number, const QVariant &address);

} // namespace hall
