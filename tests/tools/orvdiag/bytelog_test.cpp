// The byte log: how each byte reads, the line break after ETX, and the size limit.
#include "tools/orvdiag/bytelog.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::ByteLog;
using hall::kByteLogLimit;

TEST(ByteLog, BytesReadAsTheLineCarriedThem)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"printable", "P0.00", QStringLiteral("P0.00")},
        {"STX", "\x02", QStringLiteral("<2>")},
        {"ETX ends the line",
         "\x03"
         "A",
         QStringLiteral("<3>\r\nA")},
        {"CR and LF as themselves", "\r\n", QStringLiteral("\r\n")},
        {"space and DEL are the range's ends", " \x7f", QStringLiteral(" \x7f")},
        {"control and high bytes in decimal", QByteArray("\x00\x06\x1f\x80\xff", 5),
         QStringLiteral("<0><6><31><128><255>")},
    };
    // Each case uses a fresh log, so no text carries over between cases.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ByteLog log;
        log.Append(k.bytes);
        EXPECT_EQ(log.Text(), k.expected);
    }
}

TEST(ByteLog, NeverHoldsMoreThanTheLimitAfterAByte)
{
    ByteLog log;
    log.Append(QByteArray(kByteLogLimit, 'A'));
    EXPECT_EQ(log.Text().size(), kByteLogLimit) << "exactly the limit is kept";
    log.Append("A");
    // A byte that takes the log past the limit empties it instead of trimming it.
    EXPECT_TRUE(log.Text().isEmpty());

    // A byte written as several characters empties a log it takes past the limit.
    log.Append(QByteArray(kByteLogLimit - 2, 'A'));
    // This byte is written as five characters, taking the length from limit − 2 to limit + 3. That
    // is past the limit, so the log empties.
    log.Append("\xff");
    EXPECT_TRUE(log.Text().isEmpty());

    quint64 emptied = log.Generation();
    for (int i = 0; i < 3 * kByteLogLimit; ++i) {
        // Multiplying by 7 cycles through all byte values, mixing one-character forms with
        // multi-character ones.
        log.Append(QByteArray(1, static_cast<char>(i * 7)));
        ASSERT_LE(log.Text().size(), kByteLogLimit) << "after byte " << i;
    }
    // Generation rose at least once while the loop pushed the log past the limit.
    EXPECT_GT(log.Generation(), emptied);
}
