// The logo editor's editing area as a picture model: one colour per logo dot, which the
// editor's view shows as a cell of 4 x 4 screen pixels (60 x 60 twips at 96 dots per
// inch). Painting sets a dot's colour, reading gives the colour last painted, so a saved
// logo is exactly what the model holds, whatever the screen shows. No widget here.
#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>

namespace hall {

struct Bitmap24;

inline constexpr int kTwipsPerPixel = 15; // at 96 dots per inch
inline constexpr int kPixelsPerDot = 4;
inline constexpr int kTwipsPerDot = kTwipsPerPixel * kPixelsPerDot; // 60

// The model sized to width x height dots, every dot white; an empty picture when either
// is below 1.
void ClearPicture(QImage &picture, int16_t width, int16_t height);

// ClearPicture to the bitmap's size, then every dot in the two-level grey of its red byte.
void DrawBitmapToPicture(QImage &picture, const Bitmap24 &bitmap);

// Sets dot (x, y) to `colour`; a dot outside the picture is left alone.
void SetZoomedPixel(QImage &picture, int16_t x, int16_t y, QRgb colour);

// The colour of dot (x, y); white outside the picture.
QRgb GetZoomedPixel(const QImage &picture, int16_t x, int16_t y);

} // namespace hall
