// The one wait of the program's thread: a local event loop that ends when a condition
// holds or a monotonic deadline passes. Timers and sockets keep running inside it; user
// input is held back by the window system until the wait is over.
//
// Waits never nest: code that runs inside a wait (a timer, socket or receive handler)
// must not start another one. Such a wait is refused: it returns at once, without
// waiting, and the breach is reported (see ReportWaitBreach). Bus work from a handler is
// posted with Bus::RunWhenFree instead.
#pragma once

#include <QByteArray>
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
// Started inside another wait it waits not at all and returns the condition's value.
template <typename Sender, typename Signal>
bool WaitUntil(const std::function<bool()> &condition, QDeadlineTimer deadline,
               const Sender *sender, Signal signal)
{
    return detail::WaitUntilImpl(
        condition, deadline, [sender, signal](::QObject *context, std::function<void()> check) {
            return ::QObject::connect(sender, signal, context, std::move(check));
        });
}

// Waits until the deadline with no condition.
void WaitFor(QDeadlineTimer deadline);

// How the pauses of the bus routines pass (DelayMs, DelaySeconds, Bus::Pause). With no
// policy installed a pause is a WaitFor to a monotonic deadline; a test installs one that
// lets each pause pass at once and notes its length, so it sleeps no real time.
class PausePolicy
{
public:
    virtual ~PausePolicy() = default;
    virtual void Pause(std::chrono::milliseconds duration) = 0;
};
// Installs `policy` (nullptr: pauses are waited) and returns the one it replaces. The
// policy must stay alive while it is installed.
PausePolicy *SetPausePolicy(PausePolicy *policy);

// One pause under the installed policy. Like every wait it is refused (and reported)
// inside another wait, whatever the policy.
void PauseFor(std::chrono::milliseconds duration);

// The pauses of the bus routines (uploads, the date broadcast, the port reopen); `ms` and
// `seconds` are the system's 16-bit counts, a negative count waits not at all.
void DelayMs(int ms);
void DelaySeconds(int seconds);

// Waits under way: 0 while the program's own event loop (or a modal window's) runs.
int WaitDepth();

// The program is to end while it starts: the wait under way returns at once, and so does
// every later one, with its condition's value as at its deadline, until ResumeWaits. What
// waited unwinds through its time-out path instead of sitting out its time.
void EndWaits();
void ResumeWaits();
bool WaitsEnded();

// Tells when the outermost wait has returned, so that work held back while waits ran can
// be started from the program's own event loop.
class WaitNotices final : public ::QObject
{
    Q_OBJECT
signals:
    void OutermostWaitEnded();
};
WaitNotices &Waits();

// A break of the rule above: a wait started inside another wait, or a bus send refused
// because it was started inside one. The installed handler is told (the test main turns
// it into a test failure); without one a debug build stops with qFatal, a release build
// logs the first breach and carries on. Returns the handler it replaces.
using WaitBreachHandler = std::function<void(const QByteArray &what)>;
WaitBreachHandler SetWaitBreachHandler(WaitBreachHandler handler);
void ReportWaitBreach(const QByteArray &what);

} // namespace hall
