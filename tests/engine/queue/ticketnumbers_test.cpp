// Number series, refusals and the dispensers' number data, against bytes worked by hand.
#include "engine/queue/ticketnumbers.h"

#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/systemoptions.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TicketNumbers : public ::testing::Test
{
protected:
    // A (number 1, id 11), B (number 2, id 12), C (number 3, id 13, routed to A).
    void SetUp() override
    {
        const int16_t numbers[] = {1, 2, 3};
        for (int16_t i = 0; i < 3; ++i) {
            hall::QService &s = tables->QServices[i];
            s.q_Number = numbers[i];
            s.q_Id = 11 + i;
            s.IssueEnabled = true;
            s.CurTicket.TicketNo = -1;
        }
        tables->QServices[0].NextTicketNo = 101;
        tables->QServices[1].NextTicketNo = 201;
        tables->QServices[2].NextTicketNo = 301;
        tables->QServices[2].q_route = 1;
        tables->ServiceCount = 3;
        run.GlobalTicketNo = 0x0105;
    }

    std::unique_ptr<hall::HallTables> tables = std::make_unique<hall::HallTables>();
    hall::RunState run;
    hall::SystemOptions options;
};

} // namespace

TEST_F(TicketNumbers, EachSeriesHandsOutItsNumbersInTurn)
{
    // One series for the hall: every service takes the next of GlobalTicketNo.
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 1), 0x0105);
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 0), 0x0106);
    EXPECT_EQ(run.GlobalTicketNo, 0x0107);

    // A series per service: the routed C keeps its own without RoutedSeries...
    options.MultiTicketSeries = true;
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 2), 301);
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 1), 201);
    // ...and takes A's with it.
    options.RoutedSeries = true;
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 2), 101);
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 0), 102);
    EXPECT_EQ(tables->QServices[2].NextTicketNo, 302);

    // A route to a number nobody has draws from the pseudo-service.
    tables->QServices[2].q_route = 40;
    tables->QServices[63].NextTicketNo = 7;
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 2), 7);
}

TEST_F(TicketNumbers, SeriesPast32767GoOnAtOne)
{
    run.GlobalTicketNo = 32767;
    EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 0), 32767);
    EXPECT_EQ(run.GlobalTicketNo, 1);
    EXPECT_EQ(hall::SeriesTicketNo(32768), 1);
    EXPECT_EQ(hall::SeriesTicketNo(32767), 32767);
    EXPECT_EQ(hall::SeriesTicketNo(65535), 1);
}

TEST_F(TicketNumbers, DispenserDataHoldsThreeSectionsAndTheMark)
{
    // A called ticket 7, B 0x0430; B has 300 issued and 10 served (waiting 290 % 256 = 34),
    // A has more served than issued (waiting 0). C is routed: left out.
    tables->QServices[0].CurTicket.TicketNo = 7;
    tables->QServices[1].CurTicket.TicketNo = 0x0430;
    tables->QServices[1].CountTicket = 300;
    tables->QServices[1].CountTicketServ = 10;
    tables->QServices[0].CountTicket = 3;
    tables->QServices[0].CountTicketServ = 5;
    EXPECT_EQ(hall::PrinterNumberSections(*tables, run, options),
              QByteArray::fromHex("0501 0501  0700 3004  00 22"));
    EXPECT_EQ(hall::PrinterNumberMark(run), '0');

    run.AfterMorningMark = true;
    tables->QServices[0].CurTicket.TicketNo = 2; // the poll escapes it: C0 22
    EXPECT_EQ(hall::PrinterNumberSections(*tables, run, options),
              QByteArray::fromHex("0501 0501  0200 3004  00 22"));
    EXPECT_EQ(hall::PrinterNumberMark(run), '!');
}

TEST_F(TicketNumbers, RefusedServicesAreOffered255255)
{
    struct Case
    {
        const char *name;
        void (*change)(hall::HallTables &, hall::RunState &);
        QByteArray numbers; // the number section of A and B
    };
    const Case cases[] = {
        {"A at its limit",
         [](hall::HallTables &t, hall::RunState &) {
             t.QServices[0].q_Limit = 5;
             t.QServices[0].IssuedCount = 5;
         },
         QByteArray::fromHex("ffff 0501")},
        {"B issuing disabled",
         [](hall::HallTables &t, hall::RunState &) { t.QServices[1].IssueEnabled = false; },
         QByteArray::fromHex("0501 ffff")},
        {"issuing inhibited",
         [](hall::HallTables &, hall::RunState &r) { r.IssuingInhibited = true; },
         QByteArray::fromHex("ffff ffff")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_unique<hall::HallTables>();
        std::swap(tables, fresh);
        SetUp();
        run.IssuingInhibited = false;
        c.change(*tables, run);
        EXPECT_EQ(hall::PrinterNumberSections(*tables, run, options).left(4), c.numbers);
    }
}

TEST_F(TicketNumbers, SeriesPerServiceOffersEachServiceItsOwnNumber)
{
    options.MultiTicketSeries = true;
    // With their own series the routed service is offered too.
    EXPECT_EQ(hall::PrinterNumberSections(*tables, run, options).left(6),
              QByteArray::fromHex("6500 c900 2d01"));
    options.RoutedSeries = true;
    EXPECT_EQ(hall::PrinterNumberSections(*tables, run, options).size(), 2 * 5);
}

TEST_F(TicketNumbers, AskingDispensersGetOneServiceEvenWhenIssuingIsDisabled)
{
    tables->QServices[1].IssueEnabled = false;
    tables->QServices[1].CurTicket.TicketNo = 0x0430;
    EXPECT_EQ(hall::TicketDataSection(*tables, run, options, 1),
              QByteArray::fromHex("0501 3004 00"));
    options.MultiTicketSeries = true;
    EXPECT_EQ(hall::TicketDataSection(*tables, run, options, 2),
              QByteArray::fromHex("2d01 ffff 00"));
    tables->QServices[1].IssuedCount = tables->QServices[1].q_Limit;
    EXPECT_EQ(hall::TicketDataSection(*tables, run, options, 1),
              QByteArray::fromHex("ffff 3004 00"));

    // With RoutedSeries the routed C is offered what each reservation takes: A's series,
    // one number after the other (its own 301 never moves).
    options.RoutedSeries = true;
    const struct
    {
        int16_t reserved;
        const char *offered;
    } turns[] = {{101, "6500 ffff 00"}, {102, "6600 ffff 00"}, {103, "6700 ffff 00"}};
    for (const auto &turn : turns) {
        SCOPED_TRACE(turn.reserved);
        EXPECT_EQ(hall::TicketDataSection(*tables, run, options, 2),
                  QByteArray::fromHex(turn.offered));
        EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, 2), turn.reserved);
    }
}

// A ticket reported with a number its series has not reached yet (printed just before the
// program stopped, reported after the restart) moves that series past it; older numbers
// change nothing.
TEST_F(TicketNumbers, AReportedNumberMovesItsSeriesPastIt)
{
    struct Case
    {
        const char *name;
        bool multi;
        bool routed;
        int16_t service;
        int16_t reported;
        int32_t global, a, b, c; // the series afterwards
    };
    const Case cases[] = {
        {"one series: ahead", false, false, 1, 0x0110, 0x0111, 101, 201, 301},
        {"one series: the reserved one", false, false, 1, 0x0104, 0x0105, 101, 201, 301},
        {"per service: ahead", true, false, 1, 250, 0x0105, 101, 251, 301},
        {"per service: behind", true, false, 1, 7, 0x0105, 101, 201, 301},
        {"routed C: A's series", true, true, 2, 120, 0x0105, 121, 201, 301},
        {"routed C, own series", true, false, 2, 320, 0x0105, 101, 201, 321},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        options.MultiTicketSeries = c.multi;
        options.RoutedSeries = c.routed;
        hall::MoveSeriesPast(*tables, run, options, c.service, c.reported);
        EXPECT_EQ(run.GlobalTicketNo, c.global);
        EXPECT_EQ(tables->QServices[0].NextTicketNo, c.a);
        EXPECT_EQ(tables->QServices[1].NextTicketNo, c.b);
        EXPECT_EQ(tables->QServices[2].NextTicketNo, c.c);
    }
}

// A unit's own reservation, its ticket never reported, is the series' head (the series
// started again below it: a start, the renew), and the unit reserves again (a dispenser's
// next key, a kiosk's next "U"): it takes the number every unit is offered, passing over
// its own earlier number as over anyone's, so the number it prints is the one it holds and
// nobody else is offered it. Units 0 and 1 hold the series' next two numbers.
TEST_F(TicketNumbers, AUnitReservingAgainTakesTheNumberItWasOffered)
{
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "a series per service" : "one series for the hall");
        tables = std::make_unique<hall::HallTables>();
        SetUp();
        tables->QObjectCount = 2;
        options.MultiTicketSeries = multi;
        hall::ReserveTicketNo(*tables, run, options, 0, 0);
        hall::ReserveTicketNo(*tables, run, options, 1, 0);
        const int16_t r = tables->QObjects[0].TDTicketNo;
        if (multi)
            tables->QServices[0].NextTicketNo = r;
        else
            run.GlobalTicketNo = r;
        const int16_t offered = hall::PeekNextTicketNo(*tables, run, options, 0);
        EXPECT_EQ(offered, r + 2);
        hall::ReserveTicketNo(*tables, run, options, 0, 0);
        EXPECT_EQ(tables->QObjects[0].TDTicketNo, offered);
        EXPECT_TRUE(tables->QObjects[0].TDOpen);
        EXPECT_EQ(hall::PeekNextTicketNo(*tables, run, options, 0), r + 3);
    }
}

// After a series started again below them (the renew), the numbers units hold reserved,
// their tickets not reported, are passed over, offered and taken alike; a number of another
// series, or one whose ticket was reported, is not. Units 0 and 1 reserve the series' next
// two numbers, unit 2 the same number as the first of them in another series.
TEST_F(TicketNumbers, NumbersHeldByReservationsAreNeverGivenAgain)
{
    struct Case
    {
        const char *name;
        bool multi;
        bool routed;
        int16_t first, second; // the services units 0 and 1 reserve for: one series
        int16_t other;         // unit 2's service, of another series (-1: none)
    };
    const Case cases[] = {
        {"one series for the hall", false, false, 0, 1, -1},
        {"a series per service", true, false, 1, 1, 0},
        {"routed C draws on A's series", true, true, 2, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tables = std::make_unique<hall::HallTables>();
        SetUp();
        tables->QObjectCount = 3;
        options.MultiTicketSeries = c.multi;
        options.RoutedSeries = c.routed;
        const int16_t r = hall::PeekNextTicketNo(*tables, run, options, c.first);
        hall::ReserveTicketNo(*tables, run, options, 0, c.first);
        hall::ReserveTicketNo(*tables, run, options, 1, c.second);
        EXPECT_EQ(tables->QObjects[0].TDTicketNo, r);
        EXPECT_EQ(tables->QObjects[1].TDTicketNo, r + 1);
        // The series started again at the first reserved number.
        const auto restart = [&] {
            if (!c.multi)
                run.GlobalTicketNo = r;
            else
                tables->QServices[hall::SeriesService(*tables, options, c.first)].NextTicketNo = r;
        };
        if (c.other >= 0) {
            tables->QServices[c.other].NextTicketNo = r + 2;
            hall::ReserveTicketNo(*tables, run, options, 2, c.other);
            EXPECT_EQ(tables->QObjects[2].TDTicketNo, r + 2);
        }
        restart();
        EXPECT_EQ(hall::PeekNextTicketNo(*tables, run, options, c.second), r + 2);
        EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, c.first), r + 2);
        EXPECT_EQ(hall::PeekNextTicketNo(*tables, run, options, c.first), r + 3);
        // Unit 0's ticket reported: its number is held no more.
        tables->QObjects[0].TDOpen = false;
        restart();
        EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, c.first), r);
        EXPECT_EQ(hall::TakeNextTicketNo(*tables, run, options, c.first), r + 2);
    }
}
