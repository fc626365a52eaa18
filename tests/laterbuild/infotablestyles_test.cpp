// The three information-table styles of the main displays, against texts worked out by
// hand: the fixed line per counter (MainStyle 1), one recent call per counter (MainStyle
// 2), the style choice, and stored texts read by another style than the one that wrote them.
#include "engine/queue/infotable.h"
#include "laterbuild/edition.h"
#include "laterbuild/inftbl1.h"
#include "laterbuild/inftbl3.h"

#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::clsInfTbl;
using hall::clsInfTbl1;
using hall::clsInfTbl3;

namespace {

const QByteArray kEmpty0 = ";<<<;<;";
const QByteArray kEmpty1 = QByteArray(6, '\x16') + '\x1b';

template <typename Table> Table Make(int16_t n)
{
    Table table;
    table.Init(n);
    return table;
}

// The calls of one scenario, as (counter, ticket) with direction 1.
template <typename Table> Table Called(int16_t n, std::initializer_list<std::pair<int, int>> calls)
{
    Table table = Make<Table>(n);
    for (const auto &[counter, ticket] : calls)
        table.AddItem(static_cast<int16_t>(counter), static_cast<int16_t>(ticket), 1);
    return table;
}

// Part of the built table's own text: ticket 27 at counter 3 and ticket 28 at counter 5
// after one empty line.
const QByteArray kStyle0Stored = ";<<<;<;00270310028052";

} // namespace

TEST(InfoLine, FieldsAreZeroPaddedAndCutToTheirLastDigits)
{
    EXPECT_EQ(hall::InfoLineText({3, 57, 2}, 0), "0057032");
    EXPECT_EQ(hall::InfoLineText({123, 12345, 17}, 1), "2345237");
    EXPECT_EQ(hall::InfoLineText({3, 0, 2}, 0), kEmpty0);
    EXPECT_EQ(hall::InfoLineText({3, 0, 2}, 5), kEmpty1);
}

TEST(InfTbl1, EachCounterOwnsItsLineAndCounterOneClosesTheText)
{
    clsInfTbl1 table = Called<clsInfTbl1>(3, {{1, 10}, {2, 11}, {3, 12}});
    EXPECT_EQ(table.GetStrInf(0), "0012031"
                                  "0011021"
                                  "0010011");
    EXPECT_EQ(table.InfNewRows(), 7);
    EXPECT_EQ(table.GetStrInfS(0), table.GetStrInf(0));
    EXPECT_EQ(table.Numlines(), 3);

    // A counter above the line count is not shown and marks nothing.
    table.ClrDirty();
    table.AddItem(4, 13, 1);
    EXPECT_FALSE(table.IsDirty());
    EXPECT_EQ(table.InfNewRows(), 0);
    EXPECT_EQ(table.GetStrInf(0), "0012031"
                                  "0011021"
                                  "0010011");

    // A second call replaces the counter's line in place.
    table.AddItem(2, 14, 3);
    EXPECT_EQ(table.GetStrInf(1), "0012031"
                                  "0014023"
                                  "0010011");
    EXPECT_EQ(table.InfNewRows(), 2);
    EXPECT_TRUE(table.IsDirty());
}

TEST(InfTbl1, EmptyLinesAndCountersOutsideTheLines)
{
    clsInfTbl1 table = Called<clsInfTbl1>(3, {{2, 11}});
    EXPECT_EQ(table.GetStrInf(0), kEmpty0 + "0011021" + kEmpty0);
    EXPECT_EQ(table.GetStrInf(1), kEmpty1 + "0011021" + kEmpty1);

    // Counter 0 or below: no line, no bit, but the table is marked changed.
    table.ClrDirty();
    table.AddItem(0, 12, 1);
    table.AddItem(-3, 12, 1);
    EXPECT_TRUE(table.IsDirty());
    EXPECT_EQ(table.InfNewRows(), 0);
    EXPECT_EQ(table.GetStrInf(0), kEmpty0 + "0011021" + kEmpty0);

    // Ticket 0 empties the counter's line.
    table.AddItem(2, 0, 1);
    EXPECT_EQ(table.GetStrInf(0), kEmpty0 + kEmpty0 + kEmpty0);

    EXPECT_EQ(Make<clsInfTbl1>(0).GetStrInf(0), "");
    EXPECT_EQ(Make<clsInfTbl1>(-2).GetStrInf(0), "");
}

TEST(InfTbl1, MaskNeverTakesBitFifteen)
{
    clsInfTbl1 table = Make<clsInfTbl1>(20);
    table.AddItem(15, 1, 1);
    EXPECT_EQ(table.InfNewRows(), 16384);
    table.AddItem(1, 2, 1);
    EXPECT_EQ(table.InfNewRows(), 16385);
    table.ClrDirty();
    for (int16_t counter : {16, 17, 20}) {
        table.AddItem(counter, 99, 2);
        EXPECT_EQ(table.InfNewRows(), 0) << "counter " << counter;
        EXPECT_TRUE(table.IsDirty());
    }
    // Counter 16 wrote the fifth line from the start (counters 20, 19, 18, 17, 16).
    EXPECT_EQ(table.GetStrInf(0).mid(4 * 7, 7), "0099162");
    EXPECT_EQ(table.GetStrInf(0).left(7), "0099202");
}

TEST(InfTbl1, StoredTextComesBackAndShortTextEmptiesTheRest)
{
    const clsInfTbl1 table = Called<clsInfTbl1>(3, {{1, 10}, {3, 12}});
    clsInfTbl1 restored = Make<clsInfTbl1>(3);
    restored.AddStringItems(table.GetStrInfS(0));
    EXPECT_EQ(restored.GetStrInf(0), table.GetStrInf(0));
    EXPECT_TRUE(restored.IsDirty());
    EXPECT_EQ(restored.InfNewRows(), 0);

    // An empty text keeps the lines; a short one reaches the last rows only.
    restored.AddStringItems("");
    EXPECT_EQ(restored.GetStrInf(0), table.GetStrInf(0));
    restored.AddStringItems("0042051");
    EXPECT_EQ(restored.GetStrInf(0), "0042051" + kEmpty0 + kEmpty0);
}

TEST(InfTbl3, CounterCallingAgainLeavesItsEarlierLine)
{
    clsInfTbl3 table = Called<clsInfTbl3>(3, {{1, 10}, {2, 11}, {3, 12}, {2, 13}});
    EXPECT_EQ(table.GetStrInf(0), "0010011"
                                  "0012031"
                                  "0013021");
    EXPECT_EQ(table.InfNewRows(), 15);
    // The style-0 table scrolls counter 1 off instead.
    const clsInfTbl plain = Called<clsInfTbl>(3, {{1, 10}, {2, 11}, {3, 12}, {2, 13}});
    EXPECT_EQ(plain.GetStrInf(0), "0011021"
                                  "0012031"
                                  "0013021");
    // A third call of counter 2 takes out its line again; counter 1 stays in view.
    table.AddItem(2, 14, 1);
    EXPECT_EQ(table.GetStrInf(0), "0010011"
                                  "0012031"
                                  "0014021");
}

TEST(InfTbl3, AddItemDepTakesNothingOut)
{
    clsInfTbl3 table = Make<clsInfTbl3>(3);
    for (const auto &[counter, ticket] : {std::pair{1, 10}, {2, 11}, {3, 12}, {2, 13}})
        table.AddItemDep(static_cast<int16_t>(counter), static_cast<int16_t>(ticket), 1);
    EXPECT_EQ(table.GetStrInf(0), "0011021"
                                  "0012031"
                                  "0013021");
    EXPECT_EQ(table.InfNewRows(), 15);
    EXPECT_EQ(table.GetStrInfS(0), "0010011"
                                   "0011021"
                                   "0012031"
                                   "0013021"
                                   ":0");
}

TEST(InfTbl3, CountersInTurnShowWhatTheRingShows)
{
    const std::initializer_list<std::pair<int, int>> calls = {{1, 10}, {2, 11}, {3, 12},
                                                              {1, 13}, {2, 14}, {3, 15}};
    clsInfTbl3 table = Make<clsInfTbl3>(3);
    clsInfTbl plain = Make<clsInfTbl>(3);
    for (const auto &[counter, ticket] : calls) {
        table.AddItem(static_cast<int16_t>(counter), static_cast<int16_t>(ticket), 2);
        plain.AddItem(static_cast<int16_t>(counter), static_cast<int16_t>(ticket), 2);
        EXPECT_EQ(table.GetStrInf(0), plain.GetStrInf(0)) << "after ticket " << ticket;
        EXPECT_EQ(table.InfNewRows(), plain.InfNewRows());
    }
}

TEST(InfTbl3, ShortTablesTakeNothingOut)
{
    clsInfTbl3 one = Called<clsInfTbl3>(1, {{1, 10}, {1, 11}});
    EXPECT_EQ(one.GetStrInf(0), "0011011");
    clsInfTbl3 none = Called<clsInfTbl3>(0, {{1, 10}, {1, 11}});
    EXPECT_EQ(none.GetStrInf(0), "");
    EXPECT_EQ(none.GetStrInfS(0), "0011011:0");
    EXPECT_EQ(Make<clsInfTbl3>(-5).GetStrInfS(0), kEmpty1 + ":0");

    // Before n calls the text starts with empty lines.
    const clsInfTbl3 partial = Called<clsInfTbl3>(3, {{4, 10}});
    EXPECT_EQ(partial.GetStrInf(0), kEmpty0 + kEmpty0 + "0010041");
}

TEST(InfTbl3, StoredTextKeepsTheHiddenRowAndThePosition)
{
    const clsInfTbl3 fresh = Make<clsInfTbl3>(3);
    // Empty rows in the code-22 form whatever the display type.
    EXPECT_EQ(fresh.GetStrInfS(0), kEmpty1 + kEmpty1 + kEmpty1 + kEmpty1 + ":0");
    EXPECT_EQ(fresh.GetStrInfS(0).size(), 30);

    const clsInfTbl3 table = Called<clsInfTbl3>(3, {{1, 10}, {2, 11}, {3, 12}, {2, 13}});
    // The take-out left a copy of counter 1's line in row 1.
    EXPECT_EQ(table.GetStrInfS(0), "0010011"
                                   "0010011"
                                   "0012031"
                                   "0013021"
                                   ":0");
    clsInfTbl3 restored = Make<clsInfTbl3>(3);
    restored.AddStringItems(table.GetStrInfS(0));
    EXPECT_EQ(restored.GetStrInfS(1), table.GetStrInfS(1));
    EXPECT_EQ(restored.GetStrInf(0), table.GetStrInf(0));
    EXPECT_TRUE(restored.IsDirty());
    EXPECT_EQ(restored.InfNewRows(), 0);
    // And the next call goes on where the stored table left off.
    clsInfTbl3 continued = table;
    continued.AddItem(3, 14, 1);
    restored.AddItem(3, 14, 1);
    EXPECT_EQ(restored.GetStrInf(0), continued.GetStrInf(0));

    clsInfTbl3 refilled = Make<clsInfTbl3>(3);
    refilled.AddStringItems(fresh.GetStrInfS(0));
    EXPECT_EQ(refilled.GetStrInfS(0), fresh.GetStrInfS(0));
    EXPECT_TRUE(refilled.IsDirty());
}

TEST(InfTbl3, RowsAreReadOnlyFromATextLongerThanTheRows)
{
    const QByteArray rows = "0010011"
                            "0011021"
                            "0012031"
                            "0013041";
    struct Case
    {
        const char *name;
        QByteArray text;
        QByteArray shown;
    };
    const Case cases[] = {
        {"exactly the rows' bytes", rows, kEmpty0 + kEmpty0 + kEmpty0},
        {"one byte more", rows + "x",
         "0011021"
         "0012031"
         "0013041"},
        {"position 2", rows + ":2",
         "0013041"
         "0010011"
         "0011021"},
        {"position after the last colon", rows + ":3:1",
         "0012031"
         "0013041"
         "0010011"},
        {"no digits after the colon", rows + ":x",
         "0011021"
         "0012031"
         "0013041"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clsInfTbl3 table = Make<clsInfTbl3>(3);
        table.AddStringItems(c.text);
        EXPECT_EQ(table.GetStrInf(0), c.shown);
    }
}

TEST(InfTbl3, PositionOutsideTheRingReadsAsRowZeroAndIsLogged)
{
    hall::test::FakeClock clock;
    hall::test::LogCapture log(clock);
    // Written by a table of 5 lines, read after InfoNumLine was lowered to 3.
    clsInfTbl3 wide = Called<clsInfTbl3>(5, {{1, 10}, {2, 11}, {3, 12}, {4, 13}});
    const QByteArray stored = wide.GetStrInfS(0);
    ASSERT_TRUE(stored.endsWith(":4"));
    for (const QByteArray &text : {stored, stored.left(stored.size() - 1) + "99999999999"}) {
        clsInfTbl3 table = Make<clsInfTbl3>(3);
        table.SetName("Hall");
        table.AddStringItems(text);
        EXPECT_EQ(table.GetStrInf(0), "0011021"
                                      "0012031"
                                      "0013041");
        EXPECT_TRUE(table.GetStrInfS(0).endsWith(":0"));
        table.AddItem(5, 14, 1); // writes row 0, inside the ring
        EXPECT_TRUE(table.GetStrInfS(0).startsWith("0014051"));
    }
    EXPECT_EQ(log.Count("Information table 'Hall': stored position"), 2);
}

TEST(InfoTableStyles, StyleFollowsMainStyle)
{
    struct Case
    {
        int16_t style;
        QByteArray shown; // after counters 1, 2, 3, 2 on 3 lines
    };
    const Case cases[] = {
        {0, "0011021"
            "0012031"
            "0013021"},
        {3, "0011021"
            "0012031"
            "0013021"},
        {-1, "0011021"
             "0012031"
             "0013021"},
        {1, "0012031"
            "0013021"
            "0010011"},
        {2, "0010011"
            "0012031"
            "0013021"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const std::shared_ptr<hall::InfoTable> table = hall::MakeStyledInfoTable(c.style);
        table->Init(3);
        for (const auto &[counter, ticket] : {std::pair{1, 10}, {2, 11}, {3, 12}, {2, 13}})
            table->AddItem(static_cast<int16_t>(counter), static_cast<int16_t>(ticket), 1);
        EXPECT_EQ(table->GetStrInf(0), c.shown);
    }
    EXPECT_EQ(hall::MakeOrvinsqlProfile().makeInfoTable, &hall::MakeStyledInfoTable);
    EXPECT_EQ(hall::MakeOrvinsqlProfile().program, hall::Program::Orvinsql);
    EXPECT_EQ(hall::MakeProgramProfile(hall::Program::Orvin).makeInfoTable, nullptr);
}

TEST(InfoTableStyles, StoredTextOfTheMainProgramReadByTheOtherStyles)
{
    // The fixed-line style reads the text from its end: the newest call (counter 5,
    // ticket 28) lands in row 0, the line of counter 1.
    clsInfTbl1 fixed = Make<clsInfTbl1>(3);
    fixed.AddStringItems(kStyle0Stored);
    EXPECT_EQ(fixed.GetStrInf(0), kStyle0Stored);
    fixed.AddItem(1, 30, 1); // counter 1's call replaces it
    EXPECT_EQ(fixed.GetStrInf(0), ";<<<;<;00270310030011");

    // The recent-call style finds no rows in it.
    clsInfTbl3 recent = Make<clsInfTbl3>(3);
    recent.AddStringItems(kStyle0Stored);
    EXPECT_EQ(recent.GetStrInf(0), kEmpty0 + kEmpty0 + kEmpty0);
    EXPECT_EQ(recent.GetStrInfS(0), kEmpty1 + kEmpty1 + kEmpty1 + kEmpty1 + ":0");

    // And the main program's style reads a recent-call text's first rows as they stand.
    const clsInfTbl3 stored = Called<clsInfTbl3>(3, {{1, 10}, {2, 11}});
    clsInfTbl plain = Make<clsInfTbl>(3);
    plain.AddStringItems(stored.GetStrInfS(0));
    EXPECT_EQ(plain.GetStrInf(0), "0010011"
                                  "0011021" +
                                      kEmpty0);
}
