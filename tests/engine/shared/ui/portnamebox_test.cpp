// The port list box: a device path longer than the box shows where two adapters differ
// (an FTDI adapter's serial number, a second port's interface), never the folder and maker
// that every such path shares; the whole path is the tooltip, and the open list is wide
// enough for the longest name.
#include "engine/shared/ui/portnamebox.h"

#include <QAbstractItemView>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PortNameBox, ShortNamesLeaveOutWhatEveryByIdPathShares)
{
    const struct
    {
        QString name;
        QString shown;
    } cases[] = {
        {u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0"_s,
         u"FTDI_FT232R_USB_UART_A10KZ3QB"_s},
        {u"/dev/serial/by-id/usb-Prolific_USB-Serial_Controller_D-if01-port0"_s,
         u"Prolific_USB-Serial_Controller_D-if01-port0"_s},
        {u"/dev/serial/by-id/pci-Brainboxes_Duo-if00-port0"_s, u"pci-Brainboxes_Duo"_s},
        {u"/dev/ttyUSB0"_s, u"/dev/ttyUSB0"_s},
        {u"COM1"_s, u"COM1"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hall::ShortPortName(c.name), c.shown) << c.name.toStdString();
}

TEST(PortNameBox, TwoAdaptersOfOneKindShowTheirSerialNumbersAtTheNarrowestWidth)
{
    const QString first = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3QB-if00-port0"_s;
    const QString second = u"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ9XW-if00-port0"_s;
    const QString dual = u"/dev/serial/by-id/usb-Prolific_Controller_D-if01-port0"_s;
    hall::PortNameBox box;
    box.addItems({u"COM1"_s, first, second, dual});
    const QFontMetrics metrics = box.fontMetrics();
    // As narrow as a port panel makes it: room for a dozen characters.
    box.resize(metrics.horizontalAdvance(u"…UART_A10KZ3QB"_s) + 40, box.sizeHint().height());

    box.setCurrentIndex(1);
    const QString shownFirst = box.DisplayedText();
    EXPECT_TRUE(shownFirst.endsWith(u"A10KZ3QB"_s)) << shownFirst.toStdString();
    EXPECT_EQ(box.toolTip(), first);
    box.setCurrentIndex(2);
    const QString shownSecond = box.DisplayedText();
    EXPECT_TRUE(shownSecond.endsWith(u"A10KZ9XW"_s)) << shownSecond.toStdString();
    EXPECT_EQ(box.toolTip(), second);
    box.setCurrentIndex(3);
    EXPECT_TRUE(box.DisplayedText().endsWith(u"if01-port0"_s));
    EXPECT_EQ(box.toolTip(), dual);

    // A short name is shown whole; a box wide enough shows the telling part whole.
    box.setCurrentIndex(0);
    EXPECT_EQ(box.DisplayedText(), u"COM1"_s);
    EXPECT_EQ(box.toolTip(), u"COM1"_s);
    box.setCurrentIndex(1);
    box.resize(metrics.horizontalAdvance(first) + 80, box.height());
    EXPECT_EQ(box.DisplayedText(), u"FTDI_FT232R_USB_UART_A10KZ3QB"_s);

    // The list shows whole names.
    box.resize(120, box.height());
    EXPECT_GT(box.PopupWidth(), metrics.horizontalAdvance(second));
    box.show();
    box.showPopup();
    EXPECT_GE(box.view()->width(), box.PopupWidth());
    box.hidePopup();
}
