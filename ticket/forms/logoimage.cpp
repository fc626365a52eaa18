// Conversion of logo pictures into printer stored-image records.
#include "ticket/forms/logoimage.h"

namespace hall {

namespace {

int Bands(int dots)
{
    // Rounds up to whole bands: 128 dots give 16 bands, 129 give 17, and 0 gives 0.
    return (dots + kLogoBandDots - 1) / kLogoBandDots;
}

} // namespace

QString LogoTooLargeText(const LogoLimits &limits)
{
    return QStringLiteral("Logo must size smaller than %1 pixels width and %2 pixels height.")
        .arg(limits.maxWidth)
        .arg(limits.maxHeight);
}

LogoWorkArray::LogoWorkArray(const LogoLimits &limits)
    : m_bands(Bands(limits.maxHeight)), m_columns(limits.maxWidth),
      m_dots(qsizetype(m_bands) * m_columns, '\0')
{
}

void LogoWorkArray::EmptyImage()
{
    m_dots.fill('\0');
}

void LogoWorkArray::SetDot(int x, int y)
{
    // Dots outside the array are dropped. The height bound is the band count x 8, which can pass
    // maxHeight when that is not a multiple of 8.
    if (x < 0 || x >= m_columns || y < 0 || y >= m_bands * kLogoBandDots)
        return;
    // Example: dot (3, 10) with 16 bands sets bit 0x20 of byte 3 x 16 + 1.
    m_dots[qsizetype(x) * m_bands + y / kLogoBandDots] |= char(0x80 >> (y % kLogoBandDots));
}

QByteArray LogoWorkArray::GetPrnLogoColNew(int column, int bandCount, int width) const
{
    if (column < 0 || column >= width || column >= m_columns || bandCount > m_bands)
        return QByteArray(bandCount, '\0');
    return m_dots.mid(qsizetype(column) * m_bands, bandCount);
}

bool IsLogoDotBlack(QRgb colour)
{
    // Only the red byte decides; green and blue are ignored.
    return qRed(colour) < 255;
}

QByteArray LogoImageRecord(const Bitmap24 &picture, const LogoLimits &limits)
{
    const int w = picture.width;
    const int h = picture.height;
    // A picture over the limits gives an empty record, which putBmpNew reports as TooLarge.
    if (w > limits.maxWidth || h > limits.maxHeight || w < 0 || h < 0)
        return {};
    LogoWorkArray work(limits);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            if (IsLogoDotBlack(picture.Dot(x, y)))
                work.SetDot(x, y);
        }
    }
    // Rounds up to a multiple of 8, which the mask can do because kLogoBandDots is a power of two.
    // Example: 100 columns become 104, which is 13 units.
    const int columns = (w + kLogoBandDots - 1) & ~(kLogoBandDots - 1);
    const int bands = Bands(h);
    const int units = columns / kLogoBandDots;
    QByteArray record;
    record.reserve(kLogoRecordHead + qsizetype(columns) * bands);
    // The head is little-endian. Example: 576 x 128 gives the bytes 72, 0, 16, 0.
    record.append(char(units % 256));
    record.append(char(units / 256));
    record.append(char(bands % 256));
    record.append(char(bands / 256));
    for (int x = 0; x < columns; ++x)
        record.append(work.GetPrnLogoColNew(x, bands, w));
    return record;
}

LogoStatus LogoStatusOf(BitmapStatus status)
{
    switch (status) {
    case BitmapStatus::Read:
        return LogoStatus::Placed;
    case BitmapStatus::Missing:
        return LogoStatus::Missing;
    case BitmapStatus::NotBitmap:
        return LogoStatus::NotBitmap;
    case BitmapStatus::ColourTable:
        return LogoStatus::ColourTable;
    case BitmapStatus::BadSize:
        return LogoStatus::BadSize;
    case BitmapStatus::FileError:
        return LogoStatus::FileError;
    }
    // Any value the switch does not name maps to FileError.
    return LogoStatus::FileError;
}

LogoStatus putBmpNew(const QString &path, QByteArray &block, int32_t &position,
                     const LogoLimits &limits)
{
    Bitmap24 picture;
    const BitmapStatus read = ReadBitmap24(path, picture);
    if (read != BitmapStatus::Read)
        return LogoStatusOf(read);
    const QByteArray record = LogoImageRecord(picture, limits);
    if (record.isEmpty())
        return LogoStatus::TooLarge;
    // The record replaces whatever followed `position`; a gap before it is zero.
    if (block.size() > position)
        block.truncate(position);
    else
        block.append(QByteArray(position - block.size(), '\0'));
    block.append(record);
    position += int32_t(record.size());
    return LogoStatus::Placed;
}

} // namespace hall
