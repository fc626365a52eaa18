// VNI text into printer and display commands: glyph lookup, the printer commands of one
// glyph, and the display codes of a text. Pure functions over the loaded tables.
#pragma once

#include "engine/vni/vnitables.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace hall {

// The lowest glyph index whose key is exactly `text` (one or two bytes, case distinct),
// or -1. Callers try a character together with the next one first, then alone.
int16_t FindVniGlyph(const VniGlyphTable &glyphs, QByteArrayView text);

// PrinterType 1 selects the printer's TCVN3 code pages; every other value bit images.
inline constexpr int32_t kCodeTablePrinting = 1;

// Writes the printer commands of one glyph into `buffer` at `position` and advances the
// position past them: ESC t (30 lower / 31 upper case) and the TCVN3 code for code-table
// printing, else ESC * 0 n 0 and the glyph's n columns. `buffer` is the form buffer at its
// full size; nothing is written past its end. False, with buffer and position untouched,
// when the commands do not fit or the glyph is not in the table.
bool AppendVniGlyph(const VniTables &tables, int32_t printerType, int16_t glyph, QByteArray &buffer,
                    int32_t &position);

struct VniCodeMatch
{
    bool matched = false;
    char code = 0;    // the display code
    int consumed = 0; // bytes of the text it stands for: 1 or 2
};

// The display code for the VNI text at the start of `text`: a two-byte entry first (the
// lowest code wins), then a one-byte entry, then the ellipsis byte as ".".
VniCodeMatch MatchVniCode(const DeviceCodeTable &codes, QByteArrayView text);

// A whole VNI text as display codes; a byte without an entry becomes a blank.
QByteArray VniToDeviceText(const DeviceCodeTable &codes, QByteArrayView text);

} // namespace hall
