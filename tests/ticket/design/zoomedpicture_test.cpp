// The editing area's picture model: painting and reading dots, the drawing of a file in
// two levels of grey, and what a drawn file saves as.
#include "ticket/design/zoomedpicture.h"

#include "tests/ticket/forms/ticketdata.h"
#include "ticket/forms/bitmapfile.h"

#include <gtest/gtest.h>

using hall::Bitmap24;
using hall::BitmapRowBytes;
using hall::ClearPicture;
using hall::DrawBitmapToPicture;
using hall::GetZoomedPixel;
using hall::SetZoomedPixel;

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kGrey = qRgb(127, 127, 127);

// A 4 x 1 bitmap whose dots have the given (red, green, blue) bytes.
Bitmap24 Row(std::initializer_list<std::array<uint8_t, 3>> dots)
{
    Bitmap24 bitmap;
    bitmap.width = static_cast<int32_t>(dots.size());
    bitmap.height = 1;
    bitmap.rowBytes = BitmapRowBytes(bitmap.width);
    bitmap.pixels = QByteArray(bitmap.rowBytes, '\x55'); // padding that must not matter
    int x = 0;
    for (const auto &d : dots) {
        bitmap.pixels[3 * x] = char(d[2]);
        bitmap.pixels[3 * x + 1] = char(d[1]);
        bitmap.pixels[3 * x + 2] = char(d[0]);
        ++x;
    }
    return bitmap;
}

} // namespace

TEST(ZoomedPicture, ClearPictureMakesEveryDotOfTheSizeWhite)
{
    QImage picture;
    ClearPicture(picture, 5, 3);
    ASSERT_EQ(picture.size(), QSize(5, 3));
    for (int16_t y = 0; y < 3; ++y)
        for (int16_t x = 0; x < 5; ++x)
            EXPECT_EQ(GetZoomedPixel(picture, x, y), kWhite);
    ClearPicture(picture, 0, 3);
    EXPECT_TRUE(picture.isNull());
}

TEST(ZoomedPicture, ADotReadsBackWhatWasLastPaintedAndOutsideNothingIsPainted)
{
    QImage picture;
    ClearPicture(picture, 4, 2);
    SetZoomedPixel(picture, 3, 1, kGrey);
    SetZoomedPixel(picture, 0, 0, kGrey);
    SetZoomedPixel(picture, 0, 0, kWhite);
    EXPECT_EQ(GetZoomedPixel(picture, 3, 1), kGrey);
    EXPECT_EQ(GetZoomedPixel(picture, 0, 0), kWhite);
    const QImage before = picture;
    for (const auto &[x, y] : {std::pair<int16_t, int16_t>{-1, 0}, {0, -1}, {4, 0}, {0, 2}}) {
        SetZoomedPixel(picture, x, y, kGrey);
        EXPECT_EQ(GetZoomedPixel(picture, x, y), kWhite);
    }
    EXPECT_EQ(picture, before);
}

TEST(ZoomedPicture, DrawingShowsEachDotInTheTwoLevelGreyOfItsRedByte)
{
    // Blue and green play no part: red 127 with white green and blue is dark.
    QImage picture;
    DrawBitmapToPicture(picture, Row({{0, 255, 255}, {127, 255, 255}, {128, 0, 0}, {255, 0, 0}}));
    ASSERT_EQ(picture.size(), QSize(4, 1));
    EXPECT_EQ(GetZoomedPixel(picture, 0, 0), kGrey);
    EXPECT_EQ(GetZoomedPixel(picture, 1, 0), kGrey);
    EXPECT_EQ(GetZoomedPixel(picture, 2, 0), kWhite);
    EXPECT_EQ(GetZoomedPixel(picture, 3, 0), kWhite);
}

TEST(ZoomedPicture, ADrawnFileSavesAsGrey127OrWhiteWithTheTopRowOnTop)
{
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(qRgb(200, 10, 10));
    source.setPixel(0, 0, qRgb(100, 250, 250)); // top left: dark
    source.setPixel(2, 1, qRgb(5, 5, 5));       // bottom right: dark
    QImage picture;
    DrawBitmapToPicture(picture, hall::test::AsBitmap(source));
    const Bitmap24 saved = hall::test::AsBitmap(picture);
    ASSERT_EQ(saved.width, 3);
    ASSERT_EQ(saved.height, 2);
    EXPECT_EQ(saved.Dot(0, 0), kGrey);
    EXPECT_EQ(saved.Dot(2, 1), kGrey);
    EXPECT_EQ(saved.Dot(1, 0), kWhite);
    EXPECT_EQ(saved.Dot(0, 1), kWhite);
}
