// Layout <-> QTextDocument.
#include "ticket/forms/layoutdocument.h"

#include "engine/vni/univni.h"

#include <QBrush>
#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace hall {

QTextCharFormat CharFormatOf(const RunFormat &format)
{
    QTextCharFormat f;
    f.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    f.setFontPointSize(format.halfPoints / 2.0);
    f.setForeground(QColor(format.colour));
    return f;
}

RunFormat RunFormatOf(const QTextCharFormat &f)
{
    RunFormat format;
    // Any weight from Bold up counts as bold, so heavier weights read back as bold and lighter
    // ones as normal.
    format.bold = f.fontWeight() >= QFont::Bold;
    const double points = f.fontPointSize();
    // A size of 0 means the format leaves it unset; other sizes round to whole half points, e.g.
    // 10.3 points gives 21.
    format.halfPoints = points > 0 ? qRound(points * 2) : kLayoutDefaultHalfPoints;
    // Without a brush the colour stays the default black; alpha is dropped, so the colour is
    // always opaque.
    if (f.foreground().style() != Qt::NoBrush) {
        const QColor c = f.foreground().color();
        format.colour = qRgb(c.red(), c.green(), c.blue());
    }
    return format;
}

Qt::Alignment QtAlignmentOf(LayoutAlignment alignment)
{
    switch (alignment) {
    case LayoutAlignment::Right:
        return Qt::AlignRight;
    case LayoutAlignment::Center:
        return Qt::AlignHCenter;
    case LayoutAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

LayoutAlignment LayoutAlignmentOf(Qt::Alignment alignment)
{
    // Center is tested first; justified sets neither tested bit and falls to left.
    if (alignment & Qt::AlignHCenter)
        return LayoutAlignment::Center;
    if (alignment & Qt::AlignRight)
        return LayoutAlignment::Right;
    return LayoutAlignment::Left;
}

QFont LayoutFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(kLayoutDefaultPoints);
    return font;
}

void LayoutToDocument(const Layout &layout, const UniVniTable &table, QTextDocument &document)
{
    // clear leaves one empty block, which the first paragraph formats rather than inserting a new
    // one; inserting would add an extra empty paragraph at the top.
    document.clear();
    document.setDefaultFont(LayoutFont());
    QTextCursor cursor(&document);
    bool first = true;
    for (const LayoutParagraph &paragraph : layout.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(QtAlignmentOf(paragraph.alignment));
        const QTextCharFormat mark = CharFormatOf(paragraph.mark);
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(mark);
            first = false;
        } else {
            // Each later paragraph opens a block with its alignment and its mark as the block's
            // character format, which DocumentToLayout reads back as the mark.
            cursor.insertBlock(block, mark);
        }
        for (const LayoutRun &run : paragraph.runs)
            cursor.insertText(VniToUnicode(table, run.text), CharFormatOf(run.format));
    }
}

Layout DocumentToLayout(const QTextDocument &document, const UniVniTable &table)
{
    Layout layout;
    // The default paragraph is dropped so the blocks alone make the paragraphs; one is put back
    // below if there were none, keeping the layout from ever being empty.
    layout.paragraphs.clear();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        LayoutParagraph paragraph;
        paragraph.alignment = LayoutAlignmentOf(block.blockFormat().alignment());
        paragraph.mark = RunFormatOf(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Neighbouring fragments of one format are merged by Append, so the layout does not
            // depend on how the document splits its text.
            paragraph.Append(UnicodeToVni(table, fragment.text()),
                             RunFormatOf(fragment.charFormat()));
        }
        layout.paragraphs.append(paragraph);
    }
    if (layout.paragraphs.isEmpty())
        layout.paragraphs.append(LayoutParagraph{});
    return layout;
}

FormInput DocumentFormInput(const QTextDocument &document, const UniVniTable &table)
{
    return LayoutFormInput(DocumentToLayout(document, table));
}

} // namespace hall
