// The layout as a QTextDocument, for the designer to show and edit: VNI bytes become
// Unicode in a font that has the Vietnamese letters, and the document's text becomes VNI
// bytes again, each character carrying its format.
#pragma once

#include "ticket/forms/formchar.h"
#include "ticket/forms/layout.h"

#include <QFont>

class QTextCharFormat;
class QTextDocument;

namespace hall {

struct UniVniTable;

// The font layouts are shown in: DejaVu Sans at the layout's 10 points.
QFont LayoutFont();

// A run's format as a document's character format and back: a size the document leaves
// unset is 10 points, no colour is black.
QTextCharFormat CharFormatOf(const RunFormat &format);
RunFormat RunFormatOf(const QTextCharFormat &format);
// A paragraph's alignment as a document's and back (justified counts as left).
Qt::Alignment QtAlignmentOf(LayoutAlignment alignment);
LayoutAlignment LayoutAlignmentOf(Qt::Alignment alignment);

// Replaces the document's content by the layout.
void LayoutToDocument(const Layout &layout, const UniVniTable &table, QTextDocument &document);

// The layout the document holds: one paragraph per block with its alignment (justified
// counts as left), the block's character format as the paragraph's mark, a size the
// document leaves unset as 10 points, no colour as black.
Layout DocumentToLayout(const QTextDocument &document, const UniVniTable &table);

// What the compiler reads of the document.
FormInput DocumentFormInput(const QTextDocument &document, const UniVniTable &table);

} // namespace hall
