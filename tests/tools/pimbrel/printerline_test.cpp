// The uploader's port names and caption, and the receive log's lines.
#include "tools/pimbrel/printerline.h"

#include "engine/shared/inifile.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

using hall::PrinterPortOf;
using hall::test::TestDir;
using namespace Qt::StringLiterals;

// Each device string goes through PrinterPortOf and then PortCaption. A COM name gives its number,
// in any letter case and ignoring letters after the digits, and its caption is rebuilt as "COM"
// plus that number. A "/dev/" path gives port 0 and keeps its own name in the caption.
TEST(PrinterLine, PortOfTheDeviceValue)
{
    struct Case
    {
        const char *device;
        int portNo;
        QString opened;
    } cases[] = {
        {"COM3", 3, u"COM3 Opened."_s},
        {"com12", 12, u"COM12 Opened."_s},
        {"COM3x", 3, u"COM3 Opened."_s},
        {"COMx", 0, u"COM0 Opened."_s},
        {"COM99999", 0, u"COM0 Opened."_s}, // past the port variable
        {"/dev/pts/7", 0, u"/dev/pts/7 Opened."_s},
        {"/dev/ttyUSB0", 0, u"/dev/ttyUSB0 Opened."_s},
        {"/etc/passwd", 0, u"COM0 Opened."_s}, // no serial device: names no port
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        const hall::PrinterPortName port = PrinterPortOf(c.device);
        EXPECT_EQ(port.PortNo, c.portNo);
        EXPECT_EQ(hall::PortCaption(port, true), c.opened);
    }
    // Device holds the string as it was passed, for a COM name and for a device path alike.
    EXPECT_EQ(PrinterPortOf("COM3").Device, "COM3");
    EXPECT_EQ(PrinterPortOf("/dev/pts/7").Device, "/dev/pts/7");
    // With false as the second argument, the caption ends in " fail." instead of " Opened.".
    EXPECT_EQ(hall::PortCaption(PrinterPortOf("COM2"), false), u"COM2 fail."_s);
}

TEST(PrinterLine, WithoutADeviceTheCaptionNamesCom1)
{
    TestDir dir;
    // Corsys.ini is only named inside the scratch folder and never written, so ReadPrinterPort
    // falls back to COM1.
    const hall::IniFile missingFile(dir.File(u"Corsys.ini"_s));
    EXPECT_EQ(hall::PortCaption(hall::ReadPrinterPort(missingFile), false), u"COM1 fail."_s);
    // An empty Device value gets the same COM1 fallback as a missing file.
    const hall::IniFile emptyKey(dir.Write(u"Other.ini"_s, "[Comm]\r\nDevice=\r\nBaud=9600\r\n"));
    EXPECT_EQ(hall::ReadPrinterPort(emptyKey).Device, "COM1");
    // The section and key match in any letter case, and the blanks around '=' are dropped, so
    // "[comm] device = COM4" gives port 4.
    const hall::IniFile set(dir.Write(u"Set.ini"_s, "[comm]\r\ndevice = COM4\r\n"));
    EXPECT_EQ(hall::ReadPrinterPort(set).PortNo, 4);
}

TEST(PrinterLine, ReceivedBytesAsLogLines)
{
    const QDateTime at(QDate(2026, 12, 13), QTime(8, 5, 9));
    // XON (0x11) and XOFF (0x13) become their name plus the receive time. Any other byte becomes
    // its value in upper-case hex without a leading zero, read as unsigned: 0x0a gives "A" and
    // 0xff gives "FF".
    struct Case
    {
        char byte;
        QString line;
    } cases[] = {
        {'\x11', u"XON:2026-12-13 08:05:09"_s},
        {'\x13', u"XOFF:2026-12-13 08:05:09"_s},
        {'\x1b', u"1B"_s},
        {'\x0a', u"A"_s},
        {'\x00', u"0"_s},
        {'\xff', u"FF"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hall::ReceivedByteText(c.byte, at), c.line);
}
