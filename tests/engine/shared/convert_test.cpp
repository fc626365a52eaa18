// The conversions of stored values: leading numbers, rounding, ranges, times of day.
#include "engine/shared/convert.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using hall::DecimalOrZero;
using hall::FormatGeneralDate;
using hall::FormatHhmmss;
using hall::FormatShortDate;
using hall::FormatTime12;
using hall::HexByte;
using hall::HexInt16;
using hall::HubItemNumber;
using hall::IsYes;
using hall::LeadingNumber;
using hall::ParseDate;
using hall::ParseHhmmss;
using hall::ParseTimeOfDay;
using hall::RoundToInt16;
using hall::RoundToInt32;
using hall::RoundToUInt8;
using hall::TimeToSeconds;
using hall::TrimAtNul;
using hall::WholeNumber;
using hall::YesNo;

// LeadingNumber skips leading blanks and reads the longest number that starts the text, with a
// sign, a decimal point and an exponent; what follows is ignored and text with no number gives 0.
// An exponent mark without digits is left out, so "2e" gives 2, and "12 34" stops at the blank and
// gives 12.
TEST(Convert, LeadingNumberReadsWhatStartsTheText)
{
    const struct
    {
        const char *text;
        double expected;
    } cases[] = {
        {"12abc", 12}, {"abc", 0},      {"", 0},       {"  42", 42},  {"-7", -7},
        {"+3", 3},     {"3.75x", 3.75}, {".5", 0.5},   {"1e3", 1000}, {"2e", 2},
        {"-", 0},      {"0012", 12},    {"12 34", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected);
    }
}

// WholeNumber takes blanks around the number and a fraction; any other text after it, an empty
// text or one without digits returns false.
TEST(Convert, WholeNumberRefusesTrailingText)
{
    double v = -1;
    EXPECT_TRUE(WholeNumber(" 5 ", v));
    EXPECT_DOUBLE_EQ(v, 5);
    EXPECT_TRUE(WholeNumber("0.5", v));
    EXPECT_DOUBLE_EQ(v, 0.5);
    // Reset so the three refusals below can show that a failed call leaves v as it was.
    v = -1;
    EXPECT_FALSE(WholeNumber("5s", v));
    EXPECT_FALSE(WholeNumber("", v));
    EXPECT_FALSE(WholeNumber("abc", v));
    EXPECT_DOUBLE_EQ(v, -1);
}

// Halves go to the even neighbour before the range check: 32767.5 rounds to 32768, which is past
// int16_t, so the call fails, while 2.4999 is below the half and gives 2.
TEST(Convert, HalvesRoundToEvenAndRangesAreChecked)
{
    const struct
    {
        double in;
        bool ok;
        int16_t out;
    } cases[] = {
        {2.5, true, 2},         {3.5, true, 4},       {-2.5, true, -2},
        {2.4999, true, 2},      {32767, true, 32767}, {32767.5, false, 0},
        {-32768, true, -32768}, {-32769, false, 0},   {1e300, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        // Starts at 99 so a failed call that wrote to out anyway would show.
        int16_t out = 99;
        EXPECT_EQ(RoundToInt16(c.in, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.out : 99);
    }
    // The narrower and wider forms follow the same rule: 255.4 rounds down into uint8_t's range,
    // -1 is below it, and 100000.5 goes to the even 100000.
    uint8_t b = 0;
    EXPECT_TRUE(RoundToUInt8(255.4, b));
    EXPECT_EQ(b, 255);
    EXPECT_FALSE(RoundToUInt8(-1, b));
    int32_t w = 0;
    EXPECT_TRUE(RoundToInt32(100000.5, w));
    EXPECT_EQ(w, 100000);
}

// ParseTimeOfDay gives seconds since midnight from h:mm or h:mm:ss, with an optional AM or PM and
// a date before the time that is skipped. PM does not move an hour already past 12, so "13:30:00
// PM" is 13×3600 + 30×60 = 48600; 12 AM is midnight and 12:30 PM is 45000. A date alone reads as
// midnight.
TEST(Convert, TimesOfDayAsTheWindowsWriteThem)
{
    const struct
    {
        const char *text;
        int seconds;
    } good[] = {
        {"08:00:00 AM", 28800},
        {"13:30:00 PM", 48600},
        {"11:00:00 PM", 82800},
        {"12:00:00 AM", 0},
        {"12:30:00 PM", 45000},
        {"17:30:00", 63000},
        {"6:30", 23400},
        {"7:05:09am", 25509},
        {"2026-12-13 17:30:00", 63000},
        {"13/12/2026 5:30:00 PM", 63000},
        {"2026-12-13", 0},
        {" 23:59:59 ", 86399},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        int s = -1;
        EXPECT_TRUE(ParseTimeOfDay(c.text, s));
        EXPECT_EQ(s, c.seconds);
    }
    // Hours or minutes out of range, a bare number, six digits without colons, an unknown suffix,
    // four fields or a suffix alone all fail, and s keeps its -1.
    const char *bad[] = {"",       "abc",         "25:00",   "12:60", "8",
                         "063000", "08:00:00 XM", "1:2:3:4", "AM"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        int s = -1;
        EXPECT_FALSE(ParseTimeOfDay(text, s));
        EXPECT_EQ(s, -1);
    }
}

// ParseHhmmss takes exactly six digits with no separator and rejects hour 24. FormatTime12 writes
// hours 1 to 12: 0 seconds is 12 AM, 43200 is noon as 12 PM, and 48600 is 01:30 PM.
TEST(Convert, SixDigitTimes)
{
    int s = -1;
    EXPECT_TRUE(ParseHhmmss("063000", s));
    EXPECT_EQ(s, 23400);
    EXPECT_TRUE(ParseHhmmss("000000", s));
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(ParseHhmmss("6300", s));
    EXPECT_FALSE(ParseHhmmss("246000", s));
    EXPECT_FALSE(ParseHhmmss("06:300", s));
    EXPECT_EQ(FormatHhmmss(23400), "063000");
    EXPECT_EQ(FormatHhmmss(0), "000000");
    EXPECT_EQ(FormatHhmmss(86399), "235959");
    EXPECT_EQ(FormatTime12(0), "12:00:00 AM");
    EXPECT_EQ(FormatTime12(48600), "01:30:00 PM");
    EXPECT_EQ(FormatTime12(43200), "12:00:00 PM");
}

// IsYes accepts only the word yes in any case, with blanks around it; other words for true do not
// count.
TEST(Convert, FlagsAndNulTrimming)
{
    EXPECT_TRUE(IsYes("yes"));
    EXPECT_TRUE(IsYes("YES"));
    EXPECT_TRUE(IsYes(" Yes "));
    EXPECT_FALSE(IsYes("true"));
    EXPECT_FALSE(IsYes("1"));
    EXPECT_FALSE(IsYes(""));
    EXPECT_EQ(YesNo(true), "yes");
    EXPECT_EQ(YesNo(false), "no");
    // The length is given so the QByteArray keeps the NUL and what follows it; TrimAtNul must cut
    // there, and a NUL at the start leaves nothing.
    EXPECT_EQ(TrimAtNul(QByteArray("6.0\0junk", 8)), "6.0");
    EXPECT_EQ(TrimAtNul(QByteArray("\0x", 2)), "");
    EXPECT_EQ(TrimAtNul("plain"), "plain");
}

// Date and time always come out as yyyy-MM-dd HH:mm:ss with leading zeros, midnight included.
TEST(Convert, GeneralDateIsOneFixedFormat)
{
    EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 7), QTime(8, 5, 9))),
              "2026-12-07 08:05:09");
    EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 7), QTime(0, 0))), "2026-12-07 00:00:00");
    EXPECT_EQ(FormatShortDate(QDate(2026, 1, 2)), "2026-01-02");
}

// ParseDate takes the year first, or day and month before it, with one kind of separator; a time
// after the date is skipped, and the two-digit year 26 reads as 2026.
TEST(Convert, DatesInTheFormsAnInstallMayHaveLeft)
{
    struct Case
    {
        const char *text;
        QDate date;
    };
    const Case good[] = {
        {"2026-12-13", QDate(2026, 12, 13)},
        {"2026/1/2", QDate(2026, 1, 2)},
        {"13-12-2026", QDate(2026, 12, 13)},
        {"13/12/2026", QDate(2026, 12, 13)},
        {"05.04.26", QDate(2026, 4, 5)},     // day first when both readings are dates
        {"12/13/2026", QDate(2026, 12, 13)}, // month first only when day first is no date
        {" 13/12/2026 5:30:00 PM", QDate(2026, 12, 13)},
        {"2026-12-13 08:05:09", QDate(2026, 12, 13)},
    };
    for (const Case &c : good) {
        SCOPED_TRACE(c.text);
        QDate d;
        EXPECT_TRUE(ParseDate(c.text, d));
        EXPECT_EQ(d, c.date);
    }
    const char *bad[] = {"",          "today",      "2026-12",  "32/13/2026", "2026-02-30",
                         "13/12/202", "13-12/2026", "08:00:00", "1/2/3/4"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        // Each bad case starts from a known date so the test can show that failure leaves d alone.
        QDate d(2000, 1, 1);
        EXPECT_FALSE(ParseDate(text, d));
        EXPECT_EQ(d, QDate(2000, 1, 1));
    }
    // TimeToSeconds drops the milliseconds: 8:30:15.900 gives 8×3600 + 30×60 + 15 = 30615; an
    // invalid date-time gives 0.
    EXPECT_EQ(TimeToSeconds(QDateTime(QDate(2026, 4, 5), QTime(8, 30, 15, 900))), 30615.0f);
    EXPECT_EQ(TimeToSeconds(QDateTime()), 0.0f);
}

// HexInt16 reads exactly four hexadecimal digits of either case as a 16-bit two's-complement
// value, so FFFF is -1 and 8000 is -32768; a wrong length, a non-hex character, a blank or a sign
// gives 0. HexByte also gives 0 for a non-hex digit.
TEST(Convert, ReplyNumbersReadOnlyWholeHexFields)
{
    struct Case
    {
        QByteArray digits;
        int16_t expected;
    };
    const Case cases[] = {
        {"FFFF", -1}, {"00A0", 160}, {"00a0", 160}, {"7FFF", 32767}, {"8000", -32768},
        {"001A", 26}, {"0000", 0},   {"00G0", 0},   {"00A", 0},      {"000A0", 0},
        {" 0A0", 0},  {"-001", 0},   {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits.constData());
        EXPECT_EQ(HexInt16(c.digits), c.expected);
    }
    EXPECT_EQ(HexByte("00"), 0);
    EXPECT_EQ(HexByte("2a"), 42);
    EXPECT_EQ(HexByte("FF"), 255);
    EXPECT_EQ(HexByte("0"), 0);
    EXPECT_EQ(HexByte("1G"), 0);
}

// HubItemNumber needs at least four characters and reads only the first four, leaving the rest to
// the next item; bad digits give 0 as in HexInt16. With fewer than four it returns false and
// number keeps its 7.
TEST(Convert, HubItemNumbersNeedTheirFourCharacters)
{
    int16_t number = 7;
    EXPECT_TRUE(HubItemNumber("001A2e", number)); // what follows is the next item
    EXPECT_EQ(number, 26);
    EXPECT_TRUE(HubItemNumber("FFFF", number));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(HubItemNumber("00x1", number)); // read as a keypad's number is
    EXPECT_EQ(number, 0);
    number = 7;
    EXPECT_FALSE(HubItemNumber("01A", number)); // cut short: never read past the data
    EXPECT_FALSE(HubItemNumber("", number));
    EXPECT_EQ(number, 7);
}

// DecimalOrZero reads a whole signed decimal number with blanks around it; hexadecimal letters or
// trailing text give 0.
TEST(Convert, KeyMessageNumbersAreDecimalOrZero)
{
    EXPECT_EQ(DecimalOrZero("0012"), 12);
    EXPECT_EQ(DecimalOrZero(" 26 "), 26);
    EXPECT_EQ(DecimalOrZero("-1"), -1);
    EXPECT_EQ(DecimalOrZero("001A"), 0); // hexadecimal is not read here
    EXPECT_EQ(DecimalOrZero("12ab"), 0);
    EXPECT_EQ(DecimalOrZero(""), 0);
}

// LeadingHex reads hexadecimal digits from the start up to the first other character, at most
// eight of them: the ninth digit of "123456789" is dropped, giving 0x12345678.
TEST(Convert, LeadingHexDigits)
{
    const struct
    {
        const char *text;
        uint32_t value;
    } cases[] = {{"001B", 27},
                 {"1bx", 27},
                 {"", 0},
                 {"x1", 0},
                 {"FFFF", 65535},
                 {"0000000C", 12},
                 {"123456789", 0x12345678}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hall::LeadingHex(c.text), c.value);
    }
}

// Both readers skip blanks, even between digits, so "1 2" is read as 12: 0x12 = 18 in hexadecimal,
// 12 in decimal. They stop at the first character that is no digit of their base, so "0C" is 0 in
// decimal. The hexadecimal result keeps 16 bits: FFFF is -1 and 0x65536 becomes 0x5536.
TEST(Convert, ClientFieldsTakeTheirLeadingDigitsSkippingBlanks)
{
    const struct
    {
        const char *field;
        int16_t hex;
        int16_t decimal;
    } cases[] = {
        {"0C", 12, 0},    {"12", 18, 12},  {" 7", 7, 7},         {"1 2", 18, 12},
        {"x1", 0, 0},     {"", 0, 0},      {"9x", 9, 9},         {"ff", 255, 0},
        {"0035", 53, 35}, {"FFFF", -1, 0}, {"65536", 0x5536, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(hall::ClientHexField(c.field), c.hex);
        EXPECT_EQ(hall::ClientDecimalField(c.field), c.decimal);
    }
}

// ClientNumberField accepts only decimal digits after leading blanks: no sign, no inner blank, no
// other character and not blanks alone. On failure value keeps the -5 it started with.
TEST(Convert, AClientNumberFieldMustBeANumber)
{
    const struct
    {
        const char *field;
        bool ok;
        int16_t value;
    } cases[] = {
        {"003", true, 3}, {" 21", true, 21},  {"999", true, 999}, {"0x1", false, -5},
        {"", false, -5},  {"   ", false, -5}, {"1 2", false, -5}, {"-1", false, -5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        int16_t value = -5;
        EXPECT_EQ(hall::ClientNumberField(c.field, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}
