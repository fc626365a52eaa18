// Layout files (*.rtf in the data folder's Data): the rich-text subset ticket layouts
// use. Text is VNI bytes, written as \'xx whatever the code page says and read back as
// bytes; a \uN character from another editor becomes its VNI bytes. Read are groups,
// \fonttbl (skipped), \colortbl, \pard, \par, \ql \qr \qc, \b, \fsN (half points), \cfN,
// \plain, \'xx, \uN with its fallback (\ucN), \\ \{ \}; other destinations are skipped
// and other control words ignored. What the writer writes reads back equal.
#pragma once

#include "ticket/forms/layout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace hall {

struct UniVniTable;

inline constexpr qint64 kMaxLayoutFileSize = 16 * 1024 * 1024;

// The layout of a file's bytes. False, with `error` set and `layout` untouched, when the
// bytes are not rich text.
bool ParsePrinterFormFile(QByteArrayView rtf, const UniVniTable &table, Layout &layout,
                          QString *error = nullptr);

// Reads a layout file. False, with `error` set, when it cannot be read, is larger than
// kMaxLayoutFileSize or is not rich text; `layout` is then untouched. A file of the
// program's live database (LiveDatabaseOf) is refused before it is opened.
bool ReadPrinterFormFile(const QString &path, const UniVniTable &table, Layout &layout,
                         QString *error = nullptr);

// The file bytes of a layout (plain ASCII).
QByteArray PrinterFormFileBytes(const Layout &layout);

// Writes a layout file atomically; a failure is logged and gives false. Never over a file
// of the program's live database.
bool WritePrinterFormFile(const QString &path, const Layout &layout);

} // namespace hall
