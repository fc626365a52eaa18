// Service lists, number series and lookups over the hall's tables.
#include "engine/queue/tablelookups.h"

#include "engine/queue/halltables.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

using hall::HallTables;

TEST(TableLookups, FormatServiceListGivesTwoDigitItems)
{
    struct Case
    {
        QByteArray list;
        QByteArray expected;
    };
    const Case cases[] = {
        {"5", ";05"}, {"123", ";23"},   {"1;12", ";01;12"},  {"1,12", ";01;12"},
        {"", ""},     {"7;", ";07;00"}, {"3,4;5", ";,4;05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.constData());
        EXPECT_EQ(hall::FormatServiceList(c.list), c.expected);
    }
}

TEST(TableLookups, RoutedSeriesShareTheTargetsSeries)
{
    auto tables = std::make_unique<HallTables>();
    // A (number 1), B (number 2), C routed to A.
    tables->QServices[0].q_Number = 1;
    tables->QServices[1].q_Number = 2;
    tables->QServices[2].q_Number = 3;
    tables->QServices[2].q_route = 1;
    hall::AssignTicketSeries(*tables, 3, true);
    EXPECT_EQ(tables->QServices[0].SeriesNo, 0);
    EXPECT_EQ(tables->QServices[1].SeriesNo, 1);
    EXPECT_EQ(tables->QServices[0].SeriesIdx, 0);
    EXPECT_EQ(tables->QServices[1].SeriesIdx, 1);
    EXPECT_EQ(tables->QServices[2].SeriesIdx, 0);

    hall::AssignTicketSeries(*tables, 3, false);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tables->QServices[i].SeriesNo, i);
        EXPECT_EQ(tables->QServices[i].SeriesIdx, i);
    }
}

TEST(TableLookups, AddressesAndIdsAreFoundAmongTheLoadedObjects)
{
    auto tables = std::make_unique<HallTables>();
    tables->QObjects[0].d_Address = 10;
    tables->QObjects[0].d_id = 5;
    tables->QObjects[1].d_Address = 20;
    tables->QObjects[1].d_id = 9;
    tables->QObjects[2].d_id = 11; // stale: above the count
    tables->QObjectCount = 2;
    EXPECT_TRUE(hall::IsAddressFree(*tables, -1, 10));
    EXPECT_FALSE(hall::IsAddressFree(*tables, 0, 10));
    EXPECT_TRUE(hall::IsAddressFree(*tables, 0, 20));
    EXPECT_FALSE(hall::IsAddressFree(*tables, 1, 20));
    EXPECT_EQ(hall::FindQObjectById(*tables, 9), 1);
    EXPECT_EQ(hall::FindQObjectById(*tables, 11), -1);
}
