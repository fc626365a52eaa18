// The uploader's stored-logo block: bitmap files in list order become FS "q" n and n
// printer stored-image records (the ticket forms' LogoImageRecord, 512 x 128 dots at
// most), also kept as logo1.bin in the program folder. No port and no window here.
//
// The bitmap reader (LoadBmp24) is the ticket forms' ReadBitmap24, and the column matrix
// (ClearColumnMatrix, GetColumnBytes) their LogoWorkArray; AddLogoImage puts them together
// through putBmpNew with the uploader's limits.
#pragma once

#include "ticket/forms/logoimage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace hall {

// The largest logo the uploader's printers store.
inline constexpr LogoLimits kPimbrelLogoLimits{512, 128};
// FS "q" n: define the printer's stored bit images.
inline constexpr char kFs = '\x1c';
inline constexpr char kDefineLogos = 'q';
inline constexpr int32_t kLogoBlockHead = 3; // FS q n
// n is one byte on the wire.
inline constexpr int kMaxLogosPerBlock = 255;

inline const QString kLogoFileName = QStringLiteral("logo1.bin");

// Appends the record of the bitmap at `path` to `block` at `writePos` and moves `writePos`
// past it; the block then ends right after the record. Anything but Placed leaves both
// untouched: a file that does not read as a 24-bit bitmap, or one larger than 512 x 128.
LogoStatus AddLogoImage(const QString &path, QByteArray &block, int32_t &writePos);

// What the user is told about a file AddLogoImage did not place: the size message for a
// picture too large, else the file and the reason.
QString LogoSkipText(const QString &path, LogoStatus status);

// One send's block. `block` is the run's LogoDefinitionBlock, never cleared: with at least
// one accepted picture it becomes exactly FS q n and the n records in list order; with none
// it keeps what the last send left. The result is n (LogoCount); `skipped` gets one text
// per file left out, in list order (pictures past the 255th too).
int BuildLogoDefinitionBlock(const QStringList &paths, QByteArray &block, QStringList &skipped);

// Replaces logo1.bin in `programFolder` with the block, whole and atomically. False, with
// the file and the reason in `failure`, when it cannot be written.
bool WriteLogoFile(const QString &programFolder, const QByteArray &block, QString &failure);

} // namespace hall
