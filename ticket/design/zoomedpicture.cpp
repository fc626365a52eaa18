// The editing area's picture model.
#include "ticket/design/zoomedpicture.h"

#include "ticket/forms/bitmapfile.h"

namespace hall {

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);

} // namespace

void ClearPicture(QImage &picture, int16_t width, int16_t height)
{
    // Since the sides are int16_t, a caller can pass zero or negative sizes. Either side below 1
    // gives a null picture, on which the pixel calls below do nothing or return white.
    if (width < 1 || height < 1) {
        picture = QImage();
        return;
    }
    picture = QImage(width, height, QImage::Format_RGB32);
    picture.fill(kWhite);
}

void DrawBitmapToPicture(QImage &picture, const Bitmap24 &bitmap)
{
    ClearPicture(picture, static_cast<int16_t>(bitmap.width), static_cast<int16_t>(bitmap.height));
    // If the pixel bytes are too few for height x rowBytes, the picture stays all white at the
    // bitmap's size.
    if (picture.isNull() || bitmap.pixels.size() < qsizetype(bitmap.height) * bitmap.rowBytes)
        return;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Offset +2 past the dot's blue byte is its red byte, the only one that decides the
            // grey: red 200 shows as 255 and red 50 as 127.
            const auto red = static_cast<uint8_t>(bitmap.pixels[bitmap.DotIndex(x, y) + 2]);
            picture.setPixel(x, y, TwoLevelGrey(red));
        }
    }
}

void SetZoomedPixel(QImage &picture, int16_t x, int16_t y, QRgb colour)
{
    // valid() bounds the write, so a drag past the edge (for example, the negative dots from
    // ChangePosition) paints nothing.
    if (picture.valid(x, y))
        picture.setPixel(x, y, colour);
}

QRgb GetZoomedPixel(const QImage &picture, int16_t x, int16_t y)
{
    return picture.valid(x, y) ? picture.pixel(x, y) : kWhite;
}

} // namespace hall
