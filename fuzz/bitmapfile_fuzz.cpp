// Logo pictures from the data folder: any bytes are read as a bitmap or refused, and a
// picture that reads becomes a printer record of the size its header promises.
#include "ticket/forms/bitmapfile.h"
#include "ticket/forms/logoimage.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    hall::Bitmap24 bitmap;
    if (hall::ReadBitmap24(buffer, bitmap) != hall::BitmapStatus::Read)
        return 0;
    if (bitmap.width < 1 || bitmap.width > hall::kMaxBitmapSide || bitmap.height < 1 ||
        bitmap.height > hall::kMaxBitmapSide ||
        bitmap.pixels.size() != qsizetype(bitmap.height) * bitmap.rowBytes)
        __builtin_trap();
    const hall::LogoLimits limits;
    const QByteArray record = hall::LogoImageRecord(bitmap, limits);
    const bool fits = bitmap.width <= limits.maxWidth && bitmap.height <= limits.maxHeight;
    const qsizetype columns = (bitmap.width + 7) / 8 * 8;
    const qsizetype bands = (bitmap.height + 7) / 8;
    if (record.size() != (fits ? 4 + columns * bands : 0))
        __builtin_trap();
    return 0;
}
