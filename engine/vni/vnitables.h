// The VNI text tables of printers and displays: the printer glyphs of VNIl.dat, their
// TCVN3 codes, the display codes of VCODE.dat, and their loaders. The tables are values
// the start routine owns and passes on; nothing here is process-wide.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace hall {

inline constexpr int kVniGlyphCount = 134;
inline constexpr int kVniUpperHalf = 67; // record k + 67 is the capital of record k
inline constexpr int kVniGlyphColumns = 8;
inline constexpr int kVniRecordSize = 1 + 1 + 1 + kVniGlyphColumns;       // key key width columns
inline constexpr int kVniGlyphFileSize = kVniGlyphCount * kVniRecordSize; // 1,474
inline constexpr int kFirstDeviceCode = 28;
inline constexpr int kDeviceCodeCount = 229; // codes 28..256; 256 is loaded, never compared

// The message the window layer shows, once, when a table failed to load.
inline constexpr char kVniLoadErrorText[] = "Error load VNI table";

// The 11-byte records of VNIl.dat exactly as read (the font upload sends them unchanged):
// all 134, or none when the file was missing or short.
struct VniGlyphTable
{
    QByteArray records;

    int Count() const { return int(records.size() / kVniRecordSize); }
    // Record k (0 <= k < Count()).
    QByteArray Record(int k) const { return records.mid(k * kVniRecordSize, kVniRecordSize); }
    // The VNI text a record stands for: bytes 1 and 2, or byte 2 alone when byte 1 is 0.
    QByteArray Key(int k) const;
};

// The code a printer with TCVN3 code pages prints for each glyph index; fixed.
using TcvnCodeTable = std::array<uint8_t, kVniGlyphCount>;

// Entry k is the VNI text the displays show for code 28 + k; empty entries never match.
using DeviceCodeTable = std::array<QByteArray, kDeviceCodeCount>;

struct VniTables
{
    VniGlyphTable glyphs;
    TcvnCodeTable tcvn{};
    DeviceCodeTable codes;
};

// The TCVN3 codes, the same table LoadVniGlyphs puts into VniTables::tcvn.
const TcvnCodeTable &TcvnCodes();

// Reads VNIl.dat from the program folder and fills the TCVN3 codes. A missing file or one
// shorter than 1,474 bytes is logged and leaves the glyph table empty (so no text finds a
// glyph); the result is then false. Bytes past the 134 records are ignored.
[[nodiscard]] bool LoadVniGlyphs(const QString &programFolder, VniTables &tables);

// Reads VCODE.dat from the program folder into the display codes. False, logged, when the
// file is missing or unreadable or has more than 229 lines; the entries read before the
// failure stay.
[[nodiscard]] bool LoadVniCodes(const QString &programFolder, VniTables &tables);

// The text of VCODE.dat into `codes`, one line per entry from entry 0 (lines end in CR LF
// or LF). False when it has more than 229 lines; the first 229 are kept.
bool ParseVniCodes(const QByteArray &file, DeviceCodeTable &codes);

// Both loaders, as the start routine runs them. False when either failed: the caller
// shows kVniLoadErrorText once and goes on with what loaded.
[[nodiscard]] bool LoadVniTables(const QString &programFolder, VniTables &tables);

} // namespace hall
