// Bitmap files: the writer byte for byte, the reader's checks and the two-level grey.
#include "ticket/forms/bitmapfile.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

using hall::Bitmap24;
using hall::Bitmap24FileBytes;
using hall::BitmapRowBytes;
using hall::BitmapStatus;
using hall::BitmapStatusText;
using hall::kBitmapHeaderSize;
using hall::ReadBitmap24;
using hall::TwoLevelGrey;
using hall::WriteBitmap24;
using hall::test::TestDir;

namespace {

// The 54 header bytes of a bitmap file, with the fields a test wants to vary.
QByteArray Header(int32_t width, int32_t height, uint32_t offset = 54, uint16_t bits = 24)
{
    // Only the signature, data offset, info header size 40, width, height, one plane and bit count
    // are set; every other field stays zero, including the file size and compression.
    QByteArray h(kBitmapHeaderSize, '\0');
    h[0] = 'B';
    h[1] = 'M';
    qToLittleEndian<uint32_t>(offset, h.data() + 10);
    qToLittleEndian<uint32_t>(40, h.data() + 14);
    qToLittleEndian<int32_t>(width, h.data() + 18);
    qToLittleEndian<int32_t>(height, h.data() + 22);
    qToLittleEndian<uint16_t>(1, h.data() + 26);
    qToLittleEndian<uint16_t>(bits, h.data() + 28);
    return h;
}

// Feeds bytes to the QIODevice overload of ReadBitmap24 through an open read-only buffer, so no
// file is needed.
BitmapStatus ReadBytes(const QByteArray &file, Bitmap24 &bitmap)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return ReadBitmap24(buffer, bitmap);
}

QImage Picture(int width, int height, QRgb fill)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(fill);
    return picture;
}

} // namespace

TEST(BitmapFile, WriterWritesTheHeaderBottomRowFirstAndZeroPadding)
{
    QImage picture = Picture(2, 2, qRgb(255, 255, 255));
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    // Each row is 2 dots * 3 bytes = 6, padded to 8, so the file is 54 + 2 * 8 = 70 bytes; dots
    // are stored blue, green, red, and the bottom row comes first.
    const QByteArray expected = QByteArray::fromHex(
        "424d 46000000 0000 0000 36000000"              // type, size 70, offset 54
        "28000000 02000000 02000000 0100 1800 00000000" // info header, 24 bits, no compression
        "10000000 c40e0000 c40e0000 00000000 00000000"  // image size 16, 3780 per metre
        "ff0000 ffffff 0000"                            // bottom row: blue, white, padding
        "0000ff 00ff00 0000");                          // top row: red, green
    EXPECT_EQ(Bitmap24FileBytes(picture), expected);

    struct Case
    {
        int width;
        int32_t rowBytes;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {576, 1728}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(BitmapRowBytes(c.width), c.rowBytes);
        const QByteArray file = Bitmap24FileBytes(Picture(c.width, 3, qRgb(1, 2, 3)));
        ASSERT_EQ(file.size(), 54 + 3 * c.rowBytes);
        for (int row = 0; row < 3; ++row) {
            // The padding of each row starts after its 3 * width dot bytes and must be all zero
            // bytes.
            const QByteArray padding =
                file.mid(54 + row * c.rowBytes + 3 * c.width, c.rowBytes - 3 * c.width);
            EXPECT_EQ(padding, QByteArray(padding.size(), '\0'));
        }
    }
    // 54 + 128 * 1728 = 221238, the size the editor test expects for a saved blank logo.
    EXPECT_EQ(Bitmap24FileBytes(Picture(576, 128, qRgb(255, 255, 255))).size(), 221238);
}

TEST(BitmapFile, WrittenPictureReadsBackDotForDot)
{
    TestDir dir;
    QImage picture = Picture(10, 9, qRgb(255, 255, 255));
    for (int i = 0; i < 9; ++i)
        picture.setPixel(i, i, qRgb(127, 127, 127));
    picture.setPixel(9, 0, qRgb(10, 20, 30));
    const QString path = dir.File(QStringLiteral("logo.bmp"));
    ASSERT_TRUE(WriteBitmap24(picture, path));

    Bitmap24 read;
    ASSERT_EQ(ReadBitmap24(path, read), BitmapStatus::Read);
    EXPECT_EQ(read.width, 10);
    EXPECT_EQ(read.height, 9);
    // 10 dots need 30 bytes, padded to 32.
    EXPECT_EQ(read.rowBytes, 32);
    // pixels holds the file's bytes from 54 on, unchanged and still bottom row first.
    EXPECT_EQ(read.pixels, dir.Read(QStringLiteral("logo.bmp")).mid(54));
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(read.Dot(x, y), picture.pixel(x, y)) << x << "," << y;
    }
}

TEST(BitmapFile, AnEmptyOrOversizedPictureIsNotWritten)
{
    TestDir dir;
    // A null image and a side of 4097 are refused, and no file is created at the path.
    for (const QImage &picture : {QImage(), Picture(4097, 1, 0), Picture(1, 4097, 0)}) {
        const QString path = dir.File(QStringLiteral("x.bmp"));
        EXPECT_FALSE(WriteBitmap24(picture, path));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST(BitmapFile, ReaderTakesRowsFromByte54WhateverTheHeaderClaims)
{
    // One row of two dots, then the padding.
    const QByteArray row = QByteArray::fromHex("010203 040506 0000");
    struct Case
    {
        const char *name;
        QByteArray header;
    } cases[] = {
        {"24 bits", Header(2, 1)},         {"offset 0", Header(2, 1, 0)},
        {"offset 26", Header(2, 1, 26)},   {"8 bits", Header(2, 1, 54, 8)},
        {"16 bits", Header(2, 1, 54, 16)}, {"32 bits", Header(2, 1, 54, 32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap24 read;
        // Headers claiming offset 0, 26 or 54, or 8, 16 or 32 bits per dot, all read the same row
        // from byte 54 as 24-bit data; an offset above 54 is refused, as the next test shows.
        ASSERT_EQ(ReadBytes(c.header + row, read), BitmapStatus::Read);
        EXPECT_EQ(read.rowBytes, 8);
        EXPECT_EQ(read.pixels, row);
        // Dot 1 is bytes 04 05 06 read as blue, green, red, giving qRgb(6, 5, 4).
        EXPECT_EQ(read.Dot(1, 0), qRgb(6, 5, 4));
    }
}

TEST(BitmapFile, ReaderRefusesBeforeAllocatingAndLeavesTheOutputsAlone)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        BitmapStatus status;
    } cases[] = {
        {"empty", "", BitmapStatus::NotBitmap},
        {"not BM", "BX" + Header(1, 1).mid(2), BitmapStatus::NotBitmap},
        {"colour table", Header(1, 1, 54 + 1024, 8), BitmapStatus::ColourTable},
        {"offset 55", Header(1, 1, 55), BitmapStatus::ColourTable},
        {"header cut short", Header(1, 1).left(30), BitmapStatus::BadSize},
        {"width 0", Header(0, 1), BitmapStatus::BadSize},
        {"height 0", Header(1, 0), BitmapStatus::BadSize},
        {"width 4097", Header(4097, 1), BitmapStatus::BadSize},
        {"height -4097", Header(1, -4097), BitmapStatus::BadSize},
        {"width -1", Header(-1, 1), BitmapStatus::BadSize},
        {"huge height", Header(1, INT32_MIN), BitmapStatus::BadSize},
    };
    // A file shorter than the header is BadSize once its first bytes are BM, and heights below
    // -4096, INT32_MIN included, are BadSize like the too-wide and zero sizes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap24 read;
        // The outputs are preset so that any write by a refused read would show.
        read.width = 7;
        read.pixels = "kept";
        EXPECT_EQ(ReadBytes(c.file, read), c.status);
        EXPECT_EQ(read.width, 7);
        EXPECT_EQ(read.pixels, "kept");
    }
    EXPECT_EQ(BitmapStatusText(BitmapStatus::ColourTable),
              QStringLiteral("Invalid Bitmap Format (not a 24-bit RGB)"));

    TestDir dir;
    Bitmap24 read;
    EXPECT_EQ(ReadBitmap24(dir.File(QStringLiteral("none.bmp")), read), BitmapStatus::Missing);
    // A folder path exists but cannot be read as a file, which is reported as FileError rather
    // than Missing.
    EXPECT_EQ(ReadBitmap24(dir.Path(), read), BitmapStatus::FileError);
}

TEST(BitmapFile, ShortPixelDataIsZeroFilledAndTopDownRowsKeepTheirOrder)
{
    // Three rows of one dot: bottom-up, the file's first row is the bottom one.
    const QByteArray rows = QByteArray::fromHex("11111100 22222200 33333300");
    Bitmap24 bottomUp;
    // Only 6 of the 12 pixel bytes are present and the rest read as zero; since the first file row
    // is the bottom one, Dot(0, 2) keeps 0x11 while the top row is black.
    ASSERT_EQ(ReadBytes(Header(1, 3) + rows.left(6), bottomUp), BitmapStatus::Read);
    EXPECT_EQ(bottomUp.pixels, QByteArray::fromHex("11111100 22220000 00000000"));
    EXPECT_EQ(bottomUp.Dot(0, 2), qRgb(0x11, 0x11, 0x11));
    EXPECT_EQ(bottomUp.Dot(0, 0), qRgb(0, 0, 0));

    Bitmap24 topDown;
    // A negative height means top-down rows: the height is reported as 3 and the first file row
    // becomes dot row 0.
    ASSERT_EQ(ReadBytes(Header(1, -3) + rows, topDown), BitmapStatus::Read);
    EXPECT_EQ(topDown.height, 3);
    EXPECT_EQ(topDown.Dot(0, 0), qRgb(0x11, 0x11, 0x11));
    EXPECT_EQ(topDown.Dot(0, 2), qRgb(0x33, 0x33, 0x33));

    Bitmap24 cutTopDown;
    ASSERT_EQ(ReadBytes(Header(1, -3) + rows.left(5), cutTopDown), BitmapStatus::Read);
    EXPECT_EQ(cutTopDown.Dot(0, 0), qRgb(0x11, 0x11, 0x11));
    // With 5 bytes, row 1 keeps only its first byte 0x22, the blue one, so the dot reads qRgb(0,
    // 0, 0x22).
    EXPECT_EQ(cutTopDown.Dot(0, 1), qRgb(0, 0, 0x22));
    EXPECT_EQ(cutTopDown.Dot(0, 2), qRgb(0, 0, 0));
}

TEST(BitmapFile, TwoLevelGreyLooksAtTheRedByteOnly)
{
    struct Case
    {
        uint8_t red;
        int grey;
    } cases[] = {{0, 127}, {127, 127}, {128, 255}, {255, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.red);
        EXPECT_EQ(TwoLevelGrey(c.red), qRgb(c.grey, c.grey, c.grey));
    }
}
