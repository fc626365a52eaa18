// WaitUntil, the pauses built on it, and the count that keeps waits from nesting.
#include "engine/shared/wait.h"

#include "engine/shared/logwriter.h"

#include <QTimer>

namespace hall {

namespace {

// The program has one thread; its waits are counted here.
int g_waitDepth = 0;
WaitBreachHandler g_breachHandler;
PausePolicy *g_pausePolicy = nullptr;
bool g_waitsEnded = false;
// The loop of the wait under way (waits never nest): EndWaits ends it.
QEventLoop *g_loop = nullptr;

} // namespace

namespace detail {

bool WaitUntilImpl(const std::function<bool()> &condition, QDeadlineTimer deadline,
                   const ConnectWake &connectWake)
{
    if (g_waitDepth > 0) {
        // Waiting here would hold the outer wait past its deadline (a reply not
        // acknowledged, a pause stretched), and a condition that needs the outer wait to
        // end could never come true.
        ReportWaitBreach("Wait started inside another wait, refused");
        return condition ? condition() : false;
    }
    if (condition && condition())
        return true;
    if (deadline.hasExpired() || g_waitsEnded)
        return condition ? condition() : false;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    ::QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QMetaObject::Connection wake;
    if (condition && connectWake) {
        wake = connectWake(&loop, [&loop, &condition] {
            if (condition())
                loop.quit();
        });
    }
    // A forever deadline gets no timer; the condition alone ends the wait.
    if (!deadline.isForever())
        timer.start(std::chrono::milliseconds(deadline.remainingTime()));
    ++g_waitDepth;
    g_loop = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    g_loop = nullptr;
    --g_waitDepth;
    ::QObject::disconnect(wake);
    const bool result = condition ? condition() : false;
    if (g_waitDepth == 0)
        emit Waits().OutermostWaitEnded();
    return result;
}

} // namespace detail

void WaitFor(QDeadlineTimer deadline)
{
    detail::WaitUntilImpl({}, deadline, {});
}

PausePolicy *SetPausePolicy(PausePolicy *policy)
{
    PausePolicy *previous = g_pausePolicy;
    g_pausePolicy = policy;
    return previous;
}

void PauseFor(std::chrono::milliseconds duration)
{
    if (!g_pausePolicy) {
        WaitFor(QDeadlineTimer(duration, Qt::PreciseTimer));
        return;
    }
    // Checked here too: a policy that passes pauses at once must not hide a pause that
    // the program would have refused.
    if (g_waitDepth > 0) {
        ReportWaitBreach("Wait started inside another wait, refused");
        return;
    }
    if (!g_waitsEnded)
        g_pausePolicy->Pause(duration);
}

void DelayMs(int ms)
{
    if (ms > 0)
        PauseFor(std::chrono::milliseconds(ms));
}

void DelaySeconds(int seconds)
{
    if (seconds > 0)
        PauseFor(std::chrono::seconds(seconds));
}

int WaitDepth()
{
    return g_waitDepth;
}

void EndWaits()
{
    g_waitsEnded = true;
    if (g_loop)
        g_loop->quit();
}

void ResumeWaits()
{
    g_waitsEnded = false;
}

bool WaitsEnded()
{
    return g_waitsEnded;
}

WaitNotices &Waits()
{
    static WaitNotices notices;
    return notices;
}

WaitBreachHandler SetWaitBreachHandler(WaitBreachHandler handler)
{
    WaitBreachHandler previous = std::move(g_breachHandler);
    g_breachHandler = std::move(handler);
    return previous;
}

void ReportWaitBreach(const QByteArray &what)
{
    if (g_breachHandler) {
        g_breachHandler(what);
        return;
    }
#ifndef QT_NO_DEBUG
    qFatal("%s", what.constData());
#else
    // Once: a handler that breaks the rule does so on every pass, and the log must not
    // fill with it.
    static bool logged = false;
    if (!logged) {
        logged = true;
        AddLog("Program error, a wait inside a wait: " + what + " (reported once)");
    }
#endif
}

} // namespace hall
