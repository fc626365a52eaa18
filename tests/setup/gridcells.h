// The cells of a configuration grid as a person reaches them: a column by its caption, a
// cell's shown text, text typed into a cell through the grid's own editor.
#pragma once

#include <QString>

class QTableView;

namespace hall::test {

// The column captioned `caption` (the test fails when there is none), -1 when none.
int CaptionColumn(QTableView *view, const QString &caption);
// The text row `row` shows in the column captioned `caption`.
QString CellText(QTableView *view, int row, const char *caption);
// Types `text` into a cell through the grid's own editor, ended by Enter; the cell becomes
// current. Letters beyond ASCII arrive as text without a key code, as from an input method.
void TypeIntoCell(QTableView *view, int row, const char *caption, const QString &text);

} // namespace hall::test
