// Logo pictures as printer stored-image records.
#include "ticket/forms/logoimage.h"

#include "tests/support/printers.h"
#include "tests/support/testdir.h"
#include "tests/ticket/forms/ticketdata.h"

#include <gtest/gtest.h>

using hall::Bitmap24FileBytes;
using hall::LogoImageRecord;
using hall::LogoLimits;
using hall::LogoStatus;
using hall::LogoTooLargeText;
using hall::LogoWorkArray;
using hall::putBmpNew;
using hall::test::AsBitmap;
using hall::test::LogoPicture;
using hall::test::TestDir;
using hall::test::WriteLogo;

// Record sizes follow from the picture's size. Width rounds up to a multiple of 8 columns and
// height to whole bytes of 8 dots per column, so 10 x 9 gives 16 columns x 2 bytes = 32 and 1 x 1
// gives 8 x 1 = 8.
TEST(LogoImage, RecordSizesAndTheLimits)
{
    // These are the larger limits that the wide printers accept.
    const LogoLimits wide{640, 128};
    struct Case
    {
        const char *name;
        int width, height;
        LogoLimits limits;
        QByteArray head; // empty: refused
        // This counts the bytes after the 4-byte head; a refused picture gives an empty record, so
        // the total is 0.
        int dataBytes;
    } cases[] = {
        {"576 x 128", 576, 128, {}, QByteArray::fromHex("48001000"), 9216},
        {"577 wide", 577, 1, {}, {}, 0},
        {"129 high", 1, 129, {}, {}, 0},
        {"10 x 9", 10, 9, {}, QByteArray::fromHex("02000200"), 32},
        {"1 x 1", 1, 1, {}, QByteArray::fromHex("01000100"), 8},
        {"640 x 128 on the wide printers", 640, 128, wide, QByteArray::fromHex("50001000"), 10240},
        {"641 on the wide printers", 641, 128, wide, {}, 0},
        {"512 x 128 for the uploader", 512, 128, {512, 128}, QByteArray::fromHex("40001000"), 8192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray record =
            LogoImageRecord(AsBitmap(LogoPicture(c.width, c.height)), c.limits);
        EXPECT_EQ(record.left(4), c.head);
        // A refused picture yields no bytes at all, not a record with only a head.
        EXPECT_EQ(record.size(), c.head.isEmpty() ? 0 : 4 + c.dataBytes);
    }
    // Default limits give the 576-pixel width in the message; the height stays 128 under both
    // limits.
    EXPECT_EQ(
        LogoTooLargeText({}),
        QStringLiteral("Logo must size smaller than 576 pixels width and 128 pixels height."));
    EXPECT_EQ(
        LogoTooLargeText(wide),
        QStringLiteral("Logo must size smaller than 640 pixels width and 128 pixels height."));
}

TEST(LogoImage, ColumnsTopBandFirstWithTheTopDotInBit7)
{
    // 10 x 9: the top-left dot and a pure blue dot beside it black, a pure red one white,
    // the whole bottom row (row 8, the second band) black.
    QImage picture = LogoPicture(10, 9);
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    picture.setPixel(9, 0, qRgb(255, 0, 0));
    picture.setPixel(5, 3, qRgb(254, 255, 255)); // red below 255 prints
    picture.setPixel(6, 3, qRgb(127, 127, 127)); // the editor's dark grey
    for (int x = 0; x < 10; ++x)
        picture.setPixel(x, 8, qRgb(0, 0, 0));
    // Each column holds two bytes, the top band and then the band with row 8; the width is padded
    // to 16 columns, all zero past column 9.
    const QByteArray record = LogoImageRecord(AsBitmap(picture));
    ASSERT_EQ(record.size(), 4 + 16 * 2);
    const QByteArray expected = QByteArray::fromHex(
        "02000200"
        "8080 8080 0080 0080 0080 1080 1080 0080 0080 0080" // columns 0-9: top band, row 8
        "0000 0000 0000 0000 0000 0000");                   // columns 10-15
    EXPECT_EQ(record, expected);
}

TEST(LogoImage, WorkArrayColumnsPastThePictureAreZero)
{
    LogoWorkArray work;
    // These set the top and bottom dots of column 3 in the 128-row work array.
    work.SetDot(3, 0);
    work.SetDot(3, 127);
    // Sixteen bytes cover 128 rows at 8 dots a byte: the top dot is bit 7 of the first byte and
    // row 127 is bit 0 of the last. The third argument is the picture's width, and a column at or
    // past it reads as zeros.
    EXPECT_EQ(work.GetPrnLogoColNew(3, 16, 10),
              QByteArray::fromHex("80000000000000000000000000000001"));
    EXPECT_EQ(work.GetPrnLogoColNew(3, 16, 3), QByteArray(16, '\0'));
    // EmptyImage clears every dot, so the same column reads as zeros even within the width.
    work.EmptyImage();
    EXPECT_EQ(work.GetPrnLogoColNew(3, 16, 10), QByteArray(16, '\0'));
}

TEST(LogoImage, PutBmpNewAppendsRecordAfterRecordAndRefusesWithoutTouchingTheBlock)
{
    TestDir dir;
    const QString small = WriteLogo(dir, QStringLiteral("a.bmp"), LogoPicture(8, 8));
    const QString big = WriteLogo(dir, QStringLiteral("big.bmp"), LogoPicture(577, 8));
    // The byte at offset 10 of a BMP file header is where the pixel data begins; moving it there
    // makes the file read as having a colour table.
    const QString palette = dir.Write(QStringLiteral("Data/p.bmp"),
                                      Bitmap24FileBytes(LogoPicture(1, 1)).replace(10, 1, "\x80"));

    // A longer block from before is cut after the new record.
    QByteArray block = "\x1c\x71\x09" + QByteArray(100, 'o');
    // The position starts just past the prefix, and each placed record advances it.
    int32_t position = 3;
    EXPECT_EQ(putBmpNew(small, block, position), LogoStatus::Placed);
    EXPECT_EQ(putBmpNew(small, block, position), LogoStatus::Placed);
    const QByteArray record = QByteArray::fromHex("01000100 8000000000000000");
    // Two 12-byte records follow the prefix, and the old bytes beyond them are gone.
    EXPECT_EQ(block, "\x1c\x71\x09" + record + record);
    // The position ends at 3 + 2 x 12 = 27.
    EXPECT_EQ(position, 3 + 2 * record.size());

    struct Case
    {
        QString path;
        LogoStatus status;
    } refused[] = {
        {big, LogoStatus::TooLarge},
        {palette, LogoStatus::ColourTable},
        {dir.File(QStringLiteral("Data/none.bmp")), LogoStatus::Missing},
        {dir.File(QStringLiteral("Data")), LogoStatus::FileError},
    };
    // A refused file must leave both the block and the position exactly as they were.
    for (const Case &c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = block;
        int32_t at = position;
        EXPECT_EQ(putBmpNew(c.path, block, at), c.status);
        EXPECT_EQ(block, before);
        EXPECT_EQ(at, position);
    }
}
