// The texts of the status grids and of the service-counter grid on a small hall built in
// memory: services with waiting tickets, counters, a dispenser, a hub and a main display.
#include "mainapp/statusgrids.h"

#include "engine/db/servicelinks.h"
#include "engine/queue/halltables.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

using hall::DeviceType;
using hall::StatusRow;
using namespace Qt::StringLiterals;

namespace {

// Passed as the decoding function to every grid builder below: each byte becomes one character, so
// the plain ASCII names set in SetUp come through as written.
QString Latin1(const QByteArray &vni)
{
    return QString::fromLatin1(vni);
}

// Gives each test a small hall of three services and five objects. `t` is bound to the object that
// `tables` owns, which works only because `tables` is declared before it.
class StatusGrids : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.ServiceCount = 3;
        const char *names[] = {"Loans", "Cards", "Savings"};
        for (int16_t s = 0; s < 3; ++s) {
            t.QServices[s].q_Id = 10 + s;
            t.QServices[s].q_Number = static_cast<int16_t>(s + 1);
            t.QServices[s].q_Name = names[s];
        }
        // Savings is numbered 5 rather than 3, so "1,2,5" in the texts below shows service
        // numbers, not indexes.
        t.QServices[2].q_Number = 5;
        // Service 0: emergency 5, 9, 12 and normal 7, 8; 14 issued, 6 served, 4 called last.
        for (int16_t n : {5, 9, 12})
            Wait(t.QServices[0].EmergencyQ, n, true);
        for (int16_t n : {7, 8})
            Wait(t.QServices[0].NormalQ, n, false);
        // These three fill the Loans row's cells: 14 issued in cell 3, current ticket 4 in cell 4,
        // 6 served in cell 5.
        t.QServices[0].IssuedCount = 14;
        t.QServices[0].CountTicketServ = 6;
        t.QServices[0].CurTicket.TicketNo = 4;

        // Objects: counter 1 (services 1, 2, 5), a hub, main display 1, counter 2 behind the
        // hub, dispenser 50.
        t.QObjectCount = 5;
        Add(0, DeviceType::BusCounter, 101, 1, "Anna");
        Add(1, DeviceType::BusHub, 102, 60, "Hub");
        Add(2, DeviceType::BusMainDisplay, 103, 1, "Hall");
        Add(3, DeviceType::NetCounter, 104, 2, "Binh");
        Add(4, DeviceType::BusDispenser, 105, 50, "Door");
        // Serve takes service indexes. Counter 1 and the dispenser serve all three services;
        // counter 2 (slot 3) serves only Savings, which appears as "5".
        Serve(0, {0, 1, 2});
        Serve(3, {2});
        Serve(4, {0, 1, 2});
        t.QObjects[0].CurTicket.TicketNo = 3;
        // 9 h 5 min 30 s is 32730 seconds, the first ClockText case, shown in counter 1's row as
        // 09:05:30.
        t.QObjects[0].CurTicket.IssueTime = 9 * 3600 + 5 * 60 + 30;
        t.QObjects[0].CountServed = 17;
        Wait(t.QObjects[3].NormalQ, 21, false);
    }

    // A full ring fails the ASSERT, which returns only from this helper; the test goes on and then
    // fails on its expected lists.
    static void Wait(hall::TicketRing &ring, int16_t number, bool emergency)
    {
        hall::TicketItem item;
        item.TicketNo = number;
        item.Emergency = emergency;
        ASSERT_TRUE(hall::RingEnqueue(item, ring));
    }
    void Add(int16_t q, DeviceType type, int32_t id, int16_t number, const char *name)
    {
        hall::QObject &o = t.QObjects[q];
        o.d_Type = type;
        o.d_id = id;
        o.d_Number = number;
        o.d_name = name;
    }
    // SvcCount is reset first, so a call replaces the list rather than adding to it, and an empty
    // list leaves the object with no services.
    void Serve(int16_t q, std::initializer_list<uint8_t> services)
    {
        hall::QObject &o = t.QObjects[q];
        o.SvcCount = 0;
        for (uint8_t s : services)
            o.SvcList[o.SvcCount++] = s;
    }

    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::HallTables &t = *tables;
};

} // namespace

TEST(StatusGridTexts, ClockText)
{
    struct Case
    {
        float seconds;
        QString expected;
    };
    // 59.6 giving 00:01:00 and 3600.4 giving 01:00:00 show the seconds are rounded to the nearest,
    // not cut.
    const Case cases[] = {
        {32730.0f, u"09:05:30"_s}, {0.0f, u"00:00:00"_s},    {59.6f, u"00:01:00"_s},
        {86399.0f, u"23:59:59"_s}, {3600.4f, u"01:00:00"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(hall::SecondsToClockText(c.seconds), c.expected);
    }
}

TEST_F(StatusGrids, QueueRowsWithTheirLists)
{
    // The lookup gives the counters text of a service by its id; only Loans (id 10) has one here.
    const auto rows = hall::QueueStatusRows(
        t, Latin1, [](int32_t qId) { return qId == 10 ? QByteArray("1, 2") : QByteArray(); });
    ASSERT_EQ(rows.size(), 3u);
    // Emergency tickets come first, marked with an asterisk; each ticket is followed by a comma,
    // and a line break sets the normal tickets apart.
    EXPECT_EQ(rows[0].cells, QStringList({u"1"_s, u"Loans"_s, u"5*, 9*, 12*,\n7, 8,"_s, u"14"_s,
                                          u"4"_s, u"6"_s, u"1, 2"_s}));
    EXPECT_EQ(rows[0].lines, 2) << "5 tickets, 4 to a line";
    EXPECT_EQ(rows[1].cells[2], QString());
    EXPECT_EQ(rows[1].cells[4], u"N/A"_s) << "no current ticket";
    EXPECT_EQ(rows[1].lines, 1);
}

TEST_F(StatusGrids, ALongQueueSetsItsLineCount)
{
    // Seventeen tickets at four to a line need 17 / 4 rounded up, 5 lines.
    for (int16_t n = 100; n < 117; ++n)
        Wait(t.QServices[1].NormalQ, n, false);
    const auto rows = hall::QueueStatusRows(t, Latin1, {});
    EXPECT_EQ(rows[1].lines, 5) << "17 tickets";
}

TEST_F(StatusGrids, CounterRowsLeaveOutHubsAndDisplays)
{
    // Only the two counters fill rows, packed at the top in object order; the hub, the main
    // display and the dispenser leave the last three rows blank.
    const auto rows = hall::CounterStatusRows(t, Latin1);
    ASSERT_EQ(rows.size(), 5u) << "one row per loaded object";
    EXPECT_EQ(rows[0].cells, QStringList({u"1"_s, u"Anna"_s, QString(), u"3"_s, u"09:05:30"_s,
                                          u"17"_s, u"1,2,5"_s}));
    // Counter 2 has no current ticket, so its ticket and time cells read N/A, and it serves only
    // Savings, number 5.
    EXPECT_EQ(rows[1].cells,
              QStringList({u"2"_s, u"Binh"_s, u"21,"_s, u"N/A"_s, u"N/A"_s, u"0"_s, u"5"_s}));
    for (size_t r = 2; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].cells.join(QString()), QString()) << "row " << r << " stays empty";
}

TEST_F(StatusGrids, ServicesTextOfACounter)
{
    // Service numbers joined by commas without spaces, unlike the "1, 2" that the queue row takes
    // from its lookup.
    EXPECT_EQ(hall::CounterServicesText(t, 0), u"1,2,5"_s);
    Serve(0, {});
    EXPECT_EQ(hall::CounterServicesText(t, 0), QString());
}

TEST_F(StatusGrids, LinkGridHasAColumnPerCounterAndDispenser)
{
    // The columns are the counters and the dispenser in object order, captioned by their numbers;
    // the hub and the display get none. Ticks are indexed by service, then by column.
    const hall::LinkGridData grid = hall::ServiceCounterLinks(t, Latin1);
    EXPECT_EQ(grid.captions, QStringList({u"1"_s, u"2"_s, u"50"_s}));
    EXPECT_EQ(grid.objectIds, (std::vector<int32_t>{101, 104, 105}));
    EXPECT_EQ(grid.serviceNames, QStringList({u"Loans"_s, u"Cards"_s, u"Savings"_s}));
    const std::vector<std::vector<bool>> ticks = {
        {true, false, true}, {true, false, true}, {true, true, true}};
    EXPECT_EQ(grid.ticks, ticks);

    // The ticks as ids: counter 2 (d_Id 104) untied from Savings, tied to Loans.
    hall::LinkGridData changed = grid;
    // ticks[2][1] is Savings at counter 2's column; ticks[0][1] is Loans at the same column.
    changed.ticks[2][1] = false;
    changed.ticks[0][1] = true;
    const hall::ServiceLinkGrid ids = hall::LinkGridIds(changed);
    EXPECT_EQ(ids.serviceIds, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(ids.objectIds, (std::vector<int32_t>{101, 104, 105}));
    const std::vector<std::pair<int32_t, int32_t>> ticked = {
        {10, 101}, {10, 104}, {10, 105}, {11, 101}, {11, 105}, {12, 101}, {12, 105}};
    // Each ticked cell becomes a pair of service id and object id, listed service by service and,
    // within one service, column by column.
    EXPECT_EQ(ids.ticked, ticked);
}
