// The conversions the stored values rely on: the leading-number reading of INI numbers,
// rounding of halves to the even number, the range limits of the stored variables, and
// the times of day written as "08:00:00 AM" or as six digits "hhmmss". Bytes in, values out.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>

#include <cstdint>

namespace hall {

// The leading number of a text: blanks skipped, an optional sign, digits, an optional
// decimal part and exponent. "12abc" is 12, " -3.5x" is -3.5, "abc" and "" are 0.
double LeadingNumber(const QByteArray &text);

// True when the whole text, blanks around it aside, is one number; `value` then holds it.
bool WholeNumber(const QByteArray &text, double &value);

// Round to the nearest whole number, halves to the even one (2.5 is 2, 3.5 is 4), and
// check the range of the target. False, and `out` untouched, when it does not fit.
bool RoundToInt16(double value, int16_t &out);
bool RoundToInt32(double value, int32_t &out);
bool RoundToUInt8(double value, uint8_t &out);

// A time of day as the windows write it: "8:00", "08:00:00", "08:00:00 AM", "1:30 PM",
// also the odd "13:30:00 PM" (an hour above 12 ignores the PM), and a date before the time
// ("2026-12-13 17:30:00", "13/12/2026 5:30:00 PM"), whose date is dropped. A date alone is
// midnight. Seconds since midnight in `seconds` (0 .. 86399); false for anything else.
bool ParseTimeOfDay(const QByteArray &text, int &seconds);

// Six digits "hhmmss" <-> seconds since midnight. Parsing takes exactly six digits.
bool ParseHhmmss(const QByteArray &text, int &seconds);
QByteArray FormatHhmmss(int seconds);

// "08:00:00 AM" style, twelve-hour with two-digit hours, as the time boxes show times.
QByteArray FormatTime12(int seconds);

// The one fixed date and time format of log lines and stored dates: "2026-12-13 08:05:09",
// and the date alone "2026-12-13".
QByteArray FormatGeneralDate(const QDateTime &when);
QByteArray FormatShortDate(const QDate &date);

// A date written in any of the forms an install may have left: the fixed "2026-12-13" (also
// with "/" or "."), or day first as the hall's locale and the later build write it
// ("13-12-2026", "13/12/2026", "13.12.26"), taken month first only when the day-first
// reading is no date ("12/13/2026"). A time after the date is ignored; two-digit years are
// 20yy. False, and `date` untouched, for anything else.
bool ParseDate(const QByteArray &text, QDate &date);

// Seconds of the day of a stored date and time, as ticket issue times are kept; 0 for a
// null (invalid) value.
float TimeToSeconds(const QDateTime &when);

// "yes" / "no", and the flag test of the readers: on only when the value, lower-cased
// (and with blanks around it removed), is "yes".
inline QByteArray YesNo(bool on)
{
    return on ? QByteArrayLiteral("yes") : QByteArrayLiteral("no");
}
bool IsYes(const QByteArray &value);

// The text up to, not including, its first NUL byte.
QByteArray TrimAtNul(const QByteArray &text);

// Numbers the units write into their replies.
//
// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char c);
//
// Exactly four hexadecimal digits (either case) as a signed 16-bit number, two's
// complement: "7FFF" is 32767, "8000" -32768, "FFFF" -1. Anything else (fewer or more
// characters, a character that is not a hex digit) is 0. A keypad's number and a
// dispenser's ticket.
int16_t HexInt16(QByteArrayView digits);

// Exactly two hexadecimal digits as 0..255; anything else is 0. A dispenser's status byte.
uint8_t HexByte(QByteArrayView digits);

// The number of one item of a hub's poll reply: the first four characters of `rest` as
// HexInt16 reads them. False, `number` untouched, when fewer than four are left: the item
// is cut short and must not be read past the data.
bool HubItemNumber(QByteArrayView rest, int16_t &number);

// A decimal number when the whole text is one (blanks around it allowed, rounded to a
// whole number), else 0: the number of a software counter's key message.
int32_t DecimalOrZero(const QByteArray &text);

// The value of the hexadecimal digits (either case) at the start of `text`, at most eight
// of them: "1Bx" is 27, "" and "x1" are 0. The fields of the link messages.
uint32_t LeadingHex(const QByteArray &text);

// The number fields of the client messages, each a fixed slice of the message (cut short or
// empty when the message is short). Lenient: the leading digits of the field, blanks
// anywhere in it skipped; a field without digits reads as 0; the value is kept as a 16-bit
// signed number (its low 16 bits). "0C" is 12 as hex, " 7" is 7, "1 2" is 12, "x1" is 0.
int16_t ClientHexField(QByteArrayView field);
int16_t ClientDecimalField(QByteArrayView field);
// Strict, for a field that must be a number: decimal digits only, blanks around them
// allowed, at least one digit. False, `value` untouched, for anything else.
bool ClientNumberField(QByteArrayView field, int16_t &value);

} // namespace hall
