// The contents of the four VNI data files of the program folder, built from the letters
// and their glyph columns.
#pragma once

#include "gen/vnigen/vniletters.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::vnigen {

// VNIl.dat: per letter the key (first VNI byte or 0, last byte), the width and the
// columns, padded with zeros to 11 bytes.
QByteArray BuildGlyphFile(const QList<VniLetter> &letters, const QList<QByteArray> &columns);

// The display code of letter `index`: the letters take, in table order, the codes from
// 28 to 255 that printable ASCII leaves free: 28-31, 96 (the grave accent gives way), and
// 127-255.
int DisplayCodeOfLetter(int index);

// VCODE.dat: one line (CR LF) per code from 28 to 255: printable ASCII as itself except
// 96, the letters at the codes above.
QByteArray BuildCodeFile(const QList<VniLetter> &letters);

// VNI-ZR.bin, the font file of the dispensers that take VNI text byte for byte (they hold a
// VNI font of their own; the upload sends the file without reading it), in this project's
// own layout: for each VNI code that needs a shape, in rising order, the record
// 1B 26 03 c c x and x columns of 24 dots (3 bytes, top first), the glyph scaled 3 times
// up and 1.5 times across to a 12 x 24 cell; the file ends with 1B 25 01. A one-byte
// letter (ơ, đ, í, ỵ...) gets its glyph, a tone or vowel-mark byte the marks alone
// (`marks`, from RenderVniMarks), which print after the base letter.
QByteArray BuildPrinterCodeTable(const QList<VniLetter> &letters, const QList<QByteArray> &columns,
                                 const QList<QByteArray> &marks);

// The two fields of UniVni.zdb: Uvowels, the letters in table order (position k + 1 is
// letter k); VNIvowels, a caption line, then one line per letter, two-byte sequences
// first so that ơ and ư never take the first byte of ớ or ứ: the sequence left-justified
// in 3 bytes, a blank, the position in 3 digits; lines joined by CR LF.
QString BuildUnicodeVowels(const QList<VniLetter> &letters);
QByteArray BuildVniVowels(const QList<VniLetter> &letters);

// Writes UniVni.zdb afresh with the two fields above (hall::WriteUniVniFile, the database
// layer).
bool WriteUniVniFile(const QString &path, const QList<VniLetter> &letters, QString &error);

} // namespace hall::vnigen
