// The printer glyphs of the letters, drawn from a font file: up to 8 columns of 8 dots,
// most significant bit at the top. Needs a QGuiApplication.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::vnigen {

// The columns of each letter, in order. Each half of the table (lower case, capitals)
// shares one vertical frame, from the highest mark to the lowest dot of that half, so
// letters of one case sit on one baseline; a letter keeps its own width. False with
// `error` set when the font does not load or a letter draws nothing.
bool RenderVniGlyphs(const QString &fontFile, const QList<QString> &letters,
                     QList<QByteArray> &columns, QString &error);

// The glyph as text, one line per dot row ("#" set, "." clear), for looking at.
QByteArray GlyphPicture(const QByteArray &columns);

} // namespace hall::vnigen
