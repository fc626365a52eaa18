// The one wait of the program's thread: a local event loop that ends when a condition
// holds or a monotonic deadline passes. Timers and sockets keep running inside it; user
// input is held back by the window system until the wait is over.
#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>

#include <chrono>
#include <functional>

namespace hall {

namespace detail {
using ConnectWake =
    std::function<QMetaObject::Connection(::QObject *context, std::function<void()> check)>;
bool WaitUntilImpl(const std::function<bool()> &condition, QDeadlineTimer deadline,
                   const ConnectWake &connectWake);
} // namespace detail

// Runs the event loop until `condition()` is true or `deadline` has passed; returns the
// condition's last value. The condition is tested on entry and after every emission of
// `signal` from `sender`, so whatever makes it true must emit that signal. User input
// events stay queued in the window system while waiting (QEventLoop::ExcludeUserInputEvents)
// and are delivered, in order, once the program's own loop runs again.
template <typename Sender, typename Signal>
bool WaitUntil(const std::function<bool()> &condition, QDeadlineTimer deadline,
               const Sender *sender, Signal signal)
{
    return detail::WaitUntilImpl(
        condition, deadline, [sender, signal](::QObject *context, std::function<void()> check) {
            return ::QObject::connect(sender, signal, context, std::move(check));
        });
}

// Waits until the deadline with no condition: the pause of DelayMs and DelaySeconds.
void WaitFor(QDeadlineTimer deadline);

// The pauses of the bus routines (uploads, the date broadcast, the port reopen); `ms` and
// `seconds` are the system's 16-bit counts, a negative count waits not at all.
void DelayMs(int ms);
void DelaySeconds(int seconds);

} // namespace hall
