// Drops the clicks and keys that a bus exchange held back. The shared wait keeps user
// input queued in the window system while an exchange waits, and the window system hands
// it over once the wait is done; a button pressed during a test must not run another test
// afterwards.
//
// Input events carry the window system's time stamp (milliseconds, its own clock). The
// last event that reached the window ties that clock to the monotonic clock; an event whose
// stamp puts it before the end of the last exchange was made during the exchange and is
// dropped. Events without a stamp (0) pass. Tests that click after an exchange use
// QAbstractButton::click() or window-system events with real stamps (QTest's own mouse
// events carry made-up ones).
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace hall {

class HeldInputFilter final : public QObject
{
    Q_OBJECT
public:
    // Watches the input of `window` and its children; `window` must outlive the filter.
    explicit HeldInputFilter(QWidget *window);
    ~HeldInputFilter() override;

    // An exchange has just ended: input made before this moment is dropped.
    void ExchangeEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsWindowInput(QObject *watched, QEvent *event) const;

    QWidget *m_window;
    QElapsedTimer m_monotonic;
    qint64 m_heldUntil = -1;    // monotonic ms at the end of the last exchange
    qint64 m_refDelivered = -1; // monotonic ms when the reference event arrived
    qint64 m_refStamp = 0;      // the reference event's window-system stamp
};

} // namespace hall
