// The layout editor's drops.
#include "ticket/ui/layoutedit.h"

#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTextCursor>

namespace hall {

LayoutEdit::LayoutEdit(QWidget *parent) : QTextEdit(parent)
{
    // Plain text only: a pasted picture or foreign font has no place in a printer form.
    setAcceptRichText(false);
}

void LayoutEdit::InsertAtCaret(const QString &text)
{
    QTextCursor cursor = textCursor();
    const int at = cursor.selectionStart();
    cursor.setPosition(at);
    cursor.insertText(text);
    cursor.setPosition(at);
    cursor.setPosition(at + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void LayoutEdit::dropEvent(QDropEvent *event)
{
    // Text moved inside the layout goes where it is dropped, as in any editor.
    if (event->source() == this || event->source() == viewport() || !event->mimeData()->hasText()) {
        QTextEdit::dropEvent(event);
        return;
    }
    // Ends the drop caret the drag drew.
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
    InsertAtCaret(event->mimeData()->text());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setFocus();
}

} // namespace hall
