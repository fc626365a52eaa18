// The filter that drops input an exchange held back, on a window whose stamp clock the test
// sets: which presses it drops around the end of an exchange.
#include "tools/orvdiag/heldinput.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using hall::HeldInputFilter;

namespace {

class HeldInputTest : public ::testing::Test
{
protected:
    HeldInputTest()
    {
        window.resize(200, 100);
        button = new QPushButton(QStringLiteral("Test"), &window);
        button->setGeometry(10, 10, 100, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        filter = new HeldInputFilter(&window, [this] { return now; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A press and release on the button stamped `stamp`, as the window system delivers them.
    void Click(quint64 stamp)
    {
        const QPointF at = button->mapTo(&window, button->rect().center());
        QWindow *handle = window.windowHandle();
        using WSI = QWindowSystemInterface;
        WSI::handleMouseEvent<WSI::SynchronousDelivery>(handle, stamp, at, handle->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        QEvent::MouseButtonPress);
        WSI::handleMouseEvent<WSI::SynchronousDelivery>(handle, stamp, at, handle->mapToGlobal(at),
                                                        Qt::NoButton, Qt::LeftButton,
                                                        QEvent::MouseButtonRelease);
    }

    QWidget window;
    QPushButton *button = nullptr;
    HeldInputFilter *filter = nullptr;
    quint64 now = 0;
    int clicks = 0;
};

} // namespace

TEST_F(HeldInputTest, OnlyPressesStampedBeforeTheEndOfTheExchangeAreDropped)
{
    struct Case
    {
        const char *what;
        quint64 end;   // the stamp clock when the exchange ended
        quint64 press; // the press's stamp
        bool actedOn;
    };
    const Case cases[] = {
        {"made early in the exchange", 5000, 4000, false},
        {"made in its last millisecond", 5000, 4999, false},
        {"made in the millisecond it ended", 5000, 5000, true},
        {"made the millisecond after", 5000, 5001, true},
        {"without a stamp", 5000, 0, true},
        // X times are 32 bits and wrap after 49 days.
        {"made before the clock wrapped", 0xFFFFFFF0, 0xFFFFFFE0, false},
        {"made after the clock wrapped", 0xFFFFFFF0, 0x5, true},
    };
    for (const Case &c : cases) {
        now = c.end;
        filter->ExchangeEnded();
        const int before = clicks;
        Click(c.press);
        EXPECT_EQ(clicks - before, c.actedOn ? 1 : 0) << c.what;
    }
}

TEST_F(HeldInputTest, BeforeAnyExchangeEveryPressIsActedOn)
{
    now = 5000;
    Click(1);
    Click(4999);
    EXPECT_EQ(clicks, 2);
}
