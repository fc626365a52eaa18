// Uncompressed 24-bit bitmap files, the logo pictures of the ticket printers: the one
// reader and the one writer of them, and the two-level grey a logo dot is shown in.
#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>

#include <cstdint>

class QIODevice;
class QImage;

namespace hall {

inline constexpr int kBitmapFileHeaderSize = 14;
inline constexpr int kBitmapInfoHeaderSize = 40;
inline constexpr int kBitmapHeaderSize = kBitmapFileHeaderSize + kBitmapInfoHeaderSize; // 54
inline constexpr int kMaxBitmapSide = 4096; // dots each way the reader and writer accept

// A picture as read: rows bottom-up, each row blue, green, red per dot from the left,
// then zero bytes up to rowBytes.
struct Bitmap24
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    QByteArray pixels; // height x rowBytes bytes

    // Where dot (x, y), counted from the top-left corner, starts (its blue byte).
    qsizetype DotIndex(int x, int y) const
    {
        return qsizetype(height - 1 - y) * rowBytes + 3 * qsizetype(x);
    }
    QRgb Dot(int x, int y) const;
};

// Bytes of one stored row: three per dot, rounded up to a multiple of 4.
int32_t BitmapRowBytes(int32_t width);

enum class BitmapStatus {
    Read,
    Missing,     // no such file
    NotBitmap,   // does not start with "BM"
    ColourTable, // pixel data after byte 54: a palette picture, not 24-bit
    BadSize,     // width or height outside 1..4096, or a header cut short
    FileError,   // the file could not be opened or read
};

// What to tell the user about a picture that did not read; empty for Read.
QString BitmapStatusText(BitmapStatus status);

// Reads a bitmap file. The header is checked before anything is allocated: "BM", the
// pixel-data offset at most 54 (a larger one means a colour table), width and height 1 to
// 4096 (a negative height is a top-down file, whose rows are turned to bottom-up here).
// The rows are taken from byte 54 on whatever the offset says, 3 bytes per dot whatever
// the bits per pixel; rows the file cuts short are zero. Anything but Read leaves
// `bitmap` as it was. A file of the program's live database (LiveDatabaseOf) is a
// FileError, never opened.
BitmapStatus ReadBitmap24(const QString &path, Bitmap24 &bitmap);
BitmapStatus ReadBitmap24(QIODevice &device, Bitmap24 &bitmap);

// The file bytes of a picture, one colour per dot (alpha ignored); empty when the
// picture is empty or larger than 4096 dots either way.
QByteArray Bitmap24FileBytes(const QImage &picture);
// Writes the picture as a bitmap file, atomically, never over a file of the program's live
// database (logged). False, with nothing written, for a
// picture Bitmap24FileBytes refuses; false, logged, when the file cannot be written.
bool WriteBitmap24(const QImage &picture, const QString &path);

// The grey a dot of that red byte is shown in: 127 below 128, else 255.
QRgb TwoLevelGrey(uint8_t red);

} // namespace hall
