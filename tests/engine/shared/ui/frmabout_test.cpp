// The about box: its texts, the build information behind the logo, and the start of the
// system information tool.
#include "engine/shared/ui/aboutinfo.h"
#include "engine/shared/ui/frmabout.h"
#include "engine/shared/ui/sysinfo.h"

#include "tests/support/boxanswerer.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using hall::frmAbout;
using hall::test::BoxAnswerer;
using hall::test::TestDir;
using namespace Qt::StringLiterals;

// Each part is read as a number, so leading zeros drop (08 becomes 8, 0008 becomes 8), and missing
// parts become 0 ("7" becomes 7.0.0).
TEST(About, VersionLabelShowsPlainNumbers)
{
    struct Case
    {
        QString version;
        QString expected;
    };
    const Case cases[] = {
        {u"6.08.0008"_s, u"Version 6.8.8"_s},
        {u"6.8.0"_s, u"Version 6.8.0"_s},
        {u"7"_s, u"Version 7.0.0"_s},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.version.toStdString());
        EXPECT_EQ(hall::AboutVersionText(k.version), k.expected);
    }
}

// The fourth part turns into the build suffix with its leading zeros dropped (012 becomes
// build12); a version with only two parts gets .0 and build0.
TEST(About, VersionWithBuildReadsTheFourthPart)
{
    EXPECT_EQ(hall::VersionBuildText(u"6.10.8.4"_s), u"Version 6.10.8-build4"_s);
    EXPECT_EQ(hall::VersionBuildText(u"6.08.0.012"_s), u"Version 6.8.0-build12"_s);
    EXPECT_EQ(hall::VersionBuildText(u"6.8"_s), u"Version 6.8.0-build0"_s);
}

// The version line and "-SOFT COUNTER" are joined by CRLF. Printer codes 0, 1 and 2 give BIRCH,
// EPSON and ZONERICH, and code 7 gives UNKNOWN PRINTER.
TEST(About, BuildInformationNamesThePrinter)
{
    const QString head = u"Zel-Orvin version: 6.8.8\r\n-SOFT COUNTER\r\n"_s;
    EXPECT_EQ(hall::BuildInfoText(u"6.08.0008"_s, 0), head + u"-BIRCH"_s);
    EXPECT_EQ(hall::BuildInfoText(u"6.08.0008"_s, 1), head + u"-EPSON"_s);
    EXPECT_EQ(hall::BuildInfoText(u"6.08.0008"_s, 2), head + u"-ZONERICH"_s);
    EXPECT_EQ(hall::BuildInfoText(u"6.08.0008"_s, 7), head + u"-UNKNOWN PRINTER"_s);
}

// With SQL build info on, "-SQL" comes before "-SOFT COUNTER", and printer type 1 adds "-EPSON". A
// Shift+Control left click and a Shift right click show nothing; only a left click with Shift
// alone opens the box. The box shows 6.10.8, leaving out the fourth part.
TEST(About, TheLaterBuildsBuildInformationHasTheSqlLineAndNeedsShiftAlone)
{
    frmAbout about(u"Orvin"_s, u"6.10.8.6"_s);
    about.SetSqlBuildInfo(true);
    about.SetPrinterType(1);
    QLabel *logo = about.findChild<QLabel *>(u"Image1"_s);
    // Collects the message boxes shown from here on, so their texts and icons can be checked.
    BoxAnswerer boxes;
    QTest::mouseClick(logo, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::mouseClick(logo, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    QTest::mouseClick(logo, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], u"Zel-Orvin version: 6.10.8\r\n-SQL\r\n-SOFT COUNTER\r\n-EPSON"_s);
}

TEST(About, WindowShowsTheProgramAndItsVersion)
{
    // Both title labels show the same text, and the version drops its leading zeros.
    frmAbout about(u"Orvdiag"_s, u"6.08.0008"_s);
    BoxAnswerer boxes;
    EXPECT_EQ(about.windowTitle(), u"About Orvdiag"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"lblVersion"_s)->text(), u"Version 6.8.8"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"lblTitle_0"_s)->text(), u"Queue Management System"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"lblTitle_1"_s)->text(), u"Queue Management System"_s);

    QLabel *logo = about.findChild<QLabel *>(u"Image1"_s);
    // With no SetMakerLines call, every lblMaker_ label stays hidden.
    for (QLabel *maker : about.findChildren<QLabel *>(QRegularExpression(u"^lblMaker_"_s)))
        EXPECT_TRUE(maker->isHidden()) << "no maker lines were given";
    QTest::mouseClick(logo, Qt::LeftButton);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << "a plain click shows nothing";
    // A Shift left click shows exactly one box, with no icon, that begins with the plain version
    // line.
    QTest::mouseClick(logo, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(u"Zel-Orvin version: 6.8.8"_s));
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::NoIcon);
}

TEST(About, MakerLinesAndNoBuildInformationWhereTheProgramHasNone)
{
    frmAbout about(u"Sonvik"_s, u"6.2.0.0"_s);
    about.SetMakerLines({u"one"_s, u"two"_s});
    about.SetBuildInfoShown(false);
    EXPECT_EQ(about.findChild<QLabel *>(u"lblVersion"_s)->text(), u"Version 6.2.0"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"lblMaker_0"_s)->text(), u"one"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"lblMaker_1"_s)->text(), u"two"_s);
    EXPECT_FALSE(about.findChild<QLabel *>(u"lblMaker_1"_s)->isHidden());
    EXPECT_TRUE(about.findChild<QLabel *>(u"lblMaker_2"_s)->isHidden());

    BoxAnswerer boxes;
    QTest::mouseClick(about.findChild<QLabel *>(u"Image1"_s), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST(About, VersionAndFeatureLinesOfTheMainProgram)
{
    // lblFeature stays hidden until SetFeatureText is called. SetVersionText replaces the derived
    // version label word for word, newline included.
    frmAbout about(u"Orvin"_s, u"6.10.8.4"_s);
    QLabel *feature = about.findChild<QLabel *>(u"lblFeature"_s);
    ASSERT_NE(feature, nullptr);
    EXPECT_TRUE(feature->isHidden()) << "none until set";
    about.SetVersionText(u"Version 6.10.8-build4\nNET support"_s);
    about.SetFeatureText(u"Database: SQLite"_s);
    EXPECT_EQ(about.findChild<QLabel *>(u"lblVersion"_s)->text(),
              u"Version 6.10.8-build4\nNET support"_s);
    EXPECT_EQ(feature->text(), u"Database: SQLite"_s);
    EXPECT_FALSE(feature->isHidden());
}

TEST(About, SystemInfoStartsTheFirstToolFoundOrSaysItIsUnavailable)
{
    // With only an empty folder on the search path, the button shows one Critical box saying the
    // tool is unavailable.
    TestDir empty;
    frmAbout about(u"Orvdiag"_s, u"6.8.0"_s);
    BoxAnswerer boxes;
    about.SetSysInfoSearchPaths({empty.Path()});
    about.findChild<QPushButton *>(u"cmdSysInfo"_s)->click();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], u"System Information Is Unavailable At This Time"_s);
    EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);

    // A tool on the search path is started.
    TestDir tools;
    const QString marker = tools.File(u"started"_s);
    // The script is named after the last entry of SysInfoTools, so FindSysInfoTool finds it in the
    // folder; when run, it touches the marker file.
    const QString tool = tools.Write(hall::SysInfoTools().last(),
                                     "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
    // The owner can read and execute the tool; it is never written again.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(hall::FindSysInfoTool(hall::SysInfoTools(), {tools.Path()}), tool);
    about.SetSysInfoSearchPaths({tools.Path()});
    about.findChild<QPushButton *>(u"cmdSysInfo"_s)->click();
    // Clicking starts the tool without waiting for it, so the test polls up to 5 seconds for the
    // marker; the box count staying at 1 shows no error box was added.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    EXPECT_EQ(boxes.Boxes().size(), 1) << "no second box";
}
