// The units' date and time record, and the fields of their poll replies read from known
// frames.
#include "engine/bus/unitclock.h"
#include "engine/bus/unitreplies.h"

#include "tests/support/fakeclock.h"
#include "tests/support/frames.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::test::Framed;

// clock7 takes all seven characters from one reading of the clock it is given. The second call
// passes a QDateTime at a second where month and year roll over, so a split reading would mix two
// different times.
TEST(UnitClock, Clock7TakesEveryFieldFromOneReading)
{
    // Sunday 5 April 2026, 08:30:15.
    hall::test::FakeClock clock(QDateTime(QDate(2026, 4, 5), QTime(8, 30, 15)));
    EXPECT_EQ(hall::clock7(clock), "8N?J451");
    // Thursday 31 December 2099, 23:59:59: the last second of a month and a year.
    EXPECT_EQ(hall::clock7(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59))),
              QByteArray("Gkk\x93<O5"));
}

TEST(UnitReplies, DispenserRepliesReadTheirFields)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        uint8_t status;
        char state;
        int service;
        int16_t ticket;
        bool emergency;
    };
    // The last case is a fault reply that ends after its status, so state stays 0, service stays
    // -1 and ticket stays 0.
    const Case cases[] = {
        {"nothing to report", Framed("P10AQ1000/0000F5"), 0, '0', -1, 0, false},
        {"a key pressed", Framed("P10AQ1001200001E"), 0, '1', 2, 0, false},
        {"a ticket printed", Framed("P10BQ10030002Ae67"), 0, '3', 0, 42, true},
        {"a normal ticket", Framed("P10AQ10231001A4A"), 2, '3', 1, 26, false},
        {"a fault, nothing else", hall::test::Stx("P103Q12A"), 0x2A, 0, -1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const hall::DispenserReply r = hall::ParseDispenserReply(c.reply);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.state, c.state);
        // Service is checked only for states '1' and '3'; for other states the test leaves it
        // unchecked.
        if (c.state == '1' || c.state == '3') {
            EXPECT_EQ(r.service, c.service);
        }
        EXPECT_EQ(r.ticket, c.ticket);
        EXPECT_EQ(r.emergency, c.emergency);
    }
}

TEST(UnitReplies, ShortRepliesLeaveFieldsUnread)
{
    // A reply that ends just after the state sets hasService and hasTicket false instead of
    // reading past its end. An empty reply does the same.
    const hall::DispenserReply r = hall::ParseDispenserReply(hall::test::Stx("P10AQ1003"));
    EXPECT_EQ(r.state, '3');
    EXPECT_FALSE(r.hasService);
    EXPECT_FALSE(r.hasTicket);
    EXPECT_FALSE(hall::ParseDispenserReply({}).hasService);

    // A reply with no key field gives the key '.' and the number 0.
    const hall::KeypadReply none = hall::ParseKeypadReply(hall::test::Stx("1005"));
    EXPECT_EQ(none.key, '.');
    EXPECT_EQ(none.number, 0);
}

TEST(UnitReplies, KeypadNumbersAreSignedHex)
{
    struct Case
    {
        QByteArray reply;
        char key;
        int16_t number;
    };
    // The number is four hex digits read as a signed 16-bit value: FFFF is -1, 8000 is -32768 and
    // 00A0 is 160. A short frame with "XX" in place of digits gives 0.
    const Case cases[] = {
        {Framed("1009Q0eFFFFA4"), 'e', -1},
        {Framed("1009Q0n00A0D1"), 'n', 160},
        {Framed("1009Q0h8000B0"), 'h', -32768},
        {Framed("1003Q0mXX"), 'm', 0},
    };
    for (const Case &c : cases) {
        // The +1 skips the STX, so the trace starts with printable text.
        SCOPED_TRACE(c.reply.constData() + 1);
        const hall::KeypadReply r = hall::ParseKeypadReply(c.reply);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.number, c.number);
    }
}
