// Number and time-of-day conversions of stored values.
#include "engine/shared/convert.h"

#include <QList>

#include <cmath>
#include <limits>

namespace hall {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the number at `pos` and moves `pos` past it; false when no digit was found.
bool ScanNumber(const QByteArray &text, qsizetype &pos, double &value)
{
    // Works on a copy of the position, so `pos` and `value` change only on success. Example: "
    // -3.5x" skips the blank, takes the sign and "3.5", stops at 'x', reads -3.5 and leaves `pos`
    // at 5.
    qsizetype i = pos;
    while (i < text.size() && IsBlank(text.at(i)))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-'))
        ++i;
    // Digits before and after the point are counted together, so ".5" and "5." are numbers but "."
    // or "-" alone is not.
    qsizetype digits = 0;
    while (i < text.size() && IsDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text.at(i) == '.') {
        ++i;
        while (i < text.size() && IsDigit(text.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text.at(i) == 'e' || text.at(i) == 'E')) {
        // A bare "e" or "e+" is not consumed: "1e" reads as 1 with `pos` left on the 'e'.
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == '+' || text.at(j) == '-'))
            ++j;
        if (j < text.size() && IsDigit(text.at(j))) {
            while (j < text.size() && IsDigit(text.at(j)))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    pos = i;
    return true;
}

template <typename T> bool RoundTo(double value, T &out)
{
    if (!std::isfinite(value))
        return false;
    // The range is checked on the rounded value, so 32767.4 fits int16_t but 32767.6 does not.
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return false;
    out = static_cast<T>(r);
    return true;
}

// One to `most` decimal digits and nothing else.
bool IsDigits(const QByteArray &text, qsizetype most)
{
    if (text.isEmpty() || text.size() > most)
        return false;
    for (char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

bool ParseClock(const QByteArray &token, int &h, int &m, int &s)
{
    // Two or three parts, each one or two digits; a missing seconds part stays 0, so "8:00" gives
    // 8, 0, 0.
    const QList<QByteArray> parts = token.split(':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!IsDigits(parts.at(i), 2))
            return false;
        values[i] = parts.at(i).toInt();
    }
    h = values[0];
    m = values[1];
    s = values[2];
    return h <= 23 && m <= 59 && s <= 59;
}

// Exactly `width` hex digits; false for anything else.
bool ReadHex(QByteArrayView digits, qsizetype width, uint32_t &value)
{
    // The width must match exactly, so "1A" is 26 but "01A" is rejected rather than read in part.
    if (digits.size() != width)
        return false;
    uint32_t v = 0;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        v = v * 16 + static_cast<uint32_t>(d);
    }
    value = v;
    return true;
}

bool LooksLikeDate(const QByteArray &token)
{
    // At least one separator is required, so a plain number such as "2026" is no date.
    if (!token.contains('/') && !token.contains('-') && !token.contains('.'))
        return false;
    for (char c : token)
        if (!IsDigit(c) && c != '/' && c != '-' && c != '.')
            return false;
    return true;
}

} // namespace

double LeadingNumber(const QByteArray &text)
{
    qsizetype pos = 0;
    double value = 0;
    return ScanNumber(text, pos, value) ? value : 0.0;
}

bool WholeNumber(const QByteArray &text, double &value)
{
    qsizetype pos = 0;
    double v = 0;
    if (!ScanNumber(text, pos, v))
        return false;
    // Only blanks may follow the number: "12 " gives 12, "12x" fails.
    while (pos < text.size() && IsBlank(text.at(pos)))
        ++pos;
    if (pos != text.size())
        return false;
    value = v;
    return true;
}

bool RoundToInt16(double value, int16_t &out)
{
    return RoundTo(value, out);
}

bool RoundToInt32(double value, int32_t &out)
{
    return RoundTo(value, out);
}

bool RoundToUInt8(double value, uint8_t &out)
{
    return RoundTo(value, out);
}

bool ParseTimeOfDay(const QByteArray &text, int &seconds)
{
    QByteArray rest = text.trimmed().toUpper();
    // "8:00AM" and "8:00 AM" alike.
    int meridiem = 0; // 1 AM, 2 PM
    // The input is upper-cased first, so "am" and "pm" count too.
    if (rest.endsWith("AM") || rest.endsWith("PM")) {
        meridiem = rest.endsWith("AM") ? 1 : 2;
        rest.chop(2);
        rest = rest.trimmed();
    }
    const QList<QByteArray> tokens = rest.simplified().split(' ');
    QByteArray clockToken;
    bool sawDate = false;
    // Tokens must come as an optional single date, then one clock token, then nothing. A second
    // date, or a date after the clock, fails. Example: "13/12/2026 5:30:00 PM" gives a date, then
    // the clock 5:30:00, then PM.
    for (const QByteArray &t : tokens) {
        if (t.isEmpty())
            continue;
        if (t.contains(':') && clockToken.isEmpty())
            clockToken = t;
        else if (LooksLikeDate(t) && !sawDate && clockToken.isEmpty())
            sawDate = true;
        else
            return false;
    }
    if (clockToken.isEmpty()) {
        // A date alone is midnight, but a date with AM or PM and no clock is rejected.
        if (!sawDate || meridiem != 0)
            return false;
        seconds = 0;
        return true;
    }
    int h = 0, m = 0, s = 0;
    if (!ParseClock(clockToken, h, m, s))
        return false;
    // Hours above 12 ignore the marker. 12 AM becomes 0, and PM adds 12 below noon, so 5 PM gives
    // 17*3600+30*60 = 63000.
    if (meridiem != 0 && h <= 12) {
        if (meridiem == 1 && h == 12)
            h = 0;
        else if (meridiem == 2 && h < 12)
            h += 12;
    }
    seconds = h * 3600 + m * 60 + s;
    return true;
}

bool ParseHhmmss(const QByteArray &text, int &seconds)
{
    // Example: "083000" gives 8*3600+30*60 = 30600.
    if (text.size() != 6)
        return false;
    for (char c : text)
        if (!IsDigit(c))
            return false;
    const int h = text.mid(0, 2).toInt();
    const int m = text.mid(2, 2).toInt();
    const int s = text.mid(4, 2).toInt();
    if (h > 23 || m > 59 || s > 59)
        return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

QByteArray FormatHhmmss(int seconds)
{
    // Wraps into one day, negatives included: -1 gives 86399, "235959"; 86400 gives "000000".
    seconds = ((seconds % 86400) + 86400) % 86400;
    return QByteArray::number(seconds / 3600).rightJustified(2, '0') +
           QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') +
           QByteArray::number(seconds % 60).rightJustified(2, '0');
}

QByteArray FormatTime12(int seconds)
{
    seconds = ((seconds % 86400) + 86400) % 86400;
    const int h24 = seconds / 3600;
    // Hour 0 and hour 12 both show as 12: 0 gives "12:00:00 AM", 46800 gives "01:00:00 PM".
    int h12 = h24 % 12;
    if (h12 == 0)
        h12 = 12;
    return QByteArray::number(h12).rightJustified(2, '0') + ':' +
           QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':' +
           QByteArray::number(seconds % 60).rightJustified(2, '0') + (h24 < 12 ? " AM" : " PM");
}

QByteArray FormatGeneralDate(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}

QByteArray FormatShortDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

bool ParseDate(const QByteArray &text, QDate &date)
{
    // Only the first blank-separated token is read, so any time after the date is dropped.
    const QByteArray first = text.simplified().split(' ').constFirst();
    if (!LooksLikeDate(first))
        return false;
    // One separator is chosen, '-' before '/' before '.'; a mixed text such as "13-12/2026" then
    // splits into two parts and fails.
    const char separator = first.contains('-') ? '-' : first.contains('/') ? '/' : '.';
    const QList<QByteArray> parts = first.split(separator);
    if (parts.size() != 3)
        return false;
    int n[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!IsDigits(parts.at(i), 4))
            return false;
        n[i] = parts.at(i).toInt();
    }
    // One or two digits give 20yy; three or four digits are taken as written.
    const auto year = [](const QByteArray &digits, int value) {
        return digits.size() <= 2 ? 2000 + value : value;
    };
    QDate read;
    // A four-digit first part means year, month, day. Otherwise a last part of three digits leaves
    // `read` invalid, so the date is rejected.
    if (parts.at(0).size() == 4) {
        read = QDate(n[0], n[1], n[2]);
    } else if (parts.at(2).size() == 4 || parts.at(2).size() <= 2) {
        const int y = year(parts.at(2), n[2]);
        // Day first, falling back to month first only when that is no date: "05/06/2026" is 5
        // June, "12/13/2026" is 13 December.
        read = QDate(y, n[1], n[0]);
        if (!read.isValid())
            read = QDate(y, n[0], n[1]);
    }
    if (!read.isValid())
        return false;
    date = read;
    return true;
}

float TimeToSeconds(const QDateTime &when)
{
    if (!when.isValid())
        return 0.0f;
    const QTime t = when.time();
    // Whole seconds only; the milliseconds are dropped.
    return static_cast<float>(t.hour() * 3600 + t.minute() * 60 + t.second());
}

bool IsYes(const QByteArray &value)
{
    return value.trimmed().toLower() == "yes";
}

QByteArray TrimAtNul(const QByteArray &text)
{
    // Without a NUL the whole text is returned.
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : text.left(nul);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int16_t HexInt16(QByteArrayView digits)
{
    uint32_t value = 0;
    if (!ReadHex(digits, 4, value))
        return 0;
    // Going through uint16_t gives the two's-complement reading: "FFFF" is 65535, then -1.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

uint8_t HexByte(QByteArrayView digits)
{
    uint32_t value = 0;
    return ReadHex(digits, 2, value) ? static_cast<uint8_t>(value) : uint8_t{0};
}

bool HubItemNumber(QByteArrayView rest, int16_t &number)
{
    constexpr qsizetype kDigits = 4;
    // Only the first four characters are read. They still yield true when they are not hex digits,
    // with `number` then 0.
    if (rest.size() < kDigits)
        return false;
    number = HexInt16(rest.first(kDigits));
    return true;
}

int32_t DecimalOrZero(const QByteArray &text)
{
    double value = 0;
    int32_t number = 0;
    // Halves round to even: "2.5" gives 2. A value out of int32_t range also gives 0.
    if (!WholeNumber(text, value) || !RoundToInt32(value, number))
        return 0;
    return number;
}

uint32_t LeadingHex(const QByteArray &text)
{
    uint32_t value = 0;
    // Eight hex digits fill exactly 32 bits, so the value cannot overflow. Example: "1Bx" stops at
    // 'x' with 1*16+11 = 27.
    for (qsizetype i = 0; i < text.size() && i < 8; ++i) {
        const int digit = HexDigitValue(text.at(i));
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

namespace {

// The digits of a client field with its blanks skipped, up to the first other character.
int32_t LeadingFieldDigits(QByteArrayView field, int base)
{
    uint32_t value = 0;
    for (const char c : field) {
        // Only the space character is skipped, anywhere in the field: "1 2" reads as 12.
        if (c == ' ')
            continue;
        const int digit = HexDigitValue(c);
        // HexDigitValue is shared by both bases. For base 10 the letters A to F give 10 to 15 and
        // end the digits.
        if (digit < 0 || digit >= base)
            break;
        // Kept to 16 bits as it goes: a field is at most four digits, longer input only
        // keeps its low bits.
        value = (value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit)) & 0xFFFFu;
    }
    return static_cast<int32_t>(value);
}

} // namespace

int16_t ClientHexField(QByteArrayView field)
{
    // The low 16 bits are read as signed, so "FFFF" is -1 and a decimal "40000" is -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(LeadingFieldDigits(field, 16)));
}

int16_t ClientDecimalField(QByteArrayView field)
{
    return static_cast<int16_t>(static_cast<uint16_t>(LeadingFieldDigits(field, 10)));
}

bool ClientNumberField(QByteArrayView field, int16_t &value)
{
    const QByteArrayView digits = field.trimmed();
    // At most four digits after trimming, so the largest value, 9999, fits int16_t.
    if (digits.isEmpty() || digits.size() > 4)
        return false;
    int32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    value = static_cast<int16_t>(number);
    return true;
}

} // namespace hall
