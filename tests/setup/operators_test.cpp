// The operator number typed in "Edit User".
#include "setup/operators.h"

#include <gtest/gtest.h>

TEST(Operators, AUserIdIsAWholeNumberOfSixteenBits)
{
    const struct
    {
        const char *text;
        int16_t id;
    } good[] = {{"7", 7}, {"07", 7}, {" 42 ", 42}, {"-5", -5}, {"+3", 3}, {"32767", 32767}};
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        int16_t id = 0;
        ASSERT_TRUE(hall::ParseUserId(QString::fromLatin1(c.text), id));
        EXPECT_EQ(id, c.id);
    }
    // "32768" is one past the largest 16-bit value. Starting from 99 shows that a rejected text
    // leaves `id` unwritten.
    for (const char *bad : {"", " ", "-", "1a", "a1", "1.5", "1 2", "32768", "--1"}) {
        SCOPED_TRACE(bad);
        int16_t id = 99;
        EXPECT_FALSE(hall::ParseUserId(QString::fromLatin1(bad), id));
        EXPECT_EQ(id, 99);
    }
}
