// Reading and writing 24-bit bitmap files.
#include "ticket/forms/bitmapfile.h"

#include "engine/db/livefiles.h"
#include "engine/shared/logwriter.h"
#include "engine/shared/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <cstdlib>

namespace hall {

namespace {

constexpr char kFileType[] = "BM";
constexpr int kOffsetField = 10; // pixel-data offset, 32-bit
constexpr int kWidthField = 18;  // 32-bit
constexpr int kHeightField = 22; // 32-bit, negative for top-down rows
constexpr int kPlanes = 1;
constexpr int kBitsPerPixel = 24;
constexpr int kPixelsPerMetre = 3780; // 96 dots per inch
constexpr int kGreyStep = 256 / 2;    // two levels

// Reads a field at a byte offset of the header in little-endian order, whatever the host's byte
// order.
template <typename T> T Field(const char *header, int offset)
{
    return qFromLittleEndian<T>(header + offset);
}

// Appends the value as its little-endian bytes, the order the file format stores.
template <typename T> void PutField(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

QRgb Bitmap24::Dot(int x, int y) const
{
    // Stored bytes run blue, green, red, so they are reversed into qRgb's red, green, blue order.
    const qsizetype i = DotIndex(x, y);
    return qRgb(uint8_t(pixels[i + 2]), uint8_t(pixels[i + 1]), uint8_t(pixels[i]));
}

int32_t BitmapRowBytes(int32_t width)
{
    // Rounds three bytes per dot up to a multiple of 4: width 5 gives 15 + 3 = 18, masked down to
    // 16, while width 4 stays at 12.
    return (width * 3 + 3) & ~3;
}

QString BitmapStatusText(BitmapStatus status)
{
    switch (status) {
    case BitmapStatus::Read:
        // Read maps to an empty text, so callers can show a message only when the text is
        // non-empty.
        return {};
    case BitmapStatus::Missing:
        return QStringLiteral("File not found");
    case BitmapStatus::NotBitmap:
        return QStringLiteral("Not a bitmap file");
    case BitmapStatus::ColourTable:
        return QStringLiteral("Invalid Bitmap Format (not a 24-bit RGB)");
    case BitmapStatus::BadSize:
        return QStringLiteral("Invalid bitmap size (1 to %1 dots each way)").arg(kMaxBitmapSide);
    case BitmapStatus::FileError:
        return QStringLiteral("The file cannot be read");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

BitmapStatus ReadBitmap24(QIODevice &device, Bitmap24 &bitmap)
{
    char header[kBitmapHeaderSize] = {};
    const qint64 got = device.read(header, kBitmapHeaderSize);
    if (got < 0)
        return BitmapStatus::FileError;
    // The "BM" check comes before the length check, so a one-byte file reports NotBitmap rather
    // than BadSize.
    if (got < 2 || header[0] != kFileType[0] || header[1] != kFileType[1])
        return BitmapStatus::NotBitmap;
    if (got < kBitmapHeaderSize)
        return BitmapStatus::BadSize;
    // An offset past byte 54 means something lies between the header and the pixels, which is
    // taken as a colour table. Any smaller offset is accepted.
    if (Field<uint32_t>(header, kOffsetField) > uint32_t(kBitmapHeaderSize))
        return BitmapStatus::ColourTable;
    const int64_t width = Field<int32_t>(header, kWidthField);
    // Widening to 64 bits before llabs keeps the absolute value of the most negative 32-bit height
    // representable.
    const int64_t signedHeight = Field<int32_t>(header, kHeightField);
    const int64_t height = std::llabs(signedHeight);
    // The size is checked before any allocation, so the buffer is at most 4096 rows of 12288
    // bytes, that is 48 MiB.
    if (width < 1 || width > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide)
        return BitmapStatus::BadSize;

    Bitmap24 read;
    read.width = int32_t(width);
    read.height = int32_t(height);
    read.rowBytes = BitmapRowBytes(read.width);
    // The buffer is zero-filled, so any bytes the file does not supply stay zero.
    read.pixels = QByteArray(qsizetype(read.height) * read.rowBytes, '\0');
    if (signedHeight > 0) {
        // A positive height is already bottom-up like the buffer, so one read fills it in order.
        if (device.read(read.pixels.data(), read.pixels.size()) < 0)
            return BitmapStatus::FileError;
    } else {
        // Top-down: the file's first row is the top one, which is stored last here.
        for (int32_t row = 0; row < read.height; ++row) {
            // File row r lands in stored row height - 1 - r; with a height of 3, file row 0 goes
            // to stored row 2.
            char *to = read.pixels.data() + qsizetype(read.height - 1 - row) * read.rowBytes;
            const qint64 n = device.read(to, read.rowBytes);
            if (n < 0)
                return BitmapStatus::FileError;
            // Reading stops at the first short row, and every row not reached stays zero.
            if (n < read.rowBytes)
                break;
        }
    }
    // The caller's bitmap is replaced only here, after every check has passed.
    bitmap = std::move(read);
    return BitmapStatus::Read;
}

BitmapStatus ReadBitmap24(const QString &path, Bitmap24 &bitmap)
{
    const QFileInfo info(path);
    // Missing means nothing exists at the path; a folder or other non-file is a FileError instead.
    if (!info.exists())
        return BitmapStatus::Missing;
    // Opening and closing the program's live database would end its SQLite locks.
    if (!info.isFile() || !LiveDatabaseOf(path).isEmpty())
        return BitmapStatus::FileError;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BitmapStatus::FileError;
    return ReadBitmap24(file, bitmap);
}

QByteArray Bitmap24FileBytes(const QImage &picture)
{
    const int width = picture.width();
    const int height = picture.height();
    // The same 1 to 4096 bounds as the reader, so any file written here passes ReadBitmap24's size
    // check.
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return {};
    const int32_t rowBytes = BitmapRowBytes(width);
    // For 640 x 100 dots, each row is 1920 bytes and the image is 192000 bytes.
    const int32_t imageSize = height * rowBytes;

    QByteArray out;
    out.reserve(kBitmapHeaderSize + imageSize);
    out.append(kFileType, 2);
    // The whole file size: the 54-byte header plus the pixel data.
    PutField<uint32_t>(out, kBitmapHeaderSize + imageSize);
    PutField<uint16_t>(out, 0); // reserved
    PutField<uint16_t>(out, 0);
    // The pixel data begins right after the header, an offset the reader accepts.
    PutField<uint32_t>(out, kBitmapHeaderSize);
    PutField<uint32_t>(out, kBitmapInfoHeaderSize);
    PutField<int32_t>(out, width);
    PutField<int32_t>(out, height); // positive: bottom row first
    PutField<uint16_t>(out, kPlanes);
    PutField<uint16_t>(out, kBitsPerPixel);
    PutField<uint32_t>(out, 0); // no compression
    PutField<uint32_t>(out, imageSize);
    PutField<int32_t>(out, kPixelsPerMetre);
    PutField<int32_t>(out, kPixelsPerMetre);
    PutField<uint32_t>(out, 0); // colours used
    PutField<uint32_t>(out, 0); // important colours

    // One row buffer is reused for every row; only the first 3 x width bytes are overwritten, so
    // the padding stays zero.
    QByteArray row(rowBytes, '\0');
    // Rows are written from the bottom one up, matching the positive height in the header.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            // Only the colour is taken; the pixel's alpha byte is dropped.
            const QRgb c = picture.pixel(x, y);
            row[3 * x] = char(qBlue(c));
            row[3 * x + 1] = char(qGreen(c));
            row[3 * x + 2] = char(qRed(c));
        }
        out.append(row);
    }
    return out;
}

bool WriteBitmap24(const QImage &picture, const QString &path)
{
    // This check runs before any bytes are built, and the refusal is logged as an error.
    if (!LiveDatabaseOf(path).isEmpty()) {
        AddLog("WriteBitmap24: " + QFile::encodeName(LiveDatabaseText(path)), LogStyle::Error);
        return false;
    }
    const QByteArray bytes = Bitmap24FileBytes(picture);
    // An empty result from Bitmap24FileBytes returns false before anything is saved.
    return !bytes.isEmpty() && SaveFileAtomically(path, bytes);
}

QRgb TwoLevelGrey(uint8_t red)
{
    // Integer division picks the half: red 100 gives 0 x 128 + 127 = 127, and red 200 gives 1 x
    // 128 + 127 = 255.
    const int g = (red / kGreyStep) * kGreyStep + kGreyStep - 1;
    return qRgb(g, g, g);
}

} // namespace hall
