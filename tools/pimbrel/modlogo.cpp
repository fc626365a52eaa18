// The uploader's stored-logo block and logo1.bin.
#include "tools/pimbrel/modlogo.h"

#include "engine/shared/savefile.h"

#include <QDir>

namespace hall {

LogoStatus AddLogoImage(const QString &path, QByteArray &block, int32_t &writePos)
{
    return putBmpNew(path, block, writePos, kPimbrelLogoLimits);
}

QString LogoSkipText(const QString &path, LogoStatus status)
{
    if (status == LogoStatus::TooLarge)
        return LogoTooLargeText(kPimbrelLogoLimits);
    // Any status without a matching case below, including Placed, falls back to the FileError
    // reason.
    BitmapStatus reason = BitmapStatus::FileError;
    switch (status) {
    case LogoStatus::Missing:
        reason = BitmapStatus::Missing;
        break;
    case LogoStatus::NotBitmap:
        reason = BitmapStatus::NotBitmap;
        break;
    case LogoStatus::ColourTable:
        reason = BitmapStatus::ColourTable;
        break;
    case LogoStatus::BadSize:
        reason = BitmapStatus::BadSize;
        break;
    case LogoStatus::Placed:
    case LogoStatus::TooLarge:
    case LogoStatus::FileError:
        break;
    }
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + BitmapStatusText(reason);
}

int BuildLogoDefinitionBlock(const QStringList &paths, QByteArray &block, QStringList &skipped)
{
    int logoCount = 0;
    // Records start after the three head bytes, which are written only once the count is known.
    int32_t writePos = kLogoBlockHead;
    // The block is only touched by an accepted picture, so with none it stays as it was.
    QByteArray work = block;
    for (const QString &path : paths) {
        // Once 255 pictures are placed, each remaining path is reported without its file being
        // read.
        if (logoCount == kMaxLogosPerBlock) {
            skipped.append(
                QDir::toNativeSeparators(path) +
                QStringLiteral(": a send holds at most %1 logos").arg(kMaxLogosPerBlock));
            continue;
        }
        const LogoStatus status = AddLogoImage(path, work, writePos);
        if (status == LogoStatus::Placed)
            ++logoCount;
        else
            skipped.append(LogoSkipText(path, status));
    }
    if (logoCount > 0) {
        // The head comes last because n is known only after the loop; two placed pictures give 1C,
        // 'q', 02. logoCount is at most 255, so the char conversion keeps it.
        work[0] = kFs;
        work[1] = kDefineLogos;
        work[2] = char(logoCount);
        // Each placed record leaves the block ending right after it, so bytes from a longer
        // earlier block do not survive into the new one.
        block = work;
    }
    return logoCount;
}

bool WriteLogoFile(const QString &programFolder, const QByteArray &block, QString &failure)
{
    // The file goes in the program folder next to Corsys.ini, under kLogoFileName.
    return SaveFileAtomically(QDir(programFolder).filePath(kLogoFileName), block, failure);
}

} // namespace hall
