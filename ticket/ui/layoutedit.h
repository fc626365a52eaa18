// The designer's layout editor: a text editor whose drops from the field and logo lists
// go in at the caret rather than where the pointer is, selected, so a token lands where
// the user was typing.
#pragma once

#include <QTextEdit>

namespace hall {

class LayoutEdit final : public QTextEdit
{
    Q_OBJECT

public:
    explicit LayoutEdit(QWidget *parent = nullptr);

    // Inserts `text` at the caret (the start of a selection, which stays), replacing
    // nothing, and selects it.
    void InsertAtCaret(const QString &text);

protected:
    void dropEvent(QDropEvent *event) override;
};

} // namespace hall
