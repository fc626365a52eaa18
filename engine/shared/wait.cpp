// WaitUntil and the pauses built on it.
#include "engine/shared/wait.h"

#include <QTimer>

namespace hall {

namespace detail {

bool WaitUntilImpl(const std::function<bool()> &condition, QDeadlineTimer deadline,
                   const ConnectWake &connectWake)
{
    if (condition && condition())
        return true;
    if (deadline.hasExpired())
        return condition ? condition() : false;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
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
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(wake);
    return condition ? condition() : false;
}

} // namespace detail

void WaitFor(QDeadlineTimer deadline)
{
    detail::WaitUntilImpl({}, deadline, {});
}

void DelayMs(int ms)
{
    if (ms > 0)
        WaitFor(QDeadlineTimer(std::chrono::milliseconds(ms), Qt::PreciseTimer));
}

void DelaySeconds(int seconds)
{
    if (seconds > 0)
        WaitFor(QDeadlineTimer(std::chrono::seconds(seconds), Qt::PreciseTimer));
}

} // namespace hall
