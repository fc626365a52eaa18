// The printer font upload: the 134 VNI letter glyphs of VNIl.dat, or for the printers that
// take it (PrinterType 2; in the configuration program PrinterZR) the file VNI-ZR.bin of
// the program folder byte for byte, sent to a dispenser as "G", escaped chunks "J" and "T".
#pragma once

#include "engine/qman/unitsequences.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace hall {

struct QueueEngine;

// Glyph records per "J" chunk, and file bytes per chunk.
inline constexpr int kGlyphsPerChunk = 8;
inline constexpr int kFontFileChunkBytes = 128;
// The PrinterType whose printers take VNI-ZR.bin (UsesFontFile).
inline constexpr int32_t kFontFilePrinterType = 2;

enum class FontUploadError {
    None,
    NoAnswer,       // a command was not answered: the upload stopped there
    NoFontFile,     // VNI-ZR.bin is not in the program folder
    FontFileUnread, // VNI-ZR.bin cannot be read
    NoGlyphTable,   // the glyph table was not loaded: nothing to teach the printer
};
// The message a window shows for a failure (NoAnswer: none, the question says it).
QByteArray FontUploadErrorText(FontUploadError error);

// Whether the printers take VNI-ZR.bin rather than the glyph table: PrinterType 2, or
// where the printer model is chosen from a menu, RunState::PrinterZR.
bool UsesFontFile(const QueueEngine &e);

// Escapes `records` and sends them with "J"; true when the dispenser answered.
bool SendVNIBlock(QueueEngine &e, int16_t i, const QByteArray &records);

// The upload to dispenser `i` (through its hub when it sits behind one) under one
// Bus::Hold; the first command without an answer ends it. The glyphs come from the
// engine's VNI tables, the file from `programFolder`.
bool SendVNITable(QueueEngine &e, int16_t i, const QString &programFolder,
                  const UnitPauses &pauses = {}, FontUploadError *error = nullptr);

// SendVNITable to every dispenser (d_Type 1 or 5) in table order; after a failure `ask`
// is asked "Set VNI table to printer #<d_name> error! Do you want to continue?" with the
// failure's message, and No ends the loop. True when every upload succeeded.
bool SetVNITableToPrinters(QueueEngine &e, const QString &programFolder, const AskToContinue &ask,
                           const UnitPauses &pauses = {});

} // namespace hall
