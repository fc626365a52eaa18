// While an exchange waits for its reply, user input stays queued in the window system and
// reaches the windows only after the exchange, while timers keep running inside the wait.
#include "engine/bus/bus.h"
#include "engine/bus/busport.h"
#include "engine/shared/wait.h"
#include "tests/support/busemulator.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using hall::test::Answer;
using hall::test::BusEmulator;
using hall::test::UnitKind;
using namespace std::chrono_literals;

namespace {

class KeyCounter : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

} // namespace

TEST(BusUserInput, KeysPressedDuringAnExchangeArriveAfterIt)
{
    BusEmulator emulator;
    hall::BusPort port;
    hall::Bus bus{port};
    ASSERT_TRUE(port.OpenPort({emulator.DevicePath(), "9600"}));
    Answer late = Answer::Reply("0.00");
    late.delay = 200ms;
    emulator.AddUnit(1, UnitKind::CounterKeypad).QueueAnswer(late);

    KeyCounter window;
    window.setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setFocus();

    // A key typed by the user, as the window system delivers it, from a timer that runs
    // while the exchange waits (its reply comes long after the timer is due).
    bool timerRanInsideTheExchange = false;
    QTimer::singleShot(30ms, [&] {
        timerRanInsideTheExchange = hall::WaitDepth() > 0;
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
            QStringLiteral("a"));
    });

    QByteArray reply;
    EXPECT_TRUE(bus.SendCommand(1, 'Q', "0000", reply, hall::kCommandTimeout, 1));
    EXPECT_EQ(window.keys, 0) << "a key reached the window inside the exchange";
    EXPECT_TRUE(timerRanInsideTheExchange) << "timers must keep running inside the exchange";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.keys == 1; }, 1000));
}
