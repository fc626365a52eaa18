// The splash window: its texts, the installation's own logo, the countdown, and the closes
// that end the start's wait early.
#include "mainapp/ui/frmsplash.h"

#include "tests/support/printers.h"
#include "tests/support/screenshot.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using hall::frmSplash;
using hall::test::TestDir;
using namespace Qt::StringLiterals;

namespace {

// Reads the text of the child label with this object name; the name must exist in the splash, or
// the lookup returns null and is dereferenced.
QString Text(const frmSplash &splash, const QString &label)
{
    return splash.findChild<QLabel *>(label)->text();
}

// Gives the size of the pixmap shown in "Image2"; 96 by 96 is the drawn logo used when the folder
// has no usable logo file.
QSize LogoSize(const frmSplash &splash)
{
    return splash.findChild<QLabel *>(u"Image2"_s)->pixmap().size();
}

} // namespace

TEST(frmSplash, ShowsTheVersionAndCountsDown)
{
    TestDir dir;
    frmSplash splash(dir.Path(), u"6.10.8.4"_s);
    EXPECT_TRUE(splash.Loaded());
    EXPECT_EQ(Text(splash, u"lblVersion"_s), u"Version 6.10.8-build4"_s);
    EXPECT_EQ(Text(splash, u"lblProductName"_s), u"Orvin6"_s);
    EXPECT_EQ(Text(splash, u"Label1_0"_s), u"Orvin Queue-Management System"_s);
    EXPECT_EQ(Text(splash, u"Label2"_s), u"System Initialization.."_s);
    EXPECT_EQ(LogoSize(splash), QSize(96, 96)) << "the drawn logo";
    // Each pair is a remaining time in seconds and the expected text; 4.7 shows "4" and 0.4 shows
    // "0", so the fraction is dropped, not rounded.
    for (const auto &[seconds, shown] :
         {std::pair{4.7f, u"4"_s}, std::pair{1.0f, u"1"_s}, std::pair{0.4f, u"0"_s}}) {
        splash.SetStatus(seconds);
        EXPECT_EQ(Text(splash, u"lblStatus"_s), shown) << seconds;
    }
    splash.show();
    hall::test::SaveScreenshot(&splash, u"frmSplash"_s);
    // Closing the window is what clears Loaded, and the start's wait watches that flag.
    splash.close();
    EXPECT_FALSE(splash.Loaded());
}

TEST(frmSplash, TheInstallationsLogoInAnyCase)
{
    TestDir dir;
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // A 40 by 30 picture under an upper-case name: the pixmap can only be 40 by 30 if this file
    // was read.
    ASSERT_TRUE(logo.save(dir.File(u"SLogo.BMP"_s), "BMP"));
    EXPECT_EQ(LogoSize(frmSplash(dir.Path(), u"6.0.0.1"_s)), QSize(40, 30));

    // A file that is no picture is passed over.
    QFile broken(dir.File(u"SLogo.BMP"_s));
    // Truncate overwrites the valid bitmap, so the same name now holds bytes that begin like a
    // bitmap but are not one.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("BM not a bitmap");
    broken.close();
    frmSplash splash(dir.Path(), u"6.0.0.1"_s);
    // The drawn 96 by 96 logo is used instead, and the splash still loads.
    EXPECT_EQ(LogoSize(splash), QSize(96, 96));
    EXPECT_TRUE(splash.Loaded());
}

TEST(frmSplash, AKeyOrAClickClosesItOnce)
{
    TestDir dir;
    // Each case names one way of closing, passed to SCOPED_TRACE so a failure shows which way
    // failed.
    struct Case
    {
        const char *name;
        std::function<void(frmSplash &)> act;
    };
    const Case cases[] = {
        {"key", [](frmSplash &s) { QTest::keyClick(&s, Qt::Key_Space); }},
        {"logo",
         [](frmSplash &s) {
             QTest::mouseClick(s.findChild<QWidget *>(u"Image2"_s), Qt::LeftButton);
         }},
        {"title",
         [](frmSplash &s) {
             QTest::mouseClick(s.findChild<QWidget *>(u"Label1_0"_s), Qt::LeftButton);
         }},
        {"frame",
         [](frmSplash &s) {
             QTest::mouseClick(s.findChild<QWidget *>(u"Frame1"_s), Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh splash for each case, so each signal count starts from zero.
        frmSplash splash(dir.Path(), u"6.0.0.1"_s);
        QSignalSpy unloaded(&splash, &frmSplash::Unloaded);
        splash.show();
        c.act(splash);
        EXPECT_FALSE(splash.Loaded());
        EXPECT_FALSE(splash.isVisible());
        // A second close after the key or click must not emit Unloaded again, which the count of 1
        // checks.
        splash.close();
        EXPECT_EQ(unloaded.count(), 1);
    }
}
