// What the diagnostics window takes from [Comm] Device and Baud, and what it gives its
// control.
#include "tools/orvdiag/diagstart.h"

#include "engine/shared/inifile.h"
#include "tests/support/fakeclock.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tools/orvdiag/qcomm.h"

#include <gtest/gtest.h>

using hall::DiagPortSettings;
using hall::IniFile;
using hall::QComm;
using hall::test::FakeClock;
using hall::test::TestDir;

// Each case gives the ini text and what is expected back: whether the settings are applied, the
// port text and speed read, and the control's port name and baud afterwards.
TEST(DiagStart, CommKeysGiveTheControlsPortAndThePanesText)
{
    struct Case
    {
        const char *name;
        QByteArray ini;
        bool apply;
        const char *portText;
        int speed;
        QByteArray friendlyName; // of the control afterwards
        QByteArray baud;
    };
    // Apply is set only when both Device and Baud are read, and " 9600 " is taken once its spaces
    // are trimmed. With no Device the port text is COM0, and a path outside the serial devices
    // also becomes COM0 while its Baud still applies. Without Apply the control keeps its own COM1
    // at 38400.
    const Case cases[] = {
        {"both keys", "[Comm]\r\nDevice=COM3\r\nBaud= 9600 \r\n", true, "COM3", 9600, "COM3",
         "9600"},
        {"Device alone keeps the control's own", "[Comm]\r\nDevice=COM3\r\n", false, "COM3", 0,
         "COM1", "38400"},
        {"no keys", "", false, "COM0", 0, "COM1", "38400"},
        {"a device path", "[Comm]\r\nDevice=/dev/ttyUSB0\r\nBaud=19200\r\n", true, "/dev/ttyUSB0",
         19200, "/dev/ttyUSB0", "19200"},
        {"a path outside the serial devices", "[Comm]\r\nDevice=/etc/passwd\r\nBaud=9600\r\n", true,
         "COM0", 9600, "COM0", "9600"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TestDir dir;
        const IniFile ini(dir.Write(QStringLiteral("Corsys.ini"), k.ini));
        const DiagPortSettings settings = hall::ReadDiagPortSettings(ini);
        EXPECT_EQ(settings.Apply, k.apply);
        EXPECT_EQ(settings.PortText(), QString::fromLatin1(k.portText));
        EXPECT_EQ(settings.Speed, k.speed);
        EXPECT_TRUE(settings.Error.isEmpty());
        FakeClock clock;
        QComm comm(clock);
        // When Apply is false, the control's port and baud are left as they were.
        hall::ApplyDiagPortSettings(settings, comm);
        EXPECT_EQ(comm.FriendlyName(), k.friendlyName);
        EXPECT_EQ(comm.BaudRate(), k.baud);
    }
}

TEST(DiagStart, BaudThatIsNotANumberIsReportedAndNotUsed)
{
    TestDir dir;
    const IniFile ini(
        dir.Write(QStringLiteral("Corsys.ini"), "[Comm]\r\nDevice=COM2\r\nBaud=fast\r\n"));
    // A Baud that is not a number clears Apply and fills Error, yet Device is still read for the
    // port text.
    const DiagPortSettings settings = hall::ReadDiagPortSettings(ini);
    EXPECT_FALSE(settings.Apply);
    EXPECT_EQ(settings.Error, QStringLiteral("Invalid [Comm] Baud in Corsys.ini: fast"));
    EXPECT_EQ(settings.PortText(), QStringLiteral("COM2"));
}
