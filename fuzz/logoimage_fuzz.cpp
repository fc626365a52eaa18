// The uploader's logo files: any file bytes are placed as a record of the size the header
// promises, or left out with the block untouched; nothing is read past the file.
#include "tools/pimbrel/modlogo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    static const QString path = QDir(folder.path()).filePath(QStringLiteral("logo.bmp"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QByteArray before = QByteArray::fromHex("1c 71 01 01 00 01 00");
    QByteArray block = before;
    int32_t writePos = hall::kLogoBlockHead;
    const hall::LogoStatus status = hall::AddLogoImage(path, block, writePos);
    if (status != hall::LogoStatus::Placed) {
        if (block != before || writePos != hall::kLogoBlockHead)
            __builtin_trap();
        return 0;
    }
    // The head says how many bytes follow it.
    const int columns = 8 * (uint8_t(block[3]) + 256 * uint8_t(block[4]));
    const int bands = uint8_t(block[5]) + 256 * uint8_t(block[6]);
    if (columns < 1 || columns > 512 || bands < 1 || bands > 16 ||
        block.size() != 3 + 4 + columns * bands || writePos != block.size())
        __builtin_trap();
    return 0;
}
