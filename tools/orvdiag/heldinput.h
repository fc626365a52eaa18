// Drops the clicks and keys that a bus exchange held back. The shared wait keeps user
// input queued in the window system while an exchange waits, and the window system hands
// it over once the wait is done; a button pressed during a test must not run another test
// afterwards.
//
// Input events carry the window system's time stamp (milliseconds on its own clock). When an
// exchange ends the filter reads that same clock, so both sides of the comparison come from
// one monotonic clock rounded the same way: an event stamped before the end was made during
// the exchange and is dropped; one stamped at or after it passes, so a press made after the
// exchange is never taken for a held one. Events without a stamp (0) pass.
//
// The clock is the X server's time on xcb (read with a round trip to the server), and Qt's
// own event clock elsewhere (the offscreen platform, and events handed to
// QWindowSystemInterface without a stamp). A platform that stamps input with a clock of its
// own other than these has stamps far from Qt's: stamps are compared as 32-bit times, as X
// does, so such input passes rather than being held. Tests that click after an exchange use
// QAbstractButton::click() or window-system events stamped with WindowSystemTime() (QTest's
// own mouse events carry made-up stamps).
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace hall {

class HeldInputFilter final : public ::QObject
{
    Q_OBJECT
public:
    // Reads the window system's clock now, in the milliseconds its input is stamped in.
    using StampClock = std::function<quint64()>;

    // Watches the input of `window` and its children; `window` must outlive the filter.
    // `now` reads the clock that stamps the window's input; empty: WindowSystemTime().
    explicit HeldInputFilter(QWidget *window, StampClock now = {});
    ~HeldInputFilter() override;

    // An exchange has just ended: input stamped before this moment is dropped.
    void ExchangeEnded();

    // The time now on the clock the window system stamps the input of `window` with.
    static quint64 WindowSystemTime(const QWidget *window);

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;

private:
    bool IsWindowInput(::QObject *watched, QEvent *event) const;

    QWidget *m_window;
    StampClock m_now;
    bool m_exchangeEnded = false;
    quint32 m_heldUntil = 0; // the stamp clock at the end of the last exchange
};

} // namespace hall
