// The uploader's logo block: FS q n and the records of the listed files, in list order,
// at most 512 x 128 dots; files that do not read or are too large are left out.
#include "tools/pimbrel/modlogo.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/tools/pimbrel/logofiles.h"

#include <QFile>

#include <gtest/gtest.h>

using hall::BuildLogoDefinitionBlock;
using hall::test::FilledPicture;
using hall::test::TestDir;
using hall::test::WritePicture;
using namespace Qt::StringLiterals;

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// The record of a picture black all over, worked out by hand: width rounded up to 8
// columns, each band a byte; the last band holds the rows left over from the top down.
QByteArray AllBlackRecord(int width, int height)
{
    // Width is rounded up to whole bytes of columns and height to whole bands, e.g. 100 x 50 gives
    // 104 columns and 7 bands.
    const int columns = (width + 7) / 8 * 8;
    const int bands = (height + 7) / 8;
    QByteArray record;
    // Both sizes are 16-bit little-endian: bytes of columns first, then bands, so 100 x 50 gives
    // 0d 00 07 00.
    record.append(char(columns / 8 % 256)).append(char(columns / 8 / 256));
    record.append(char(bands % 256)).append(char(bands / 256));
    // For 50 rows the last band holds 50 - 48 = 2 rows, and 0xFF << 6 keeps 0xC0 in its low byte;
    // a full band shifts by 0 and stays 0xFF.
    const int lastRows = height - 8 * (bands - 1);
    const char lastBand = char(0xFF << (8 - lastRows));
    // Records are column by column, each column's bands from top to bottom, and the padding
    // columns are all zero.
    for (int x = 0; x < columns; ++x) {
        for (int b = 0; b < bands; ++b)
            record.append(x >= width ? '\0' : b + 1 < bands ? '\xff' : lastBand);
    }
    return record;
}

} // namespace

TEST(LogoBlock, HundredByFiftyGivesOneRecordWithThePaddingColumnsZero)
{
    TestDir dir;
    const QString path = WritePicture(dir, u"logo.bmp"_s, FilledPicture(100, 50, kBlack));
    QByteArray block;
    QStringList skipped;
    ASSERT_EQ(BuildLogoDefinitionBlock({path}, block, skipped), 1);
    EXPECT_TRUE(skipped.isEmpty());

    // 3 header bytes, 4 size bytes and 104 x 7 = 728 band bytes.
    ASSERT_EQ(block.size(), 3 + 4 + 728);
    EXPECT_EQ(block.left(7), QByteArray::fromHex("1c 71 01 0d 00 07 00"));
    // Columns 100..103 are the padding up to 104: 7 zero bytes each.
    EXPECT_EQ(block.mid(7 + 100 * 7), QByteArray(4 * 7, '\0'));
    // Rows 48 and 49 are the top two dots of the seventh band.
    EXPECT_EQ(block.mid(7, 7), QByteArray::fromHex("ff ff ff ff ff ff c0"));
    EXPECT_EQ(block.mid(3), AllBlackRecord(100, 50));

    QString failure;
    // WriteLogoFile puts the block into logo1.bin in the given folder and fills `failure` when it
    // cannot.
    ASSERT_TRUE(hall::WriteLogoFile(dir.Path(), block, failure)) << failure.toStdString();
    EXPECT_EQ(dir.Read(u"logo1.bin"_s), block);
}

TEST(LogoBlock, SizesAtAndPastTheLimits)
{
    const QString tooLarge =
        u"Logo must size smaller than 512 pixels width and 128 pixels height."_s;
    struct Case
    {
        const char *name;
        int width, height;
        bool accepted;
    } cases[] = {
        {"512 x 128", 512, 128, true},
        {"513 x 1", 513, 1, false},
        {"1 x 129", 1, 129, false},
        {"1 x 1", 1, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const QString path =
            WritePicture(dir, u"logo.bmp"_s, FilledPicture(c.width, c.height, kBlack));
        QByteArray block;
        QStringList skipped;
        const int count = BuildLogoDefinitionBlock({path}, block, skipped);
        if (c.accepted) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(block.mid(3), AllBlackRecord(c.width, c.height));
            EXPECT_TRUE(skipped.isEmpty());
        } else {
            EXPECT_EQ(count, 0);
            // The block stays empty here only because it started empty; a later test shows that a
            // zero count leaves an earlier block in place.
            EXPECT_TRUE(block.isEmpty());
            // The size message carries no file name.
            EXPECT_EQ(skipped, QStringList{tooLarge});
        }
    }
}

TEST(LogoBlock, OnlyRedAtFullDecidesWhite)
{
    // One column of 8 dots, top to bottom.
    const QRgb dots[8] = {qRgb(255, 0, 0),     qRgb(255, 255, 255), qRgb(255, 0, 255),
                          qRgb(254, 255, 255), qRgb(0, 255, 255),   qRgb(254, 0, 0),
                          qRgb(255, 255, 0),   qRgb(0, 0, 0)};
    // A dot whose red is below 255 comes out black whatever its green and blue are. The one column
    // is padded to 8, so seven zero bytes follow its band byte.
    QImage picture = FilledPicture(1, 8, kWhite);
    for (int y = 0; y < 8; ++y)
        picture.setPixel(0, y, dots[y]);
    TestDir dir;
    QByteArray block;
    QStringList skipped;
    ASSERT_EQ(BuildLogoDefinitionBlock({WritePicture(dir, u"dots.bmp"_s, picture)}, block, skipped),
              1);
    // Black are the dots 3, 4, 5 and 7 from the top: 0001 1101.
    EXPECT_EQ(block, QByteArray::fromHex("1c 71 01 01 00 01 00 1d 00 00 00 00 00 00 00"));
}

TEST(LogoBlock, RecordsInListOrderAndFilesThatDoNotReadLeftOut)
{
    TestDir dir;
    const QString first = WritePicture(dir, u"a.bmp"_s, FilledPicture(8, 8, kBlack));
    const QString second = WritePicture(dir, u"b.bmp"_s, FilledPicture(16, 1, kBlack));
    // Not a bitmap file at all.
    const QString notBitmap = dir.Write(u"c.bmp"_s, "GIF89a");
    QByteArray palette = hall::Bitmap24FileBytes(FilledPicture(2, 2, kBlack));
    // Byte 10 of a bitmap file header holds the offset of the pixel data.
    palette[10] = char(54 + 8); // pixel data after a colour table
    const QString paletted = dir.Write(u"d.bmp"_s, palette);
    const QString missing = dir.File(u"e.bmp"_s);
    const QString tooWide = WritePicture(dir, u"f.bmp"_s, FilledPicture(600, 8, kBlack));

    QByteArray block;
    QStringList skipped;
    // Of seven paths three are taken; the same file listed twice gives two records.
    EXPECT_EQ(BuildLogoDefinitionBlock(
                  {second, notBitmap, first, paletted, missing, tooWide, second}, block, skipped),
              3);
    EXPECT_EQ(block, QByteArray::fromHex("1c 71 03") + AllBlackRecord(16, 1) +
                         AllBlackRecord(8, 8) + AllBlackRecord(16, 1));
    // Skipped entries come in list order, and each one except the size message starts with the
    // file's path.
    ASSERT_EQ(skipped.size(), 4);
    EXPECT_TRUE(skipped[0].startsWith(notBitmap)) << skipped[0].toStdString();
    EXPECT_TRUE(skipped[1].contains(u"Invalid Bitmap Format (not a 24-bit RGB)"_s));
    EXPECT_TRUE(skipped[1].startsWith(paletted));
    EXPECT_TRUE(skipped[2].startsWith(missing));
    EXPECT_TRUE(skipped[3].startsWith(u"Logo must size smaller than 512"_s));
}

TEST(LogoBlock, ANewSendWithNothingAcceptedKeepsTheLastBlock)
{
    TestDir dir;
    const QString two = WritePicture(dir, u"two.bmp"_s, FilledPicture(16, 16, kBlack));
    const QString one = WritePicture(dir, u"one.bmp"_s, FilledPicture(8, 8, kBlack));
    QByteArray block;
    QStringList skipped;
    ASSERT_EQ(BuildLogoDefinitionBlock({two, two}, block, skipped), 2);
    // A shorter send replaces the whole block.
    ASSERT_EQ(BuildLogoDefinitionBlock({one}, block, skipped), 1);
    const QByteArray last = QByteArray::fromHex("1c 71 01") + AllBlackRecord(8, 8);
    EXPECT_EQ(block, last);

    // When nothing is accepted, the block keeps its previous contents.
    EXPECT_EQ(BuildLogoDefinitionBlock({}, block, skipped), 0);
    EXPECT_EQ(block, last);
    EXPECT_EQ(BuildLogoDefinitionBlock({dir.File(u"gone.bmp"_s)}, block, skipped), 0);
    EXPECT_EQ(block, last);
}

TEST(LogoBlock, TheCountStopsAtWhatOneByteHolds)
{
    TestDir dir;
    const QString path = WritePicture(dir, u"dot.bmp"_s, FilledPicture(1, 1, kBlack));
    // 256 copies of a 1 x 1 picture give 256 candidate records.
    const QStringList paths(256, path);
    QByteArray block;
    QStringList skipped;
    EXPECT_EQ(BuildLogoDefinitionBlock(paths, block, skipped), 255);
    EXPECT_EQ(block.left(3), QByteArray::fromHex("1c 71 ff"));
    // A 1 x 1 dot pads to 8 columns of 1 band, so each record is 4 + 8 = 12 bytes; the 256th copy
    // goes to skipped.
    EXPECT_EQ(block.size(), 3 + 255 * (4 + 8));
    EXPECT_EQ(skipped.size(), 1);
}

TEST(LogoBlock, AnUnwritableLogoFileIsReported)
{
    TestDir dir;
    // A folder where the file should be.
    dir.Write(u"logo1.bin/x"_s, "x");
    QString failure;
    EXPECT_FALSE(hall::WriteLogoFile(dir.Path(), "\x1c\x71\x01", failure));
    EXPECT_TRUE(failure.contains(u"logo1.bin"_s)) << failure.toStdString();
}
