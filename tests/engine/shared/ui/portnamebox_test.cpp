// The port list box: a device path longer than the box shows its start and its end, so two
// adapters that differ only at the end are told apart; the whole path is the tooltip, and
// the open list is wide enough for the longest name.
#include "engine/shared/ui/portnamebox.h"

#include <QAbstractItemView>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PortNameBox, ALongDevicePathShowsItsStartAndEndAndIsWholeInTheTip)
{
    const QString first =
        u"/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D-if00-port0"_s;
    const QString second =
        u"/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D-if01-port0"_s;
    hall::PortNameBox box;
    box.addItems({u"COM1"_s, first, second});
    const QFontMetrics metrics = box.fontMetrics();
    box.resize(metrics.horizontalAdvance(u"/dev/serial/…if00-port0"_s) + 60,
               box.sizeHint().height());

    box.setCurrentIndex(1);
    const QString shown = box.DisplayedText();
    EXPECT_LT(shown.size(), first.size());
    EXPECT_TRUE(shown.startsWith(u"/dev/"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"if00-port0"_s)) << shown.toStdString();
    EXPECT_EQ(box.toolTip(), first);

    box.setCurrentIndex(2);
    EXPECT_TRUE(box.DisplayedText().endsWith(u"if01-port0"_s));
    EXPECT_EQ(box.toolTip(), second);

    // A short name is shown whole; a box wide enough shows the path whole.
    box.setCurrentIndex(0);
    EXPECT_EQ(box.DisplayedText(), u"COM1"_s);
    EXPECT_EQ(box.toolTip(), u"COM1"_s);
    box.setCurrentIndex(1);
    box.resize(metrics.horizontalAdvance(first) + 80, box.height());
    EXPECT_EQ(box.DisplayedText(), first);

    box.resize(120, box.height());
    EXPECT_GT(box.PopupWidth(), metrics.horizontalAdvance(second));
    box.show();
    box.showPopup();
    EXPECT_GE(box.view()->width(), box.PopupWidth());
    box.hidePopup();
}
