// Glyph lookup, the printer commands of a glyph, and display codes.
#include "engine/vni/vnilookup.h"

#include "gen/vnigen/datafiles.h"
#include "tests/engine/vni/vnitestdata.h"
#include "tests/support/printers.h"

#include <QSet>

#include <gtest/gtest.h>

using hall::AppendVniGlyph;
using hall::DeviceCodeTable;
using hall::FindVniGlyph;
using hall::kFirstDeviceCode;
using hall::kVniGlyphColumns;
using hall::kVniGlyphCount;
using hall::kVniGlyphFileSize;
using hall::kVniRecordSize;
using hall::MatchVniCode;
using hall::TcvnCodes;
using hall::VniCodeMatch;
using hall::VniTables;
using hall::VniToDeviceText;
namespace vnigen = hall::vnigen;
using hall::test::ProgramFolder;
using hall::test::SourceLetters;

namespace {

// Size of each test form buffer; the bounds cases put the position within a few bytes of it.
constexpr int kFormSize = 4096;

// Tables whose glyph `k` has the key byte k + 1 alone and width k % 9 (so glyph 6 is six
// columns wide), columns 0x11, 0x22, ...; record 133 claims 200 columns.
VniTables MadeTables()
{
    VniTables tables;
    tables.tcvn = TcvnCodes();
    QByteArray records(kVniGlyphFileSize, 0);
    for (int k = 0; k < kVniGlyphCount; ++k) {
        char *r = records.data() + k * kVniRecordSize;
        // Byte 0 stays zero, so each record's key is the single byte k + 1: glyph 40 answers to
        // 0x29.
        r[1] = char(k + 1);
        // Widths cycle from 0 to 8, so glyph 9 has width 0 and glyph 8 fills all eight columns.
        r[2] = char(k % 9);
        for (int c = 0; c < kVniGlyphColumns; ++c)
            r[3 + c] = char(0x11 * (c + 1));
    }
    // Width 200 is more than the record holds; the bit-image test expects only the 8 stored
    // columns to be sent.
    records[133 * kVniRecordSize + 2] = char(200);
    tables.glyphs.records = records;
    return tables;
}

VniTables GeneratedTables()
{
    VniTables tables;
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value; a failed load is reported and the test goes on with what loaded.
    EXPECT_TRUE(LoadVniTables(ProgramFolder(), tables));
    return tables;
}

} // namespace

// Printer type 1 sends ESC t with page 0x1E for glyphs 0-66 and 0x1F from 67 on, then the glyph's
// TCVN code: glyph 72 gives page 0x1F and code 161 (0xA1).
TEST(VniLookup, CodeTablePrintingSelectsThePageAndSendsTheTcvnCode)
{
    const VniTables tables = MadeTables();
    struct Case
    {
        int16_t glyph;
        QByteArray bytes;
    } cases[] = {
        {0, QByteArray::fromHex("1b 74 1e b8")},   {66, QByteArray::fromHex("1b 74 1e ae")},
        {67, QByteArray::fromHex("1b 74 1f b8")},  {72, QByteArray::fromHex("1b 74 1f a1")},
        {133, QByteArray::fromHex("1b 74 1f a7")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.glyph);
        QByteArray form(kFormSize, '\0');
        int32_t position = 100;
        EXPECT_TRUE(AppendVniGlyph(tables, 1, c.glyph, form, position));
        // Each case writes four bytes, so the position moves from 100 to 104.
        EXPECT_EQ(position, 104);
        EXPECT_EQ(form.mid(100, 4), c.bytes);
        // Nothing past the written bytes is touched.
        EXPECT_EQ(form.mid(104), QByteArray(kFormSize - 104, '\0'));
    }
}

// Types 0, 2 and 3 send ESC * 0 with the width as a two-byte little-endian count, then that many
// columns.
TEST(VniLookup, BitImagePrintingSendsTheGlyphColumns)
{
    const VniTables tables = MadeTables();
    struct Case
    {
        const char *name;
        int32_t printerType;
        int16_t glyph;
        QByteArray bytes;
    } cases[] = {
        {"width 6", 0, 6, QByteArray::fromHex("1b 2a 00 06 00 11 22 33 44 55 66")},
        {"width 0", 0, 9, QByteArray::fromHex("1b 2a 00 00 00")},
        {"width 8", 3, 8, QByteArray::fromHex("1b 2a 00 08 00 11 22 33 44 55 66 77 88")},
        {"type 2 as any other", 2, 1, QByteArray::fromHex("1b 2a 00 01 00 11")},
        {"width past the record", 0, 133,
         QByteArray::fromHex("1b 2a 00 08 00 11 22 33 44 55 66 77 88")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray form(kFormSize, '\0');
        int32_t position = 7;
        EXPECT_TRUE(AppendVniGlyph(tables, c.printerType, c.glyph, form, position));
        // The position advances by exactly the bytes written, e.g. 7 + 11 = 18 for width 6.
        EXPECT_EQ(position, 7 + c.bytes.size());
        EXPECT_EQ(form.mid(7, c.bytes.size()), c.bytes);
    }
}

// Code-table output needs 4 bytes and a six-column bit image 5 + 6 = 11, so one byte less than
// that must be refused; positions outside the form and glyphs outside 0-133 are refused too.
TEST(VniLookup, AppendNeverWritesPastTheFormBuffer)
{
    const VniTables tables = MadeTables();
    struct Case
    {
        const char *name;
        int32_t printerType;
        int16_t glyph;
        int32_t position;
        bool fits;
    } cases[] = {
        {"code table, last 4 bytes", 1, 0, kFormSize - 4, true},
        {"code table, 3 bytes left", 1, 0, kFormSize - 3, false},
        {"bit image, last 11 bytes", 0, 6, kFormSize - 11, true},
        {"bit image, 10 bytes left", 0, 6, kFormSize - 10, false},
        {"position at the end", 1, 0, kFormSize, false},
        {"position past the end", 1, 0, kFormSize + 1, false},
        {"negative position", 1, 0, -1, false},
        {"glyph below the table", 1, -1, 0, false},
        {"glyph above the table", 0, 134, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray form(kFormSize, '\0');
        int32_t position = c.position;
        EXPECT_EQ(AppendVniGlyph(tables, c.printerType, c.glyph, form, position), c.fits);
        // A refused append leaves the position and every byte of the form as they were.
        if (!c.fits) {
            EXPECT_EQ(position, c.position);
            EXPECT_EQ(form, QByteArray(kFormSize, '\0'));
        }
    }
}

// With no glyph records the bit-image path has nothing to send and fails, while the code-table
// path needs only the TCVN codes.
TEST(VniLookup, WithoutGlyphFileOnlyCodeTablePrintingWorks)
{
    VniTables tables;
    tables.tcvn = TcvnCodes();
    QByteArray form(16, '\0');
    int32_t position = 0;
    EXPECT_FALSE(AppendVniGlyph(tables, 0, 0, form, position));
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(AppendVniGlyph(tables, 1, 0, form, position));
    // An empty record table finds no key.
    EXPECT_EQ(FindVniGlyph(tables.glyphs, "a\xF9"), -1);
}

TEST(VniLookup, EveryLetterFindsItsGlyphAndPlainLettersFindNone)
{
    const VniTables tables = GeneratedTables();
    const auto &letters = SourceLetters();
    ASSERT_EQ(letters.size(), kVniGlyphCount);
    // Each source letter's VNI bytes find the glyph at its own index, so the generated file keeps
    // the source order.
    for (int k = 0; k < letters.size(); ++k)
        EXPECT_EQ(FindVniGlyph(tables.glyphs, letters[k].vni), k) << k;

    // A bare base letter, a lone mark byte, a capital mark on a small letter, empty text and a
    // letter with one byte more all find no glyph, so a longer text does not match on its first
    // two bytes.
    for (const QByteArray &text :
         {QByteArray("a"), QByteArray("A"), QByteArray("d"), QByteArray("\xF9"),
          QByteArray("a\xD9"), QByteArray(), QByteArray("a\xF9x")}) {
        SCOPED_TRACE(text.toHex().toStdString());
        EXPECT_EQ(FindVniGlyph(tables.glyphs, text), -1);
    }
}

// Keys and codes from outside the letter table: the VNI bytes of the one-byte letters (as
// VNI keyboards write them), their places in the glyph order (i's forms from 28, ơ 44,
// ư 55, y's forms 61-65, đ 66, capitals 67 later) and the display codes that order gives
// (letters 0-3 at 28-31, letter 4 at 96, letter k from 5 on at 122 + k).
TEST(VniLookup, OneByteLettersFindTheirGlyphsAndCodes)
{
    const VniTables tables = GeneratedTables();
    struct Case
    {
        const char *name;
        QByteArray vni;
        int16_t glyph;
        uint8_t code;
    } cases[] = {
        {"i acute", "\xED", 28, 150}, {"i grave", "\xEC", 29, 151}, {"i hook", "\xE6", 30, 152},
        {"i tilde", "\xF3", 31, 153}, {"i dot", "\xF2", 32, 154},   {"o horn", "\xF4", 44, 166},
        {"u horn", "\xF6", 55, 177},  {"y dot", "\xEE", 65, 187},   {"d bar", "\xF1", 66, 188},
        {"I acute", "\xCD", 95, 217}, {"I grave", "\xCC", 96, 218}, {"I hook", "\xC6", 97, 219},
        {"I tilde", "\xD3", 98, 220}, {"I dot", "\xD2", 99, 221},   {"O horn", "\xD4", 111, 233},
        {"U horn", "\xD6", 122, 244}, {"Y dot", "\xCE", 132, 254},  {"D bar", "\xD1", 133, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindVniGlyph(tables.glyphs, c.vni), c.glyph);
        // Display codes follow the rule above: i acute, glyph 28, gives 122 + 28 = 150.
        EXPECT_EQ(VniToDeviceText(tables.codes, c.vni), QByteArray(1, char(c.code)));
    }
    // Whole words: Mỵ, Quỳnh (ỳ, y and the grave mark, is letter 62), ĐỈNH.
    EXPECT_EQ(VniToDeviceText(tables.codes, "M\xEE"), "M\xBB");
    // ỳ is glyph 62, so its code is 122 + 62 = 184 (0xB8).
    EXPECT_EQ(VniToDeviceText(tables.codes, "Quy\xF8nh"), "Qu\xB8nh");
    // Đ is glyph 133 at 255 (0xFF) and Ỉ is glyph 97 at 122 + 97 = 219 (0xDB).
    EXPECT_EQ(VniToDeviceText(tables.codes, "\xD1\xC6"
                                            "NH"),
              "\xFF\xDBNH");
    // y with the dot-below mark is no VNI letter: no glyph, and the mark alone no code.
    EXPECT_EQ(FindVniGlyph(tables.glyphs, "y\xEF"), -1);
    EXPECT_EQ(FindVniGlyph(tables.glyphs, "Y\xCF"), -1);
    // y finds its ASCII entry, and the lone mark byte has none, so it becomes a space.
    EXPECT_EQ(VniToDeviceText(tables.codes, "y\xEF"), "y ");
}

TEST(VniLookup, TheLowestIndexWins)
{
    VniTables tables = MadeTables();
    // Record 90 gets the same key as record 40: byte 41.
    tables.glyphs.records[90 * kVniRecordSize + 1] = char(41);
    // Key 0x29 now sits in records 40 and 90; the search returns the lower index.
    EXPECT_EQ(FindVniGlyph(tables.glyphs, "\x29"), 40);
    EXPECT_EQ(FindVniGlyph(tables.glyphs, "\x5b"), -1); // record 90's own key is gone
}

TEST(VniLookup, TwoByteEntryWinsOverItsFirstByte)
{
    // Entries are indexed by code minus kFirstDeviceCode, so slot 0 is code 28 and slot 228 would
    // be code 256.
    DeviceCodeTable codes;
    codes[40 - kFirstDeviceCode] = "a";
    codes[200 - kFirstDeviceCode] = "a\xF9";
    codes[201 - kFirstDeviceCode] = "b";
    codes[202 - kFirstDeviceCode] = "b"; // a higher duplicate never wins
    codes[228] = "z";                    // code 256 cannot be sent

    struct Case
    {
        const char *name;
        QByteArray vni;
        QByteArray display;
    } cases[] = {
        {"two bytes at the higher code", "a\xF9", "\xC8"},
        {"one byte then no entry", "ab?", "(\xC9 "},
        {"last byte alone matches", "xa", " ("},
        {"ellipsis", "\x85", "."},
        {"code 256 never matches", "z", " "},
        {"empty", "", ""},
        {"lowest of two equal entries", "b", "\xC9"},
    };
    // Unmatched bytes come out as spaces, except an unmatched 0x85, which becomes a period; in
    // "ab?" a is 40 ("("), b is 201 and ? is a space.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VniToDeviceText(codes, c.vni), c.display);
    }

    // MatchVniCode prefers the two-byte entry over the one-byte one and reports the code and how
    // many bytes it used: two here, for the pair.
    const VniCodeMatch pair = MatchVniCode(codes, "a\xF9");
    EXPECT_TRUE(pair.matched);
    EXPECT_EQ(pair.code, char(200));
    EXPECT_EQ(pair.consumed, 2);
    const VniCodeMatch single = MatchVniCode(codes, "a");
    EXPECT_TRUE(single.matched);
    EXPECT_EQ(single.consumed, 1);
    EXPECT_FALSE(MatchVniCode(codes, "q").matched);
}

TEST(VniLookup, EllipsisWithAnEntryTakesTheEntry)
{
    DeviceCodeTable codes;
    codes[99 - kFirstDeviceCode] = "\x85";
    // An entry for 0x85 at code 99 wins over the period fallback.
    EXPECT_EQ(VniToDeviceText(codes, "\x85"), "c");
    EXPECT_EQ(VniToDeviceText(DeviceCodeTable(), "ab\x85"), "  .");
}

TEST(VniLookup, GeneratedCodesShowLettersAndAscii)
{
    const VniTables tables = GeneratedTables();
    // "Số 5 – Đà": ố is letter 39, at code 127 + (39 - 5) = 161 (0xA1); à is letter 1, at
    // code 29; Đ is the last letter, at 255. The grave accent has no code.
    EXPECT_EQ(VniToDeviceText(tables.codes, "So\xE1 5`\xD1"
                                            "a\xF8"),
              "S\xA1 5 \xFF\x1D");
    // Every letter has a code of its own.
    QSet<char> seen;
    for (int k = 0; k < kVniGlyphCount; ++k) {
        // Each letter becomes exactly one display byte, the one DisplayCodeOfLetter gives, and the
        // 134 bytes have no duplicates.
        const QByteArray display = VniToDeviceText(tables.codes, SourceLetters()[k].vni);
        ASSERT_EQ(display.size(), 1) << k;
        EXPECT_EQ(uint8_t(display[0]), vnigen::DisplayCodeOfLetter(k)) << k;
        seen.insert(display[0]);
    }
    EXPECT_EQ(seen.size(), kVniGlyphCount);
}
