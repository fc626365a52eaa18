// The information table of a main display, against texts worked out by hand.
#include "engine/queue/infotable.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::clsInfTbl;

namespace {

// Each filler is a seven-character empty line, one for display type 0 and one for type 1; a table
// of n lines shows n of them end to end.
const QByteArray kEmpty0 = ";<<<;<;";
const QByteArray kEmpty1 = QByteArray(6, '\x16') + '\x1b';

clsInfTbl Table(int16_t n)
{
    clsInfTbl table;
    table.Init(n);
    return table;
}

} // namespace

TEST(InfTbl, FreshTableShowsFillersForEveryLine)
{
    const clsInfTbl table = Table(3);
    // GetStrInf's argument chooses which filler stands for an empty line; a fresh three-line table
    // gives 21 characters.
    EXPECT_EQ(table.GetStrInf(0), kEmpty0 + kEmpty0 + kEmpty0);
    EXPECT_EQ(table.GetStrInf(1), kEmpty1 + kEmpty1 + kEmpty1);
    EXPECT_EQ(table.GetStrInf(0).size(), 21);
    // A fresh table is neither dirty nor marked with new rows.
    EXPECT_FALSE(table.IsDirty());
    EXPECT_EQ(table.InfNewRows(), 0);
}

TEST(InfTbl, TwoCallsStandOldestFirstAfterTheEmptyLine)
{
    clsInfTbl table = Table(3);
    table.AddItem(3, 27, 1);
    table.AddItem(5, 28, 2);
    // AddItem writes its second argument as four digits, its first as two and its third as one, so
    // (3, 27, 1) gives "0027031"; new lines enter at the end and the older ones move forward.
    EXPECT_EQ(table.GetStrInf(0), ";<<<;<;"
                                  "0027031"
                                  "0028052");
    // InfNewRows gains one bit per call, so two calls give 3.
    EXPECT_EQ(table.InfNewRows(), 3);
    EXPECT_TRUE(table.IsDirty());
}

TEST(InfTbl, FourthCallOverwritesTheOldest)
{
    clsInfTbl table = Table(3);
    table.AddItem(1, 11, 1);
    table.AddItem(2, 12, 2);
    table.AddItem(3, 13, 3);
    table.AddItem(4, 14, 4);
    // With three lines, the fourth call drops the first call's line; four calls in, the mask is
    // 15.
    EXPECT_EQ(table.GetStrInf(0), "0012022"
                                  "0013033"
                                  "0014044");
    EXPECT_EQ(table.InfNewRows(), 15);
}

TEST(InfTbl, MaskStopsAtFifteenBits)
{
    clsInfTbl table = Table(3);
    const int16_t expected[] = {1,   3,    7,    15,   31,   63,    127,   255,
                                511, 1023, 2047, 4095, 8191, 16383, 32767, 32767};
    for (int i = 0; i < 16; ++i) {
        table.AddItem(1, static_cast<int16_t>(i + 1), 1);
        EXPECT_EQ(table.InfNewRows(), expected[i]) << "after " << i + 1 << " calls";
    }
}

TEST(InfTbl, WideNumbersKeepTheirLastDigits)
{
    clsInfTbl table = Table(1);
    // Values too wide for their field keep their last digits: 12345 gives "2345", 123 gives "23"
    // and 17 gives "7".
    table.AddItem(123, 12345, 17);
    EXPECT_EQ(table.GetStrInf(0), "2345237");
}

TEST(InfTbl, ClrDirtyClearsMarksButNotLines)
{
    clsInfTbl table = Table(3);
    table.AddItem(3, 27, 1);
    const QByteArray before = table.GetStrInf(0);
    table.ClrDirty();
    EXPECT_FALSE(table.IsDirty());
    EXPECT_EQ(table.InfNewRows(), 0);
    EXPECT_EQ(table.GetStrInf(0), before);
}

TEST(InfTbl, StoredTextReadsBackUnchanged)
{
    clsInfTbl table = Table(3);
    table.AddItem(3, 27, 1);
    table.AddItem(5, 28, 2);
    const QByteArray stored = table.GetStrInf(0);

    clsInfTbl restored = Table(3);
    restored.AddStringItems(stored);
    // Reading stored text back marks the table dirty but sets no new-row bits.
    EXPECT_EQ(restored.GetStrInf(0), stored);
    EXPECT_TRUE(restored.IsDirty());
    EXPECT_EQ(restored.InfNewRows(), 0);
    // The next call overwrites the oldest restored line, the empty one.
    restored.AddItem(7, 29, 3);
    EXPECT_EQ(restored.GetStrInf(0), "0027031"
                                     "0028052"
                                     "0029073");
}

TEST(InfTbl, RestoringBadTextLeavesEmptyLines)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        QByteArray expected;
    };
    // Text that is not display-0 lines is not taken as is: type-1 fillers come back as type-0
    // fillers, lines of letters stay fillers while the digit line after them is read, and the
    // three characters left after a full line still make a second line.
    const Case cases[] = {
        {"fillers of the other display type", kEmpty1 + kEmpty1 + kEmpty1,
         kEmpty0 + kEmpty0 + kEmpty0},
        {"short text", "0027031002",
         "0027031"
         "0002000" +
             kEmpty0},
        {"letters", "abcdefgABCDEFG0042011", kEmpty0 + kEmpty0 + "0042011"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clsInfTbl table = Table(3);
        table.AddStringItems(c.text);
        EXPECT_EQ(table.GetStrInf(0), c.expected);
    }
}

TEST(InfTbl, EmptyTextChangesNoLineButMarksTheTable)
{
    clsInfTbl table = Table(2);
    table.AddItem(3, 27, 1);
    table.ClrDirty();
    // Even empty text marks the table dirty, while the lines and the mask stay as they were.
    table.AddStringItems("");
    EXPECT_TRUE(table.IsDirty());
    EXPECT_EQ(table.InfNewRows(), 0);
    EXPECT_EQ(table.GetStrInf(0), kEmpty0 + "0027031");
}

TEST(InfTbl, LineCountBelowOneGivesOneLine)
{
    // Init raises the line count to one, for zero and for negative counts alike.
    EXPECT_EQ(Table(0).RowCount(), 1);
    EXPECT_EQ(Table(-4).GetStrInf(0), kEmpty0);
}
