// The cells of a configuration grid as a person reaches them: a column by its caption, a
// cell's shown text, text typed into a cell through the grid's own editor, a row dragged
// onto another control.
#pragma once

#include <QString>

class QTableView;
class QWidget;

namespace hall::test {

// The column captioned `caption` (the test fails when there is none), -1 when none.
int CaptionColumn(QTableView *view, const QString &caption);
// The text row `row` shows in the column captioned `caption`.
QString CellText(QTableView *view, int row, const char *caption);
// Types `text` into a cell through the grid's own editor, ended by Enter; the cell becomes
// current. Letters beyond ASCII arrive as text without a key code, as from an input method.
void TypeIntoCell(QTableView *view, int row, const char *caption, const QString &text);

// Drags row `row` of `source` onto the middle of `target`, as a person does: the drag
// carries what the source's model gives the row, `target` must accept it, then it drops.
void DragRowOnto(QTableView *source, int row, QWidget *target);

} // namespace hall::test
