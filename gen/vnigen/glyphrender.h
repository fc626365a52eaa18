// The printer glyphs of the letters: up to 8 columns of 8 dots, most significant bit at
// the top, put together from small hand-drawn dot patterns of the base letters and marks.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::vnigen {

// The columns of each letter, in order. Every letter sits on one baseline: lower-case
// bodies on rows 3-6 with their marks above, capitals on rows 2-6, the dot below on row
// 7; a tone beside a circumflex or breve goes to its right. A blank column closes each
// glyph narrower than 8 columns, so two glyphs printed in a row do not touch. False with
// `error` set for a letter that is not one of the 134.
bool RenderVniGlyphs(const QList<QString> &letters, QList<QByteArray> &columns, QString &error);

// The marks of each letter alone, where they sit on its glyph (the dot below of ỵ on
// the left): what a printer that shows a VNI mark byte in a cell of its own prints there.
bool RenderVniMarks(const QList<QString> &letters, QList<QByteArray> &marks, QString &error);

// The glyph as text, one line per dot row ("#" set, "." clear), for looking at.
QByteArray GlyphPicture(const QByteArray &columns);

} // namespace hall::vnigen
