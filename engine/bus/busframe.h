// Bus frame building, escaping and the checksum test; no port here.
//
// A frame: STX, address character (address + 48), sequence character, two upper-case hex
// digits of (data length + 1) modulo 256, command letter, data, two upper-case hex digits
// of the byte sum of everything before them (STX included) modulo 256, ETX.
#pragma once

#include <QByteArray>

#include <chrono>

namespace hall {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';
inline constexpr char kEot = '\x04';
inline constexpr char kAck = '\x06';
inline constexpr char kEscape = '\xC0';
// Escaped bytes are sent as kEscape followed by the byte + kEscapeOffset.
inline constexpr int kEscapeOffset = 0x20;

inline constexpr int kBroadcastAddress = 127;
inline constexpr char kBroadcastSequence = '*';
// Address characters are the address + 48 ("1" for 1, "P" for 32, 0xAF for 127).
inline constexpr int kAddressBase = 48;

inline constexpr int kFrameOverhead = 1 + 1 + 1 + 2 + 1 + 2 + 1; // STX addr seq len cmd sum ETX
// A reply's data starts at this position, counting STX as 1.
inline constexpr int kReplyDataPosition = 7;

// Each data byte 0x02, 0x03, 0x06 or 0xC0 becomes 0xC0, byte + 0x20; all others (EOT too)
// pass unchanged.
QByteArray EscapeMsg(const QByteArray &data);

// STX + body + checksum + ETX, for a body from the address character to the last data byte.
QByteArray AddFrameChecksum(const QByteArray &body);

// The address character of a bus address, and the command frame of one exchange:
// `sequence` is the sequence character ("0".."9", or "*" for the broadcast address).
char AddressChar(int address);
QByteArray BuildCommandFrame(int address, char sequence, char letter, const QByteArray &data);

// What goes on the line for a frame: its bytes up to and including the first ETX, so an
// unescaped 0x03 in the data ends the transmission there.
QByteArray WireBytes(const QByteArray &frame);

// The checksum test of a received frame held from its STX to the last checksum character
// (without the ETX): fewer than 5 characters is bad; else the byte sum of all but the last
// two characters, modulo 256, must equal those two read as hex (either case), where a
// character that is not a hex digit reads as 0 from there on.
bool chkCS(const QByteArray &frame);

// Time the line needs for `bytes` at `baud`, 8N1: a start bit, 8 data bits, a stop bit.
inline constexpr int kBitsPerByte = 1 + 8 + 0 + 1;
std::chrono::microseconds LineTime(qsizetype bytes, int baud);

} // namespace hall
