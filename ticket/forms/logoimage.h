// Logo pictures as printer stored-image records (the image part of ESC/POS FS q): a
// picture of at most maxWidth x maxHeight dots becomes xL xH yL yH and its dot columns,
// each column top band first, bit 7 the top dot of a band, 1 = black.
#pragma once

#include "ticket/forms/bitmapfile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace hall {

// The largest logo a printer takes. The main program's printers take 576 x 128 dots;
// later printers 640 x 128, the logo uploader 512 x 128.
struct LogoLimits
{
    int maxWidth = 576;
    int maxHeight = 128;
};

inline constexpr int kLogoBandDots = 8;   // dots of one band, one byte per column
inline constexpr int kLogoRecordHead = 4; // xL xH yL yH

// "Logo must size smaller than 576 pixels width and 128 pixels height." for the limits.
QString LogoTooLargeText(const LogoLimits &limits);

// The one-bit image a logo is converted through: bands of 8 dots x columns, one byte per
// band and column; dot (x, y) is bit 7 - (y mod 8) of band y div 8, column x.
class LogoWorkArray
{
public:
    explicit LogoWorkArray(const LogoLimits &limits = {});

    // Every dot white.
    void EmptyImage();
    void SetDot(int x, int y);
    // Bands 0..bandCount - 1 of the column, or bandCount zero bytes for a column at or
    // past `width` (the picture's own width).
    QByteArray GetPrnLogoColNew(int column, int bandCount, int width) const;

private:
    int m_bands;
    int m_columns;
    QByteArray m_dots; // column by column, band 0 first
};

// A dot prints black when its red byte is below 255.
bool IsLogoDotBlack(QRgb colour);

// The record of a picture: W = width raised to a multiple of 8, B = bands of the height;
// head (W / 8) low, high, B low, high, then W columns of B bytes. Empty when the picture
// is larger than the limits.
QByteArray LogoImageRecord(const Bitmap24 &picture, const LogoLimits &limits = {});

enum class LogoStatus {
    Placed,
    Missing,   // no such file (or a name that may not be used)
    NotBitmap, // the reader's refusals, as BitmapStatus
    ColourTable,
    BadSize,
    FileError,
    TooLarge, // larger than the limits
};

// The reader's status as a logo status.
LogoStatus LogoStatusOf(BitmapStatus status);

// Reads the picture at `path` and appends its record to `block` at `position` (the block
// is cut to end right after the record, its earlier bytes kept; `position` moves past
// it). Anything but Placed leaves block and position untouched.
LogoStatus putBmpNew(const QString &path, QByteArray &block, int32_t &position,
                     const LogoLimits &limits = {});

} // namespace hall
