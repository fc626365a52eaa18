// The start-up port check: when the program starts with a start delay it opens the bus
// port for a few seconds in its start-up window, showing progress, and releases it before
// the bus port proper is opened. No frame is sent or read.
#pragma once

#include "engine/bus/commsettings.h"

#include <QString>

#include <chrono>
#include <functional>

class QSerialPort;

namespace hall {

class IniFile;

// How long the check holds the port, and the step of its progress dots.
inline constexpr std::chrono::milliseconds kStartupCheckHold{5000};
inline constexpr std::chrono::milliseconds kStartupCheckStep{1000};

// The start-up window's part of the check.
class StartupCheckView
{
public:
    virtual ~StartupCheckView() = default;
    // The progress label: "Starting" and its dots, or "COM Error." shown in red.
    virtual void ShowCheckText(const QString &text, bool error) = 0;
};

// Opens `port` at the settings with no flow control and empties its input. An empty port
// name opens nothing and is no failure. False, with the reason logged, when the name or
// the speed is refused or the port will not open.
bool OpenPortByName(QSerialPort &port, const CommSettings &settings);

// The progress text after one more step: a dot more, or "Starting" again once the text
// has 13 characters or more.
QString NextCheckText(const QString &text);
// The same for the start delay, which shows "Checking".
QString NextDelayText(const QString &text);

// The start delay before the check: shows "Checking", then a dot more every `step`, for
// `delay` or until `formLoaded()` falls (the window was closed).
void RunStartupDelay(std::chrono::milliseconds delay, StartupCheckView &view,
                     const std::function<bool()> &formLoaded,
                     std::chrono::milliseconds step = kStartupCheckStep);

// The check: loads [Comm] into `settings`, logs "Startup opening COM..", opens the port,
// then for `hold` (and only while `formLoaded()` stays true) advances the text every
// `step`; closes the port at the end. Runs only while `formLoaded()` is true at its start.
void RunStartupPortCheck(const IniFile &ini, CommSettings &settings, StartupCheckView &view,
                         const std::function<bool()> &formLoaded,
                         std::chrono::milliseconds hold = kStartupCheckHold,
                         std::chrono::milliseconds step = kStartupCheckStep);

} // namespace hall
