// The main windows' shared tray menu and web page: the menu as both windows build it, and
// which addresses the web entry opens.
#include "engine/shared/ui/mainwindowtray.h"

#include "engine/shared/ui/frmsystray.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

using hall::TrayCommand;
using namespace Qt::StringLiterals;

TEST(MainWindowTray, TheMenuOpensGoesToTheWebPageAndExits)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    // Both values of the web flag build the same five entries; only whether the website entry is
    // enabled follows the flag.
    for (const bool web : {true, false}) {
        SCOPED_TRACE(web);
        // The arguments are the icon, the caption of the first entry, whether the web entry is
        // enabled, and the tip text.
        const auto tray = hall::MakeMainWindowTray(QIcon(pixmap), u"&Open"_s, web, u"tip"_s);
        const QList<QAction *> actions = tray->Menu()->actions();
        ASSERT_EQ(actions.size(), 5);
        EXPECT_EQ(actions[0]->text(), u"&Open"_s);
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text(), u"&Zel Website"_s);
        EXPECT_EQ(actions[2]->isEnabled(), web);
        EXPECT_TRUE(actions[3]->isSeparator());
        EXPECT_EQ(actions[4]->text(), u"&Exit"_s);
    }
    // TrayCommandOf maps each menu key to a command; an empty key maps to None.
    EXPECT_EQ(hall::TrayCommandOf(u"open"_s), TrayCommand::Open);
    EXPECT_EQ(hall::TrayCommandOf(u"web"_s), TrayCommand::WebPage);
    EXPECT_EQ(hall::TrayCommandOf(u"close"_s), TrayCommand::Exit);
    EXPECT_EQ(hall::TrayCommandOf(QString()), TrayCommand::None);
}

TEST(MainWindowTray, OnlyAWebPageIsOpened)
{
    struct Case
    {
        const char *address;
        bool opened;
    };
    // Only http and https addresses are opened, the scheme matched regardless of case; other
    // schemes, a bare path and an address without a scheme each get the "Web Page not Opened" box
    // instead.
    const Case cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/x", true},
        {"file:///bin/sh", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"/usr/bin/xterm", false},
        {"example.com", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        QList<QUrl> opened;
        // A fresh answerer per case collects only the boxes that case shows, so the counts belong
        // to one address.
        hall::test::BoxAnswerer boxes;
        // The opener is passed in as a callable; here it records the address and reports success,
        // so no browser is started.
        hall::OpenWebPage(nullptr, QString::fromLatin1(c.address), [&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
        EXPECT_EQ(boxes.Texts(), c.opened ? QStringList() : QStringList{u"Web Page not Opened"_s});
    }
    // No address: nothing opened and nothing said.
    hall::test::BoxAnswerer boxes;
    bool called = false;
    hall::OpenWebPage(nullptr, QString(), [&called](const QUrl &) { return called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}
