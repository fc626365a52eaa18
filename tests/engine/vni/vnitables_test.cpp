// Loading VNIl.dat and VCODE.dat: sizes, line counts, missing files, what stays loaded.
#include "engine/vni/vnitables.h"

#include "tests/engine/vni/vnitestdata.h"
#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

using hall::DeviceCodeTable;
using hall::kVniGlyphFileSize;
using hall::kVniLoadErrorText;
using hall::LoadVniCodes;
using hall::LoadVniGlyphs;
using hall::LoadVniTables;
using hall::ParseVniCodes;
using hall::TcvnCodes;
using hall::VniTables;
using hall::test::FakeClock;
using hall::test::LogCapture;
using hall::test::TestDir;

namespace {

// Names as the loader's callers give them; the case test shows other casings are found too.
const QString kGlyphs = QStringLiteral("VNIl.dat");
const QString kCodes = QStringLiteral("VCODE.dat");

// `count` lines "L0", "L1", ... each ended by CR LF.
QByteArray Lines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "L" + QByteArray::number(i) + "\r\n";
    return text;
}

} // namespace

// TCVN codes are indexed by glyph; some capitals share codes with their small letters, e.g. glyphs
// 0 and 67 are both 184, and 22 and 89 both 170.
TEST(VniTables, TcvnCodesFollowTheCodePageTable)
{
    struct Case
    {
        int glyph;
        int code;
    } cases[] = {
        {0, 184},  {4, 185},  {5, 168},  {10, 198},  {11, 169},  {22, 170},  {28, 221},
        {31, 220}, {38, 171}, {44, 172}, {55, 173},  {65, 254},  {66, 174},  {67, 184},
        {72, 161}, {78, 162}, {89, 170}, {105, 171}, {111, 172}, {122, 173}, {133, 167},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.glyph);
        EXPECT_EQ(TcvnCodes()[c.glyph], c.code);
    }
}

TEST(VniTables, GlyphFileOfExactlyTheRecordsLoads)
{
    TestDir dir;
    // A file of exactly kVniGlyphFileSize bytes: 134 records of 11.
    QByteArray file(kVniGlyphFileSize, 0);
    file[0] = 'a';
    file[1] = '\xF9';
    // Record 133 begins at 1463 (133 × 11), so 1464 is the second byte of its key, with the first
    // left zero.
    file[kVniGlyphFileSize - 10] = '\xD1'; // byte 2 of record 133
    // Bytes past the 1474 of the records are dropped: the loaded records equal the file without
    // them.
    dir.Write(kGlyphs, file + "trailing bytes are ignored");
    VniTables tables;
    EXPECT_TRUE(LoadVniGlyphs(dir.Path(), tables));
    EXPECT_EQ(tables.glyphs.records, file);
    EXPECT_EQ(tables.glyphs.Count(), 134);
    EXPECT_EQ(tables.glyphs.Key(0), "a\xF9");
    // A zero first byte makes a one-byte key.
    EXPECT_EQ(tables.glyphs.Key(133), "\xD1");
    // Loading the glyphs also fills the TCVN codes.
    EXPECT_EQ(tables.tcvn, TcvnCodes());
}

TEST(VniTables, MissingOrShortGlyphFileLeavesAnEmptyTableAndIsLogged)
{
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "short" : "missing");
        FakeClock clock;
        LogCapture log(clock);
        TestDir dir;
        if (present)
            dir.Write(kGlyphs, QByteArray(kVniGlyphFileSize - 1, 'x'));
        VniTables tables;
        // A failed load clears records left from before, so Count drops to 0.
        tables.glyphs.records = QByteArray(kVniGlyphFileSize, 'y'); // from an earlier load
        EXPECT_FALSE(LoadVniGlyphs(dir.Path(), tables));
        EXPECT_EQ(tables.glyphs.Count(), 0);
        EXPECT_EQ(tables.tcvn, TcvnCodes()); // the codes are the program's own
        // The log names the failing function.
        EXPECT_TRUE(log.Contains("LoadVniGlyphs"));
    }
}

TEST(VniTables, FileNamesAreFoundInAnyCase)
{
    TestDir dir;
    dir.Write(QStringLiteral("vnil.DAT"), QByteArray(kVniGlyphFileSize, 0));
    dir.Write(QStringLiteral("vcode.dat"), "a\r\n");
    VniTables tables;
    // Both files are found despite their lower-case and mixed-case names.
    EXPECT_TRUE(LoadVniTables(dir.Path(), tables));
    EXPECT_EQ(tables.codes[0], "a");
}

TEST(VniTables, CodeFileOf229LinesLoadsAndOf230Fails)
{
    TestDir dir;
    VniTables tables;
    // 229 lines fill slots 0-228, codes 28 to 256.
    dir.Write(kCodes, Lines(229));
    EXPECT_TRUE(LoadVniCodes(dir.Path(), tables));
    EXPECT_EQ(tables.codes[0], "L0");
    EXPECT_EQ(tables.codes[228], "L228");

    FakeClock clock;
    LogCapture log(clock);
    VniTables longer;
    dir.Write(kCodes, Lines(230));
    // One line more fails and is logged, yet the slots already filled are kept.
    EXPECT_FALSE(LoadVniCodes(dir.Path(), longer));
    EXPECT_TRUE(log.Contains("more than 229 lines"));
    // What was read before the failure stays.
    EXPECT_EQ(longer.codes[0], "L0");
    EXPECT_EQ(longer.codes[228], "L228");
}

TEST(VniTables, CodeFileLinesKeepTheirBytes)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QList<QByteArray> entries;
    } cases[] = {
        {"CR LF", "a\r\n\xD1\r\n", {"a", "\xD1", ""}},
        {"LF alone", "a\nb\n", {"a", "b", ""}},
        {"no end on the last line", "a\r\nb", {"a", "b", ""}},
        {"blank and empty lines are entries", " \r\n\r\nc\r\n", {" ", "", "c", ""}},
        {"a CR inside a line stays", "a\rb\r\n", {"a\rb", ""}},
    };
    // Lines split on LF; one trailing CR is removed while a CR inside a line stays, and slots
    // after the last line are empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceCodeTable codes;
        EXPECT_TRUE(ParseVniCodes(c.file, codes));
        for (int k = 0; k < c.entries.size(); ++k)
            EXPECT_EQ(codes[k], c.entries[k]) << k;
    }
}

TEST(VniTables, MissingCodeFileFailsAndTheStartGoesOn)
{
    FakeClock clock;
    LogCapture log(clock);
    TestDir dir;
    dir.Write(kGlyphs, QByteArray(kVniGlyphFileSize, 0));
    VniTables tables;
    // A missing code file makes the whole load fail, but the glyph table still loads.
    EXPECT_FALSE(LoadVniTables(dir.Path(), tables));
    EXPECT_EQ(tables.glyphs.Count(), 134); // the other table loaded all the same
    EXPECT_TRUE(log.Contains("LoadVniCodes"));
    EXPECT_STREQ(kVniLoadErrorText, "Error load VNI table");
}
