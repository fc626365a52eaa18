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
    // Items are split on ';', or on ',' when no ';' is present, and each is written as ';' plus
    // two characters: "123" keeps its last two digits, a trailing empty item gives "00", and in
    // "3,4;5" the item "3,4" keeps its last two characters as they are.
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
    // q_route holds the target's number, not its index: C is routed to A, whose q_Number is 1.
    tables->QServices[2].q_route = 1;
    // With routed series on, only unrouted services get a SeriesNo, counted 0 and 1, and C's
    // SeriesIdx points at A's series.
    hall::AssignTicketSeries(*tables, 3, true);
    EXPECT_EQ(tables->QServices[0].SeriesNo, 0);
    EXPECT_EQ(tables->QServices[1].SeriesNo, 1);
    EXPECT_EQ(tables->QServices[0].SeriesIdx, 0);
    EXPECT_EQ(tables->QServices[1].SeriesIdx, 1);
    EXPECT_EQ(tables->QServices[2].SeriesIdx, 0);

    // With it off, routing is ignored and each service has its own series, numbered like its
    // index.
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
    // Ids are searched only below QObjectCount, so the stale id 11 at index 2 is not found.
    EXPECT_EQ(hall::FindQObjectById(*tables, 9), 1);
    EXPECT_EQ(hall::FindQObjectById(*tables, 11), -1);
}

TEST(TableLookups, ServicesAreFoundByNumberAndIdAmongTheLoadedOnes)
{
    auto tables = std::make_unique<HallTables>();
    // Numbers 5, 7 (routed to 5), 9 (routed to 40, which nothing has), a stale slot with 11.
    const int16_t numbers[] = {5, 7, 9, 11};
    const int16_t routes[] = {0, 5, 40, 0};
    for (int16_t i = 0; i < 4; ++i) {
        tables->QServices[i].q_Number = numbers[i];
        tables->QServices[i].q_route = routes[i];
        tables->QServices[i].q_Id = 100 + i;
    }
    // A ServiceCount of 3 makes slot 3, with number 11 and id 103, stale for every lookup.
    tables->ServiceCount = 3;
    // An object's ServiceId holds a service's q_Id, which QObjectServiceIndex turns into an index:
    // 102 gives 2, while the stale 103 gives -1.
    tables->QObjects[0].ServiceId = 102;
    tables->QObjects[1].ServiceId = 103; // the stale service
    tables->QObjectCount = 2;

    struct Case
    {
        const char *name;
        int16_t got;
        int16_t expected;
    };
    // The Find functions answer -1 for a missing service, while the ServiceIndex ones and a route
    // to a missing number answer 63, the pseudo-service's slot; a routed service resolves to its
    // target's index, and an unrouted one resolves to its own.
    const Case cases[] = {
        {"number found", hall::FindServiceByNumber(*tables, 7), 1},
        {"number missing", hall::FindServiceByNumber(*tables, 11), -1},
        {"index by number missing", hall::ServiceIndexByNumber(*tables, 11), 63},
        {"index by number", hall::ServiceIndexByNumber(*tables, 9), 2},
        {"routed to its target", hall::FindServiceByNumberRouted(*tables, 7), 0},
        {"routed to nothing", hall::FindServiceByNumberRouted(*tables, 9), 63},
        {"not routed", hall::FindServiceByNumberRouted(*tables, 5), 0},
        {"routed missing", hall::FindServiceByNumberRouted(*tables, 11), -1},
        {"id found", hall::FindServiceById(*tables, 101), 1},
        {"id missing", hall::FindServiceById(*tables, 103), -1},
        {"index by id missing", hall::ServiceIndexById(*tables, 103), 63},
        {"object's service", hall::QObjectServiceIndex(*tables, 0), 2},
        {"object's stale service", hall::QObjectServiceIndex(*tables, 1), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(TableLookups, ObjectsByNumberAndDirectionsByPair)
{
    auto tables = std::make_unique<HallTables>();
    tables->QObjects[0].d_Number = 3;
    tables->QObjects[1].d_Number = 3; // the first one wins
    tables->QObjects[2].d_Number = 8; // stale
    tables->QObjectCount = 2;
    // Number 3 appears twice, and the lower index is returned.
    EXPECT_EQ(hall::FindQObjectByNumber(*tables, 3), 0);
    EXPECT_EQ(hall::FindQObjectByNumber(*tables, 8), -1);

    // Each row is a pair followed by a value; FindInfoDirection matches both members of the pair
    // in the given order and returns the value.
    tables->InfoDirection = {{2, 5, 1}, {2, 6, 3}, {4, 5, 2}, {9, 9, 4}};
    tables->InfoDirectionCount = 3; // the last row is stale
    EXPECT_EQ(hall::FindInfoDirection(*tables, 2, 6), 3);
    EXPECT_EQ(hall::FindInfoDirection(*tables, 4, 5), 2);
    // A reversed pair does not match, and no match gives 0 rather than -1.
    EXPECT_EQ(hall::FindInfoDirection(*tables, 5, 4), 0);
    // The fourth row lies past InfoDirectionCount, so (9, 9) is not found.
    EXPECT_EQ(hall::FindInfoDirection(*tables, 9, 9), 0);
}
