// Frame building, escaping, the checksum test and the line time, against frames worked by
// hand.
#include "engine/bus/busframe.h"

#include "tests/support/frames.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::AddFrameChecksum;
using hall::BuildCommandFrame;
using hall::chkCS;
using hall::EscapeMsg;
using hall::test::Framed;
using hall::test::Stx;

namespace {

QByteArray Bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(BusFrame, BuildsTheKnownFrames)
{
    struct Case
    {
        const char *name;
        QByteArray built;
        QByteArray expected;
    };
    const Case cases[] = {
        {"the test window's example: address 32, sequence 1, nine data bytes",
         AddFrameChecksum("P10AQ1000/0000"), Framed("P10AQ1000/0000F5")},
        {"address 1, sequence 9, Q 0000", BuildCommandFrame(1, '9', 'Q', "0000"),
         Framed("1905Q0000E2")},
        {"broadcast: 0xAF and *", BuildCommandFrame(127, '*', 'U', "1234"),
         Bytes("02 af 2a 30 35 55 31 32 33 34 35 46 03")},
        {"no data: the length counts the letter alone", BuildCommandFrame(1, '4', 'Q', {}),
         Framed("1401Q19")},
        {"routed through hub 5 to unit 9", BuildCommandFrame(5, '0', 'N', "9Q0000"),
         Framed("5007N9Q000066")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(BusFrame, LengthFieldKeepsTheLowTwoHexDigits)
{
    const QByteArray frame = BuildCommandFrame(1, '0', 'K', QByteArray(255, 'A'));
    EXPECT_EQ(frame.mid(3, 2), "00");
    EXPECT_EQ(frame.right(3), "CD\x03");
    EXPECT_EQ(BuildCommandFrame(1, '0', 'K', QByteArray(15, 'A')).mid(3, 2), "10");
}

TEST(BusFrame, EscapeMsgEscapesTheFourControlBytes)
{
    EXPECT_EQ(EscapeMsg(Bytes("01 02 03 04 06 c0")), Bytes("01 c0 22 c0 23 04 c0 26 c0 e0"));
    EXPECT_EQ(EscapeMsg(Bytes("1b 02 03")), Bytes("1b c0 22 c0 23"));
    EXPECT_EQ(EscapeMsg({}), QByteArray());
    const QByteArray plain = Bytes("00 05 07 20 7f ff c1");
    EXPECT_EQ(EscapeMsg(plain), plain);
}

TEST(BusFrame, WireBytesStopAtTheFirstEtx)
{
    // An unescaped 0x03 in the data ends the transmission there.
    const QByteArray frame = BuildCommandFrame(1, '0', 'O', Bytes("41 03 42"));
    EXPECT_EQ(hall::WireBytes(frame), Framed("1004OA"));
    const QByteArray clean = BuildCommandFrame(1, '0', 'Q', "0000");
    EXPECT_EQ(hall::WireBytes(clean), clean);
}

TEST(BusFrame, ChecksumTest)
{
    struct Case
    {
        const char *name;
        QByteArray frame; // STX to the last checksum character, no ETX
        bool good;
    };
    const Case cases[] = {
        {"the example", "\x02P10AQ1000/0000F5", true},
        {"lower-case digits", "\x02P10AQ1000/0000f5", true},
        {"off by one", "\x02P10AQ1000/0000F6", false},
        {"four characters are too few", Stx("103"), false},
        // 0x02 + '1' + '0' = 0x63, so "63" is the sum of the first three.
        {"five characters with a good sum", Stx("1063"), true},
        // Non-hex digits read as 0 from the first one on: "6G" is 0x60, "G3" is 0x00.
        {"a non-hex second digit reads as 0", Stx("0.6G"), true},
        {"a non-hex first digit zeroes both", QByteArray("\x02\x01\xfd") + "G3", true},
        {"a non-hex first digit against a non-zero sum", Stx("11G3"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chkCS(c.frame), c.good);
    }
}

TEST(BusFrame, LineTimeAt8N1)
{
    // Ten bits a byte: 960 bytes take one second at 9600 baud.
    EXPECT_EQ(hall::LineTime(960, 9600), std::chrono::seconds(1));
    EXPECT_EQ(hall::LineTime(12, 9600), std::chrono::microseconds(12'500));
    EXPECT_EQ(hall::LineTime(10, 0), std::chrono::microseconds(0));
}
