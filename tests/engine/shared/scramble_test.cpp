// Password scrambling: reversible, same length, refuses what it cannot store.
#include "engine/shared/scramble.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using namespace hall;

TEST(Scramble, RoundTripsAndKeepsTheLength)
{
    const QByteArray texts[] = {"", "a", "sa", "Pass word 123!", QByteArray(300, 'x'),
                                QByteArray("\x00\x01\x7f\xc8", 4)};
    for (const QByteArray &plain : texts) {
        SCOPED_TRACE(plain.toHex().constData());
        QByteArray scrambled, back;
        ASSERT_TRUE(ScrambleText(plain, scrambled));
        EXPECT_EQ(scrambled.size(), plain.size());
        if (!plain.isEmpty())
            EXPECT_NE(scrambled, plain);
        ASSERT_TRUE(UnscrambleText(scrambled, back));
        EXPECT_EQ(back, plain);
    }
}

TEST(Scramble, OffsetDependsOnlyOnThePosition)
{
    // "AAA" moves each A by its own position's offset, whatever the text around it.
    QByteArray s;
    ASSERT_TRUE(ScrambleText("AAA", s));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<unsigned char>(s.at(i)), 'A' + ScrambleOffset(i + 1));
    QByteArray t;
    ASSERT_TRUE(ScrambleText("AZA", t));
    EXPECT_EQ(s.at(0), t.at(0));
    EXPECT_EQ(s.at(2), t.at(2));
}

TEST(Scramble, RefusesCodesOutsideAByte)
{
    QByteArray out = "untouched";
    EXPECT_FALSE(ScrambleText("\xff", out));
    EXPECT_FALSE(UnscrambleText("\x01", out));
    EXPECT_EQ(out, "untouched");
}
