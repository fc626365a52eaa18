// The raw traffic as a technician reads it: each byte's readable form and the box that
// keeps only the latest traffic.
#include "engine/bus/rawtraffic.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::RawTrafficLog;

TEST(RawTraffic, BytesAreShownAsTextOrByTheirCode)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *shown;
    };
    const Case cases[] = {
        {"printable", "P10AQ", "P10AQ"},
        {"frame", QByteArray::fromHex("02 50 03"), "<2>P<3>"},
        {"CR LF and DEL", "\r\n\x7f", "\r\n\x7f"},
        {"NUL and high bytes", QByteArray::fromHex("00 c0 ff"), "<0><192><255>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hall::ReadableBytes(c.bytes), QString::fromLatin1(c.shown));
    }
    // A log shows one frame a line.
    RawTrafficLog log(100);
    log.Append(QByteArray::fromHex("02 31 03 02 32 03"));
    EXPECT_EQ(log.Text(), QStringLiteral("<2>1<3>\r\n<2>2<3>\r\n"));
}

TEST(RawTraffic, ABoxPastItsLimitIsEmptiedBeforeTheNextByte)
{
    RawTrafficLog log(6000);
    log.Append(QByteArray(6000, 'a'));
    EXPECT_EQ(log.Text().size(), 6000); // at the limit, not past it
    log.Append("b");
    EXPECT_EQ(log.Text().size(), 6001);
    EXPECT_EQ(log.Generation(), 0u);
    log.Append("cd");
    EXPECT_EQ(log.Text(), QStringLiteral("cd"));
    EXPECT_EQ(log.Generation(), 1u);
    log.Clear();
    EXPECT_TRUE(log.Text().isEmpty());
    EXPECT_EQ(log.Generation(), 2u);
}
