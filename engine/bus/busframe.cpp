// Bus frame building, escaping and the checksum test.
#include "engine/bus/busframe.h"

#include "engine/shared/convert.h"

namespace hall {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(QByteArray &out, int value)
{
    // High nibble first, so 0x3A appends '3' then 'A'; each mask keeps the index inside the
    // 16-digit table.
    out.append(kHexDigits[(value >> 4) & 0x0F]);
    out.append(kHexDigits[value & 0x0F]);
}

int ByteSum(const QByteArray &bytes, qsizetype count)
{
    // Summing unsigned and keeping the low 8 bits gives the sum modulo 256: bytes 0xFF and 0x02
    // give 0x01.
    unsigned sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += static_cast<unsigned char>(bytes.at(i));
    return static_cast<int>(sum & 0xFF);
}

bool NeedsEscape(char c)
{
    return c == kStx || c == kEtx || c == kAck || c == kEscape;
}

} // namespace

QByteArray EscapeMsg(const QByteArray &data)
{
    QByteArray out;
    // Room for the worst case, where every byte is escaped into two.
    out.reserve(data.size() * 2);
    for (char c : data) {
        if (NeedsEscape(c)) {
            out.append(kEscape);
            // 0x02 goes out as 0xC0 0x22, and 0xC0 itself as 0xC0 0xE0.
            out.append(static_cast<char>(static_cast<unsigned char>(c) + kEscapeOffset));
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray AddFrameChecksum(const QByteArray &body)
{
    QByteArray frame;
    frame.reserve(body.size() + 4);
    frame.append(kStx);
    frame.append(body);
    // The sum covers STX and the body only, taken before the checksum digits and ETX are appended.
    AppendHexByte(frame, ByteSum(frame, frame.size()));
    frame.append(kEtx);
    return frame;
}

char AddressChar(int address)
{
    // Masked to one byte: address 127 gives 175, that is 0xAF.
    return static_cast<char>((address + kAddressBase) & 0xFF);
}

QByteArray BuildCommandFrame(int address, char sequence, char letter, const QByteArray &data)
{
    QByteArray body;
    body.reserve(data.size() + 5);
    body.append(AddressChar(address));
    body.append(sequence);
    // The length counts the command letter as well as the data given: 3 data bytes give "04".
    AppendHexByte(body, static_cast<int>((data.size() + 1) & 0xFF));
    body.append(letter);
    body.append(data);
    return AddFrameChecksum(body);
}

QByteArray WireBytes(const QByteArray &frame)
{
    const qsizetype etx = frame.indexOf(kEtx);
    // A frame with no ETX goes out whole.
    return etx < 0 ? frame : frame.left(etx + 1);
}

bool chkCS(const QByteArray &frame)
{
    if (frame.size() < 5)
        return false;
    const qsizetype n = frame.size();
    // A character that is not a hex digit reads as 0, and so does every one after it.
    const int high = HexDigitValue(frame.at(n - 2));
    const int low = high < 0 ? -1 : HexDigitValue(frame.at(n - 1));
    const int stated = (high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low);
    // The sum runs from STX to the last data byte, the same span AddFrameChecksum summed when
    // building.
    return ByteSum(frame, n - 2) == stated;
}

std::chrono::microseconds LineTime(qsizetype bytes, int baud)
{
    // A zero or negative speed gives no time rather than a division by it.
    if (baud <= 0)
        return std::chrono::microseconds(0);
    // Multiplying before dividing keeps precision: 10 bytes at 9600 baud are 100 bits, 100000000 /
    // 9600 gives 10416 microseconds, truncated.
    return std::chrono::microseconds(bytes * kBitsPerByte * 1'000'000LL / baud);
}

} // namespace hall
