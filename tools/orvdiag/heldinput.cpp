// Dropping the input an exchange held back.
#include "tools/orvdiag/heldinput.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace hall {

HeldInputFilter::HeldInputFilter(QWidget *window, StampClock now)
    : ::QObject(window), m_window(window), m_now(std::move(now))
{
    if (!m_now)
        m_now = [window] { return WindowSystemTime(window); };
    QCoreApplication::instance()->installEventFilter(this);
}

HeldInputFilter::~HeldInputFilter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

quint64 HeldInputFilter::WindowSystemTime(const QWidget *window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The X server stamps input with its own time; the native interface asks the server
        // for it (a round trip).
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        if (native)
            return reinterpret_cast<quintptr>(
                native->nativeResourceForScreen("gettimestamp", window->screen()));
    }
    // The clock Qt stamps input with when the platform gives no stamp of its own.
    return static_cast<quint64>(QWindowSystemInterfacePrivate::eventTime.elapsed());
}

void HeldInputFilter::ExchangeEnded()
{
    m_heldUntil = static_cast<quint32>(m_now());
    m_exchangeEnded = true;
}

bool HeldInputFilter::IsWindowInput(::QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    // A mouse event reaches the window's QWindow first, then the widget under it.
    if (watched->isWindowType())
        return watched == m_window->windowHandle();
    if (watched->isWidgetType())
        return static_cast<QWidget *>(watched)->window() == m_window;
    return false;
}

bool HeldInputFilter::eventFilter(::QObject *watched, QEvent *event)
{
    if (!m_exchangeEnded || !IsWindowInput(watched, event))
        return false;
    const quint64 stamp = static_cast<QInputEvent *>(event)->timestamp();
    if (stamp == 0)
        return false;
    // X times are 32 bits and wrap; the difference of two of them tells which came first.
    const auto sinceEnd = static_cast<qint32>(static_cast<quint32>(stamp) - m_heldUntil);
    return sinceEnd < 0;
}

} // namespace hall
