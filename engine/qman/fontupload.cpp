// Printer font upload.
#include "engine/qman/fontupload.h"

#include "engine/bus/bus.h"
#include "engine/bus/busframe.h"
#include "engine/qman/engine.h"
#include "engine/qman/objectsend.h"
#include "engine/queue/halltables.h"
#include "engine/queue/runstate.h"
#include "engine/shared/filenames.h"
#include "engine/shared/systemoptions.h"
#include "engine/vni/vnitables.h"

#include <QFile>
#include <QFileInfo>

namespace hall {

namespace {

// The command letters of the upload: one start, one per data chunk, one end.
constexpr char kFontStartLetter = 'G';
constexpr char kFontDataLetter = 'J';
constexpr char kFontEndLetter = 'T';
const QString kFontFileName = QStringLiteral("VNI-ZR.bin");

// Makes a single attempt with the command timeout; only whether an answer came counts, and the
// reply's bytes are not looked at.
bool SendFontCommand(QueueEngine &e, int16_t i, char letter, const QByteArray &data)
{
    QByteArray reply;
    return SendPrinterCommand(e, i, letter, data, reply, kCommandTimeout, 1);
}

// What the upload sends: the glyph records, or the file's bytes. False with the reason
// when there is nothing to send.
bool FontBytes(const QueueEngine &e, const QString &programFolder, QByteArray &bytes,
               FontUploadError &error)
{
    if (!UsesFontFile(e)) {
        // The glyph path needs at least kVniGlyphCount glyphs; fewer, or no VNI tables at all, is
        // reported as NoGlyphTable.
        if (!e.vni || e.vni->glyphs.Count() < kVniGlyphCount) {
            error = FontUploadError::NoGlyphTable;
            return false;
        }
        // left() caps what goes out at kVniGlyphFileSize bytes, so any record bytes past that are
        // never sent.
        bytes = e.vni->glyphs.records.left(kVniGlyphFileSize);
        return true;
    }
    // The name is looked up in the program folder ignoring case; a path that is not a regular file
    // counts as NoFontFile.
    const QString path = FindFileNoCase(programFolder, kFontFileName);
    if (!QFileInfo(path).isFile()) {
        error = FontUploadError::NoFontFile;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = FontUploadError::FontFileUnread;
        return false;
    }
    bytes = file.readAll();
    // A read error during readAll also counts as FontFileUnread, so a partly read file is never
    // sent.
    if (file.error() != QFileDevice::NoError) {
        error = FontUploadError::FontFileUnread;
        return false;
    }
    return true;
}

} // namespace

bool UsesFontFile(const QueueEngine &e)
{
    // Where the profile takes the printer model from a menu, the run's PrinterZR flag decides and
    // PrinterType is not consulted.
    if (e.profile.printerModelFromMenu)
        return e.run.PrinterZR;
    return e.options.PrinterType == kFontFilePrinterType;
}

QByteArray FontUploadErrorText(FontUploadError error)
{
    switch (error) {
    case FontUploadError::None:
    // NoAnswer gives an empty text, like None: the question asked after a failure already says the
    // upload failed.
    case FontUploadError::NoAnswer:
        break;
    case FontUploadError::NoFontFile:
        return "Font file not found (VNI-ZR.bin)";
    case FontUploadError::FontFileUnread:
        return "Font file cannot be read (VNI-ZR.bin)";
    case FontUploadError::NoGlyphTable:
        return kVniLoadErrorText;
    }
    return {};
}

bool SendVNIBlock(QueueEngine &e, int16_t i, const QByteArray &records)
{
    return SendFontCommand(e, i, kFontDataLetter, EscapeMsg(records));
}

bool SendVNITable(QueueEngine &e, int16_t i, const QString &programFolder, const UnitPauses &pauses,
                  FontUploadError *error)
{
    // Starts as NoAnswer so any unanswered command reports that; FontBytes overwrites it with its
    // own reason when it fails.
    FontUploadError failure = FontUploadError::NoAnswer;
    auto fail = [&] {
        if (error)
            *error = failure;
        return false;
    };
    if (error)
        *error = FontUploadError::None;
    QByteArray bytes;
    if (!FontBytes(e, programFolder, bytes, failure))
        return fail();
    const bool fromFile = UsesFontFile(e);
    // Example: the file goes out in 128-byte chunks, the glyphs 8 records of kVniRecordSize bytes
    // at a time.
    const int chunk = fromFile ? kFontFileChunkBytes : kGlyphsPerChunk * kVniRecordSize;

    // No handler's exchange may land between the commands of the upload.
    Bus::Hold hold(e.bus);
    // Each failure returns at once; the hold is released as it leaves scope, so every exit frees
    // the bus.
    if (!SendFontCommand(e, i, kFontStartLetter, {}))
        return fail();
    // mid() yields a shorter last chunk when the size is not a multiple of `chunk`; with no bytes
    // no "J" goes out, only the start and end commands.
    for (qsizetype p = 0; p < bytes.size(); p += chunk) {
        if (!SendVNIBlock(e, i, bytes.mid(p, chunk)))
            return fail();
        // Only the file path pauses between chunks (afterFontChunk); glyph chunks follow each
        // other directly.
        if (fromFile)
            UnitPause(e.bus, pauses, pauses.afterFontChunk);
    }
    if (!SendFontCommand(e, i, kFontEndLetter, {}))
        return fail();
    return true;
}

bool SetVNITableToPrinters(QueueEngine &e, const QString &programFolder, const AskToContinue &ask,
                           const UnitPauses &pauses)
{
    return UploadToAllDispensers(
        e.tables, "Set VNI table",
        [&](int16_t i, QByteArray &problem) {
            FontUploadError error = FontUploadError::None;
            const bool ok = SendVNITable(e, i, programFolder, pauses, &error);
            // The problem text is empty on success and on NoAnswer.
            problem = FontUploadErrorText(error);
            return ok;
        },
        ask);
}

} // namespace hall
