// Glyph lookup, glyph printer commands and display codes.
#include "engine/vni/vnilookup.h"

#include <QtGlobal>

#include <algorithm>

namespace hall {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kSelectCodeTable = 't';
constexpr char kLowerCaseTable = 30; // the printer's TCVN3 page of lower-case letters
constexpr char kUpperCaseTable = 31; // and its page of capitals
constexpr char kBitImage = '*';
constexpr char kEightDotSingleDensity = 0;
constexpr int kCodeTableCommandSize = 4; // ESC t n code
constexpr int kBitImageHeaderSize = 5;   // ESC * m nL nH
constexpr char kEllipsis = char(133);
constexpr char kEllipsisCode = '.';
constexpr char kNoCode = ' ';

bool Fits(const QByteArray &buffer, int32_t position, int size)
{
    // The position is checked before the subtraction, so a negative position or one past the end
    // fails: with a 100-byte buffer, position 97 leaves 3 bytes, too few for a 4-byte command.
    return position >= 0 && position <= buffer.size() && buffer.size() - position >= size;
}

} // namespace

int16_t FindVniGlyph(const VniGlyphTable &glyphs, QByteArrayView text)
{
    // Keys are one or two bytes, so an empty or longer text can match none.
    if (text.isEmpty() || text.size() > 2)
        return -1;
    const int count = glyphs.Count();
    for (int k = 0; k < count; ++k) {
        const char *r = glyphs.records.constData() + k * kVniRecordSize;
        // Record layout: a non-zero byte 0 marks a two-byte key in bytes 0 and 1; otherwise the
        // key is byte 1 alone. The scan returns the lowest matching index.
        const bool match = r[0] != 0 ? (text.size() == 2 && text[0] == r[0] && text[1] == r[1])
                                     : (text.size() == 1 && text[0] == r[1]);
        if (match)
            return int16_t(k);
    }
    return -1;
}

bool AppendVniGlyph(const VniTables &tables, int32_t printerType, int16_t glyph, QByteArray &buffer,
                    int32_t &position)
{
    if (glyph < 0 || glyph >= kVniGlyphCount)
        return false;
    if (printerType == kCodeTablePrinting) {
        if (!Fits(buffer, position, kCodeTableCommandSize))
            return false;
        char *out = buffer.data() + position;
        out[0] = kEsc;
        out[1] = kSelectCodeTable;
        // Glyphs in the first half are lower case and use page 30; the rest use the capitals page
        // 31.
        out[2] = glyph < kVniUpperHalf ? kLowerCaseTable : kUpperCaseTable;
        out[3] = char(tables.tcvn[glyph]);
        position += kCodeTableCommandSize;
        return true;
    }
    // Only the bit-image path reads a glyph record, and the records may be empty when the glyph
    // file failed to load.
    if (glyph >= tables.glyphs.Count())
        return false;
    const char *record = tables.glyphs.records.constData() + glyph * kVniRecordSize;
    // A width past the record's 8 columns would print the next record's bytes.
    const int width = qMin(int(uint8_t(record[2])), kVniGlyphColumns);
    if (!Fits(buffer, position, kBitImageHeaderSize + width))
        return false;
    char *out = buffer.data() + position;
    out[0] = kEsc;
    out[1] = kBitImage;
    out[2] = kEightDotSingleDensity;
    // nL is the column count and nH is 0, because the width is at most 8.
    out[3] = char(width);
    out[4] = 0;
    // The columns follow the key and the width byte, starting at byte 3 of the record.
    std::copy(record + 3, record + 3 + width, out + kBitImageHeaderSize);
    position += kBitImageHeaderSize + width;
    return true;
}

VniCodeMatch MatchVniCode(const DeviceCodeTable &codes, QByteArrayView text)
{
    if (text.isEmpty())
        return {};
    // Only codes up to 255 can be sent; the last entry (code 256) is never compared.
    constexpr int kCompared = 256 - kFirstDeviceCode;
    // The first two bytes are tried, or the only byte when the text is one byte long; in that case
    // the single-byte pass below is skipped because it would repeat this one.
    const QByteArrayView pair = text.first(qMin<qsizetype>(2, text.size()));
    for (int k = 0; k < kCompared; ++k) {
        // An entry's index k gives the code kFirstDeviceCode + k, so when an entry appears twice
        // the lower code wins.
        if (codes[k] == pair)
            return {true, char(kFirstDeviceCode + k), int(pair.size())};
    }
    if (pair.size() == 2) {
        const QByteArrayView single = text.first(1);
        for (int k = 0; k < kCompared; ++k) {
            if (codes[k] == single)
                return {true, char(kFirstDeviceCode + k), 1};
        }
    }
    // The ellipsis byte gives "." only when no table entry matched it.
    if (text[0] == kEllipsis)
        return {true, kEllipsisCode, 1};
    return {};
}

QByteArray VniToDeviceText(const DeviceCodeTable &codes, QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        // consumed is 1 or 2 on a match, and an unmatched byte advances by 1, so the loop always
        // ends and the output is never longer than the text.
        const VniCodeMatch m = MatchVniCode(codes, text.sliced(pos));
        if (m.matched) {
            out.append(m.code);
            pos += m.consumed;
        } else {
            out.append(kNoCode);
            ++pos;
        }
    }
    return out;
}

} // namespace hall
