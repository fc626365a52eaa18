// Password scrambling: reversible, same length, refuses what it cannot store.
#include "engine/shared/scramble.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::ScrambleOffset;
using hall::ScrambleText;
using hall::UnscrambleText;

TEST(Scramble, RoundTripsAndKeepsTheLength)
{
    const QByteArray texts[] = {
        "", "a", "sa", "Pass word 123!", QByteArray(300, 'x'), QByteArray("\x00\x01\x7f\xc8", 4)};
    for (const QByteArray &plain : texts) {
        SCOPED_TRACE(plain.toHex().constData());
        QByteArray scrambled, back;
        ASSERT_TRUE(ScrambleText(plain, scrambled));
        EXPECT_EQ(scrambled.size(), plain.size());
        if (!plain.isEmpty()) {
            EXPECT_NE(scrambled, plain);
        }
        ASSERT_TRUE(UnscrambleText(scrambled, back));
        EXPECT_EQ(back, plain);
    }
}

TEST(Scramble, StoredFormsStayAsTheyAre)
{
    // Every stored [SQLLogin] Psw depends on these bytes: position i moves its byte up by
    // 7 + (13 i mod 31), worked by hand (20, 33, 15, 28, 10, 23, 36, 18 for positions 1
    // to 8; 7 and 20 again at 31 and 32).
    struct Case
    {
        const char *name;
        QByteArray plain;
        QByteArray stored;
    };
    const Case cases[] = {
        {"sa", "sa", QByteArray::fromHex("87 82")},
        {"eight positions", "Pass1234", QByteArray::fromHex("64 82 82 8f 3b 49 57 46")},
        {"the offsets repeat after 31", QByteArray(32, 'A'),
         QByteArray::fromHex("55 62 50 5d 4b 58 65 53 60 4e 5b 49 56 63 51 5e "
                             "4c 59 66 54 61 4f 5c 4a 57 64 52 5f 4d 5a 48 55")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray scrambled, back;
        ASSERT_TRUE(ScrambleText(c.plain, scrambled));
        EXPECT_EQ(scrambled, c.stored);
        ASSERT_TRUE(UnscrambleText(c.stored, back));
        EXPECT_EQ(back, c.plain);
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
