// The notification-area icon: its menu, and the mouse on it as the owner hears it.
#include "engine/shared/ui/frmsystray.h"

#include "tests/support/printers.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

using hall::frmSysTray;
using namespace Qt::StringLiterals;

namespace {

// A 16×16 pixmap filled with one colour gives an icon with its own cacheKey, so icons of different
// colours can be told apart by key.
QIcon Plain(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

// AddMenuItem returns each item's index in the order added; the caption "-" makes a separator, and
// the third argument marks the default item, which is drawn bold.
TEST(SysTray, MenuItemsKeepTheirIndexKeyAndDefault)
{
    frmSysTray tray(Plain(Qt::blue));
    EXPECT_EQ(tray.AddMenuItem(u"&Open"_s, u"open"_s, true), 0);
    EXPECT_EQ(tray.AddMenuItem(u"-"_s, QString(), false), 1);
    EXPECT_EQ(tray.AddMenuItem(u"&Exit"_s, u"close"_s, false), 2);

    const QList<QAction *> items = tray.Menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(tray.Menu()->defaultAction(), items[0]);
    EXPECT_TRUE(items[0]->font().bold());
    EXPECT_FALSE(items[2]->font().bold());

    // The spy records MenuClick arguments as index then key; triggering Exit before Open shows
    // each signal carries its own item's values and not merely the latest ones.
    QSignalSpy clicks(&tray, &frmSysTray::MenuClick);
    items[2]->trigger();
    items[0]->trigger();
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0], (QVariantList{2, u"close"_s}));
    EXPECT_EQ(clicks[1], (QVariantList{0, u"open"_s}));
}

TEST(SysTray, TheMouseOnTheIconBecomesTheOwnersEvents)
{
    const QIcon normal = Plain(Qt::blue);
    frmSysTray tray(normal);
    // The tray's QSystemTrayIcon child is found by type alone, so the test emits its activated
    // signal directly and needs no real notification area.
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    ASSERT_NE(icon, nullptr);
    QSignalSpy down(&tray, &frmSysTray::SysTrayMouseDown);
    QSignalSpy twice(&tray, &frmSysTray::SysTrayDoubleClick);
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    // Of the four activation reasons, Trigger and Context each become one SysTrayMouseDown,
    // carrying 1 and 2; DoubleClick becomes one SysTrayDoubleClick; MiddleClick raises neither.
    ASSERT_EQ(down.size(), 2);
    EXPECT_EQ(down[0][0].toInt(), 1) << "left";
    EXPECT_EQ(down[1][0].toInt(), 2) << "right";
    ASSERT_EQ(twice.size(), 1);

    // What was asked is kept, shown or not (this desktop has no notification area).
    EXPECT_EQ(tray.IconHandle().cacheKey(), normal.cacheKey());
    const QIcon warning = Plain(Qt::red);
    tray.SetIconHandle(warning);
    EXPECT_EQ(icon->icon().cacheKey(), warning.cacheKey());
    // The balloon's text, title, icon kind and 30000 ms timeout are all read back through
    // LastBalloon.
    tray.ShowBalloonTip(u"text"_s, u"title"_s, QSystemTrayIcon::Information, 30000);
    EXPECT_EQ(tray.LastBalloon().message, u"text"_s);
    EXPECT_EQ(tray.LastBalloon().title, u"title"_s);
    EXPECT_EQ(tray.LastBalloon().icon, QSystemTrayIcon::Information);
    EXPECT_EQ(tray.LastBalloon().timeoutMs, 30000);
}
