// Dropping the input an exchange held back.
#include "tools/orvdiag/heldinput.h"

#include <QCoreApplication>
#include <QInputEvent>
#include <QWidget>
#include <QWindow>

namespace hall {

HeldInputFilter::HeldInputFilter(QWidget *window) : QObject(window), m_window(window)
{
    m_monotonic.start();
    QCoreApplication::instance()->installEventFilter(this);
}

HeldInputFilter::~HeldInputFilter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HeldInputFilter::ExchangeEnded()
{
    m_heldUntil = m_monotonic.elapsed();
}

bool HeldInputFilter::IsWindowInput(QObject *watched, QEvent *event) const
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

bool HeldInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (!IsWindowInput(watched, event))
        return false;
    const auto stamp = static_cast<qint64>(static_cast<QInputEvent *>(event)->timestamp());
    const qint64 now = m_monotonic.elapsed();
    if (stamp == 0)
        return false;
    // The reference event arrived no sooner than it was made, so this estimate of when the
    // event was made is never early: an event made after the exchange always passes.
    if (m_refDelivered >= 0 && m_heldUntil >= 0 &&
        m_refDelivered + (stamp - m_refStamp) < m_heldUntil)
        return true;
    m_refDelivered = now;
    m_refStamp = stamp;
    return false;
}

} // namespace hall
