// The [Comm] settings, the device a port name opens, and the speed.
#include "engine/bus/commsettings.h"

#include "engine/shared/inifile.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

using hall::CommSettings;
using hall::IniFile;
using hall::test::TestDir;

// Load returns true only when [Comm] holds both Device and Baud. The later cases show that a
// missing Baud still takes Device, and that a file that does not exist leaves both fields as they
// were given.
TEST(CommSettings, LoadNeedsBothKeys)
{
    TestDir dir;
    IniFile ini(
        dir.Write(QStringLiteral("Corsys.ini"), "[Comm]\r\nDevice=COM3\r\nBaud= 9600 \r\n"));
    CommSettings settings;
    EXPECT_TRUE(LoadCommSettings(ini, settings));
    EXPECT_EQ(settings.Device, "COM3");
    EXPECT_EQ(settings.Baud, "9600");
    // LineSettings trims the speed before adding "n,8,1", so " 9600 " gives the same line string
    // as "9600".
    EXPECT_EQ(hall::LineSettings(" 9600 "), "9600,n,8,1");

    // Device present, Baud missing: the name is taken, the speed stays as it was.
    IniFile noBaud(dir.Write(QStringLiteral("nobaud.ini"), "[Comm]\r\nDevice=COM2\r\n"));
    CommSettings partial;
    EXPECT_FALSE(LoadCommSettings(noBaud, partial));
    EXPECT_EQ(partial.Device, "COM2");
    EXPECT_TRUE(partial.Baud.isEmpty());

    IniFile empty(dir.File(QStringLiteral("none.ini")));
    // The fields are filled beforehand so the test can see that a failed load writes nothing.
    CommSettings untouched{"COM1", "4800"};
    EXPECT_FALSE(LoadCommSettings(empty, untouched));
    EXPECT_EQ(untouched.Device, "COM1");
    EXPECT_EQ(untouched.Baud, "4800");
}

TEST(CommSettings, SaveWritesBothKeys)
{
    TestDir dir;
    IniFile ini(dir.File(QStringLiteral("Corsys.ini")));
    // Save returns true, and loading into fresh settings reads back both keys exactly as written.
    EXPECT_TRUE(SaveCommSettings(ini, {"/dev/pts/7", "19200"}));
    CommSettings back;
    EXPECT_TRUE(LoadCommSettings(ini, back));
    EXPECT_EQ(back.Device, "/dev/pts/7");
    EXPECT_EQ(back.Baud, "19200");
}

TEST(CommSettings, PortNamesThatOpenADevice)
{
    struct Case
    {
        QByteArray name;
        QString path;
    };
    // A COMn name, in either case, opens /dev/ttyS with n minus one, so COM1 is ttyS0 and com12 is
    // ttyS11. A name already under /dev passes through unchanged.
    const Case cases[] = {
        {"COM1", QStringLiteral("/dev/ttyS0")},
        {"COM3", QStringLiteral("/dev/ttyS2")},
        {"com12", QStringLiteral("/dev/ttyS11")},
        {"/dev/ttyUSB0", QStringLiteral("/dev/ttyUSB0")},
        {"/dev/ttyS4", QStringLiteral("/dev/ttyS4")},
        {"/dev/serial/by-id/usb-FTDI_1234-if00",
         QStringLiteral("/dev/serial/by-id/usb-FTDI_1234-if00")},
        {"/dev/pts/3", QStringLiteral("/dev/pts/3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.constData());
        QString path;
        EXPECT_TRUE(hall::PortDevicePath(c.name, path));
        EXPECT_EQ(path, c.path);
    }
}

TEST(CommSettings, PortNamesThatAreRefused)
{
    // The refused names are COM with no number or with 0, other prefixes, /dev/tty itself,
    // relative names, names outside /dev, paths that climb out through "..", an empty path
    // segment, and anything after a device name.
    const QByteArray bad[] = {
        "",
        "COM",
        "COM0",
        "COMx",
        "LPT1",
        "/dev/sda",
        "/dev/tty",
        "/dev/pts/",
        "/dev/pts/../sda",
        "/dev/ttyS0/../../etc",
        "ttyS0",
        "/tmp/pty",
        "/dev//ttyS0",
        "/dev/ttyUSB0/x",
    };
    for (const QByteArray &name : bad) {
        SCOPED_TRACE(name.constData());
        QString path;
        EXPECT_FALSE(hall::PortDevicePath(name, path));
    }
}

// BaudRate gives 0 for any text that is not a positive whole number once it is trimmed: empty,
// words, a sign or a fraction.
TEST(CommSettings, SpeedIsAPositiveWholeNumber)
{
    EXPECT_EQ(hall::BaudRate("9600"), 9600);
    EXPECT_EQ(hall::BaudRate(" 115200 "), 115200);
    EXPECT_EQ(hall::BaudRate(""), 0);
    EXPECT_EQ(hall::BaudRate("fast"), 0);
    EXPECT_EQ(hall::BaudRate("-9600"), 0);
    EXPECT_EQ(hall::BaudRate("96.5"), 0);
}

// Only the first eight names are fixed, so the list may hold more and the size is checked as at
// least 8.
TEST(CommSettings, PortListStartsWithCom1ToCom8)
{
    const QStringList names = hall::PortListNames();
    ASSERT_GE(names.size(), 8);
    EXPECT_EQ(names.first(), QStringLiteral("COM1"));
    EXPECT_EQ(names.at(7), QStringLiteral("COM8"));
}
